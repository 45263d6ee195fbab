// External pages: the desktop's handler opens http(s) addresses (xdg-open, started without a
// shell), the browser's in a new tab; headless runs only log them.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/log.h"
#include "platform/services.h"

extern char** environ;

namespace gallop {

namespace {

// A refused address is outside input: shown with control characters escaped, so it cannot
// forge log lines.
std::string printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char ch : text) {
    const auto u = static_cast<unsigned char>(ch);
    if (u < 0x20 || u == 0x7f) {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 0xf];
    } else {
      out += ch;
    }
  }
  return out;
}

class LoggingPages : public ExternalPages {
 public:
  explicit LoggingPages(Log& log) : log_(log) {}

  bool open(std::string_view url) override {
    if (!isWebAddress(url)) {
      log_.error("Refused to open a page that is not an http or https address: " + printable(url));
      return false;
    }
    if (!launch(std::string(url))) return false;
    opened_.emplace_back(url);
    log_.info("Open page: " + std::string(url));
    return true;
  }
  const std::vector<std::string>& opened() const override { return opened_; }

 protected:
  virtual bool launch(const std::string& /*url*/) { return true; }
  Log& log_;

 private:
  std::vector<std::string> opened_;
};

#ifdef __EMSCRIPTEN__
// In the browser a page opens in a new tab, with no link back to the game's page. The tap
// that asked for it came a frame ago, well inside the browser's allowance for pop-ups.
EM_JS(int, gallop_open_tab, (const char* url), {
  if (typeof window === 'undefined') return 0;
  // With noopener the browser answers null whether or not it opened the tab.
  window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer');
  return 1;
});

class BrowserPages final : public LoggingPages {
 public:
  using LoggingPages::LoggingPages;

 private:
  bool launch(const std::string& url) override {
    if (gallop_open_tab(url.c_str()) == 0) {
      log_.error("Could not open page " + url + ": the page has no browser window");
      return false;
    }
    return true;
  }
};

using LaunchingPages = BrowserPages;
#else
class SpawnPages;
using LaunchingPages = SpawnPages;
#endif

#ifndef __EMSCRIPTEN__
class SpawnPages final : public LoggingPages {
 public:
  using LoggingPages::LoggingPages;
  SpawnPages(const SpawnPages&) = delete;
  SpawnPages& operator=(const SpawnPages&) = delete;
  ~SpawnPages() override { reap(); }

 private:
  bool launch(const std::string& url) override {
    reap();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The handler must not read the game's terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::string program = "xdg-open";
    std::string arg = url;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      log_.error("Could not open page " + url + ": xdg-open did not start (" + std::strerror(rc) + ")");
      return false;
    }
    children_.push_back(pid);
    return true;
  }

  // Collects handlers that have finished, without waiting for any that still run.
  void reap() {
    std::erase_if(children_, [](pid_t pid) {
      int status = 0;
      const pid_t r = waitpid(pid, &status, WNOHANG);
      return r == pid || (r < 0 && errno == ECHILD);
    });
  }

  std::vector<pid_t> children_;
};
#endif

}  // namespace

std::unique_ptr<ExternalPages> makeExternalPages(Log& log, bool launch) {
  if (launch) return std::make_unique<LaunchingPages>(log);
  return std::make_unique<LoggingPages>(log);
}

}  // namespace gallop
