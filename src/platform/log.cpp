/*
 * Keeps each log line in memory and passes it on to whatever spdlog sinks are attached. Both
 * levels go through write, which shortens the text, stores it and then logs it, so the stored copy
 * and the sinks carry the same message. The logger starts without sinks; setConsole and openFile
 * add them at run time.
 */
#include "platform/log.h"

#include <algorithm>
#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

namespace gallop {

struct Log::Impl {
  std::shared_ptr<spdlog::logger> logger = std::make_shared<spdlog::logger>("gallop");
  std::shared_ptr<spdlog::sinks::sink> console;
  std::shared_ptr<spdlog::sinks::sink> file;
};

Log::Log() : impl_(std::make_unique<Impl>()) {
  impl_->logger->set_level(spdlog::level::info);
  impl_->logger->flush_on(spdlog::level::info);
}

Log::~Log() = default;

void Log::info(std::string_view text) { write(LogLevel::Info, text); }
void Log::error(std::string_view text) { write(LogLevel::Error, text); }

std::string capped(std::string_view text, std::size_t max) {
  if (text.size() <= max) return std::string(text);
  // `max` limits the kept text, and the note is added on top. "abc€" is 6 bytes: with a `max` of 4
  // the cut moves back to 3, and the note counts 3 bytes.
  std::size_t keep = max;
  // Never end inside a character: step back over continuation bytes.
  while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0U) == 0x80U) --keep;
  return std::string(text.substr(0, keep)) + "… (" + std::to_string(text.size() - keep) + " bytes cut)";
}

void Log::write(LogLevel level, std::string_view whole) {
  const std::string text = capped(whole);
  captured_.push_back({level, text});
  if (!impl_->logger->sinks().empty()) {
    // The text is passed as an argument, so braces in it are not read as format fields.
    impl_->logger->log(level == LogLevel::Info ? spdlog::level::info : spdlog::level::err,
                       "{}", text);
  }
}

void Log::errorOnce(std::string_view text) {
  // Compares the full text, before any cut, so long messages that differ only near the end are
  // each logged.
  if (std::find(onceSeen_.begin(), onceSeen_.end(), text) != onceSeen_.end()) return;
  onceSeen_.emplace_back(text);
  error(text);
}

void Log::setConsole(bool on) {
  auto& sinks = impl_->logger->sinks();
  if (on && !impl_->console) {
    impl_->console = std::make_shared<spdlog::sinks::stdout_sink_mt>();
    // spdlog names the error level "error" in its short form only through %l.
    impl_->console->set_pattern("[%l] %v");
    sinks.push_back(impl_->console);
  } else if (!on && impl_->console) {
    sinks.erase(std::remove(sinks.begin(), sinks.end(), impl_->console), sinks.end());
    impl_->console.reset();
  }
}

bool Log::openFile(const std::filesystem::path& file) {
  try {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // `false` appends instead of truncating. A file that can't be opened throws here, before the
    // logger's sink list is touched.
    impl_->file = std::make_shared<spdlog::sinks::basic_file_sink_mt>(file.string(), false);
    impl_->file->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
    impl_->logger->sinks().push_back(impl_->file);
    // Written line by line: a crash must not take the lines that led up to it.
    impl_->logger->flush_on(spdlog::level::info);
    return true;
  } catch (const spdlog::spdlog_ex&) {
    return false;
  }
}

std::vector<std::string> Log::texts() const {
  std::vector<std::string> out;
  out.reserve(captured_.size());
  for (const auto& l : captured_) out.push_back(l.text);
  return out;
}

}  // namespace gallop
