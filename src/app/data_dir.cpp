#include "app/data_dir.h"

#include <filesystem>
#include <system_error>

namespace gallop {

std::string defaultDataDir(const std::string& builtIn, const std::string& relative) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec || self.empty() || relative.empty()) return builtIn;
  const fs::path installed = (self.parent_path() / relative).lexically_normal();
  // The levels file marks the folder: a stray share/gallop without it is not the game's data.
  if (fs::is_regular_file(installed / "levels.toml", ec)) return installed.string();
  return builtIn;
}

}  // namespace gallop
