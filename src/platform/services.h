#pragma once
// Platform services the game reaches through the world, each with a real default and a
// test double.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace gallop {

class Log;

// ---- analytics -------------------------------------------------------------------------
using AnalyticsValue = std::variant<int, double, std::string>;
using AnalyticsParams = std::map<std::string, AnalyticsValue>;

struct AnalyticsEvent {
  std::string name;
  AnalyticsParams params;
};

class Analytics {
 public:
  virtual ~Analytics() = default;
  virtual void customEvent(std::string_view name, const AnalyticsParams& params) = 0;
  // Events sent during this run, in order.
  virtual const std::vector<AnalyticsEvent>& events() const = 0;
};

// Keeps events in memory only (tests).
class MemoryAnalytics final : public Analytics {
 public:
  void customEvent(std::string_view name, const AnalyticsParams& params) override {
    events_.push_back({std::string(name), params});
  }
  const std::vector<AnalyticsEvent>& events() const override { return events_; }

 private:
  std::vector<AnalyticsEvent> events_;
};

// Records events in an SQLite table (time, run id, name, JSON payload). Falls back to
// memory only, with an error line, when the database cannot be opened.
std::unique_ptr<Analytics> openSqliteAnalytics(const std::filesystem::path& file, Log& log);

// ---- external pages --------------------------------------------------------------------
class ExternalPages {
 public:
  virtual ~ExternalPages() = default;
  // Opens an http or https address; anything else is refused with an error line.
  virtual bool open(std::string_view url) = 0;
  virtual const std::vector<std::string>& opened() const = 0;
};

// Checks that `url` is an http(s) address without spaces or control characters.
bool isWebAddress(std::string_view url);

// Launches `xdg-open URL` with posix_spawn and an argument vector (no shell), or, when
// `launch` is false (headless), only logs the address.
std::unique_ptr<ExternalPages> makeExternalPages(Log& log, bool launch);

// ---- quitting ---------------------------------------------------------------------------
class AppControl {
 public:
  void quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  // Whether the player can quit the app from inside it. A browser page cannot close its own
  // tab: there the menus offer no Quit. Set by the front end before the game begins.
  bool quittable() const { return quittable_; }
  void setQuittable(bool on) { quittable_ = on; }

 private:
  bool quitRequested_ = false;
  bool quittable_ = true;
};

// ---- system facts -----------------------------------------------------------------------
// Total system memory in MB, from the OS unless overridden (settings, tests).
class SystemInfo {
 public:
  int systemMemoryMB() const;
  void overrideMemoryMB(int mb) { override_ = mb; }

 private:
  int override_ = -1;
};

// ---- random numbers ---------------------------------------------------------------------
class Random {
 public:
  explicit Random(std::uint64_t seed = 1) : engine_(seed) {}
  void seed(std::uint64_t s) { engine_.seed(s); }
  // Integer in [min, maxExclusive); min when the range is empty.
  int range(int min, int maxExclusive);
  // Float in [min, max].
  float range(float min, float max);
  double value01();

 private:
  std::mt19937_64 engine_;
};

}  // namespace gallop
