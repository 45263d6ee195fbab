#pragma once
// gallop as a desktop runs it: a child process with its window on a private X server, a
// script on its standard input, the player's mouse and keys sent by xdotool (XTEST).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "support/temp_dir.h"
#include "window/window_support.h"
#include "window/x_server.h"

namespace gallop::test {

class DesktopRun {
 public:
  // Starts gallop on `x` in a `width`×`height` window with `args` (low quality, a save of its
  // own in `dir`); `script` goes to its standard input, its output to a file in `dir`.
  DesktopRun(const XServer& x, const std::filesystem::path& dir, int width, int height, const std::string& args,
             const std::string& script)
      : x_(x), out_(dir / "out.txt") {
    const auto in = dir / "stdin.txt";
    writeFile(in, script);
    const std::string command = x.env() + " SDL_AUDIODRIVER=dummy " + GALLOP_BINARY + " --quality low --width " +
                                std::to_string(width) + " --height " + std::to_string(height) + " --store " +
                                (dir / "save.db").string() + " " + args + " < " + in.string() + " > " +
                                out_.string() + " 2>&1";
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  DesktopRun(const DesktopRun&) = delete;
  DesktopRun& operator=(const DesktopRun&) = delete;
  ~DesktopRun() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  bool started() const { return pid_ > 0; }
  ProgramRun xdotool(const std::string& args) const { return runShell(x_.env() + " timeout 30 xdotool " + args); }
  // The game's window (its X id) once it shows and the script has written `ready` (a
  // screenshot it takes when the screen to work on is up); empty when that does not happen.
  // A loaded machine draws slowly: the limit is generous.
  std::string windowOnce(const std::filesystem::path& ready) const {
    using namespace std::chrono_literals;
    const ProgramRun found = xdotool("search --sync --onlyvisible --name '^Gallop$'");
    if (found.status != 0) return {};
    for (int i = 0; i < 3600 && !std::filesystem::exists(ready); ++i) std::this_thread::sleep_for(50ms);
    return std::filesystem::exists(ready) ? std::to_string(std::stoul(found.out)) : std::string();
  }
  // The mouse to a point of `window`, then a moment for the game to see it.
  void mouseTo(const std::string& window, WindowPoint p) const {
    xdotool("mousemove --sync --window " + window + " " + std::to_string(p.x) + " " + std::to_string(p.y));
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
  }
  // Its exit status once it ends; nullopt when it still runs after `limit` (it is ended when
  // this goes).
  std::optional<int> finish(std::chrono::seconds limit = std::chrono::seconds(400)) {
    using namespace std::chrono_literals;
    const auto until = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
  }
  std::string out() const { return readFile(out_); }

 private:
  const XServer& x_;
  std::filesystem::path out_;
  pid_t pid_ = -1;
};

// The last `STATE` line a run printed, empty when there is none.
inline std::string finalState(const std::string& out) {
  const auto at = out.rfind("STATE ");
  return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
}

}  // namespace gallop::test
