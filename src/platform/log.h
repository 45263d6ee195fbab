#pragma once
// Developer log: info and error lines with the game's exact texts. Backed by spdlog with a
// console sink ("[info] text"), an optional file sink and a capture buffer that keeps the
// bare message for tests and the inspector.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gallop {

enum class LogLevel { Info, Error };

// A line longer than this is cut (at a character boundary) and says how much was cut: a value
// from a save or a script may be megabytes long, and the log is for reading.
inline constexpr std::size_t kMaxLogLine = 500;
// `text` within `max` bytes, cut at a UTF-8 character boundary with "… (N bytes cut)".
std::string capped(std::string_view text, std::size_t max = kMaxLogLine);

struct LogLine {
  LogLevel level;
  std::string text;
  bool operator==(const LogLine&) const = default;
};

class Log {
 public:
  Log();
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  void info(std::string_view text);
  void error(std::string_view text);
  void write(LogLevel level, std::string_view text);
  // Logs `text` at error level the first time it is seen by this log, never again.
  void errorOnce(std::string_view text);

  void setConsole(bool on);
  // Appends to a file (created with its folders). Returns false when it cannot be opened.
  bool openFile(const std::filesystem::path& file);

  const std::vector<LogLine>& captured() const { return captured_; }
  std::vector<std::string> texts() const;
  void clearCaptured() { captured_.clear(); }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::vector<LogLine> captured_;
  std::vector<std::string> onceSeen_;
};

}  // namespace gallop
