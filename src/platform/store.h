#pragma once
// Persistent store: 32-bit integers under case-sensitive string keys. A missing key reads 0;
// writes are immediate and durable.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace gallop {

class Log;

class Store {
 public:
  virtual ~Store() = default;
  virtual int getInt(std::string_view key) const = 0;
  virtual void setInt(std::string_view key, int value) = 0;
  virtual bool hasKey(std::string_view key) const = 0;
  // Every key with its value, sorted by key.
  virtual std::map<std::string, int, std::less<>> all() const = 0;
};

class MemoryStore final : public Store {
 public:
  int getInt(std::string_view key) const override;
  void setInt(std::string_view key, int value) override;
  bool hasKey(std::string_view key) const override;
  std::map<std::string, int, std::less<>> all() const override { return values_; }

 private:
  std::map<std::string, int, std::less<>> values_;
};

// Opens (or creates) the SQLite save at `file`. A file that is not a readable save is
// renamed aside, reported at error level on `log`, and a fresh store is started.
// Returns nullptr only when no store can be opened at that place at all.
std::unique_ptr<Store> openSqliteStore(const std::filesystem::path& file, Log& log);

// $XDG_DATA_HOME/gallop, else ~/.local/share/gallop.
std::filesystem::path defaultDataFolder();

}  // namespace gallop
