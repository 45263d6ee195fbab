// External pages: only http(s) addresses open; the window build hands them to xdg-open as
// one argument (no shell), headless runs only log them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/log.h"
#include "platform/services.h"
#include "support/temp_dir.h"

namespace gallop {
namespace {

TEST(ExternalPagesTest, HeadlessOnlyLogsTheAddress) {
  Log log;
  auto pages = makeExternalPages(log, false);
  EXPECT_TRUE(pages->open("https://example.com/store?id=gallop&ref=menu"));
  EXPECT_EQ(pages->opened(), std::vector<std::string>{"https://example.com/store?id=gallop&ref=menu"});
  EXPECT_EQ(log.captured(), (std::vector<LogLine>{{LogLevel::Info, "Open page: https://example.com/store?id=gallop&ref=menu"}}));
}

TEST(ExternalPagesTest, RefusesAnythingButAPlainHttpOrHttpsAddress) {
  const char* refused[] = {
      "javascript:alert(1)",
      "file:///etc/passwd",
      "https://example.com/a page",
      "https://example.com/\nOpen page: https://forged",
      "ftp://example.com/",
      "httpx://example.com/",
      "--help",
      "https://",
      "",
  };
  for (const bool launch : {false, true}) {
    for (const char* url : refused) {
      SCOPED_TRACE(url);
      Log log;
      auto pages = makeExternalPages(log, launch);
      EXPECT_FALSE(pages->open(url));
      EXPECT_TRUE(pages->opened().empty());
      ASSERT_EQ(log.captured().size(), 1U);
      EXPECT_EQ(log.captured()[0].level, LogLevel::Error);
      // One line only: an address cannot forge further lines.
      EXPECT_EQ(log.captured()[0].text.find('\n'), std::string::npos);
    }
  }
  Log log;
  auto pages = makeExternalPages(log, false);
  EXPECT_TRUE(pages->open("HTTP://EXAMPLE.COM/"));
}

// Puts a stand-in xdg-open first on PATH for the test's lifetime.
class FakeOpener {
 public:
  explicit FakeOpener(const test::TempDir& dir) : out_(dir / "opened.txt") {
    const auto bin = dir / "bin";
    std::filesystem::create_directories(bin);
    const auto script = bin / "xdg-open";
    test::writeFile(script, "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" + out_.string() + ".tmp\"\nmv \"" +
                                out_.string() + ".tmp\" \"" + out_.string() + "\"\n");
    chmod(script.c_str(), 0755);
    const char* old = std::getenv("PATH");
    saved_ = old ? old : "";
    setenv("PATH", (bin.string() + ":" + saved_).c_str(), 1);
  }
  FakeOpener(const FakeOpener&) = delete;
  FakeOpener& operator=(const FakeOpener&) = delete;
  ~FakeOpener() { setenv("PATH", saved_.c_str(), 1); }

  // What the stand-in received ("argc|first argument"), once it has run.
  std::string received() const {
    for (int i = 0; i < 500 && !std::filesystem::exists(out_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return test::readFile(out_);
  }

 private:
  std::filesystem::path out_;
  std::string saved_;
};

TEST(ExternalPagesTest, LaunchPassesTheAddressAsOneArgumentWithoutAShell) {
  test::TempDir dir;
  FakeOpener opener(dir);
  Log log;
  auto pages = makeExternalPages(log, true);
  // Shell syntax in an otherwise valid address must arrive as text, not run.
  const std::string url = "https://example.com/$(touch${IFS}" + (dir / "pwned").string() + ")';&|`id`";
  EXPECT_TRUE(pages->open(url));
  EXPECT_EQ(opener.received(), "1|" + url);
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
  EXPECT_EQ(pages->opened(), std::vector<std::string>{url});
}

TEST(ExternalPagesTest, AHandlerThatCannotStartIsReportedAsAFailure) {
  test::TempDir dir;
  const char* old = std::getenv("PATH");
  const std::string saved = old ? old : "";
  setenv("PATH", dir.path().c_str(), 1);  // no xdg-open here
  Log log;
  auto pages = makeExternalPages(log, true);
  const bool opened = pages->open("https://example.com/");
  setenv("PATH", saved.c_str(), 1);
  EXPECT_FALSE(opened);
  EXPECT_TRUE(pages->opened().empty());
  ASSERT_EQ(log.captured().size(), 1U);
  EXPECT_EQ(log.captured()[0].level, LogLevel::Error);
}

}  // namespace
}  // namespace gallop
