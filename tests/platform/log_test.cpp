// The developer log keeps the game's exact texts: the capture holds the bare message, the
// file sink adds only time and level.
#include <gtest/gtest.h>

#include "platform/log.h"
#include "support/temp_dir.h"

namespace gallop {
namespace {

// Writes lines to a Log and checks what ends up in its in-memory capture and in a file. The
// capture is compared whole, so an added, changed or missing line fails the test. The set of texts
// already reported by errorOnce is kept apart from the capture and outlives clearing it. The file
// test needs the log destroyed before it reads the file back.
TEST(LogTest, CaptureKeepsTheExactTextWithoutDecoration) {
  Log log;
  log.setConsole(true);
  log.info("<color=red>App open ad is not ready yet.</color>");
  log.error("  spaced  ");
  // Braces must come through as text and not be taken for a placeholder.
  log.write(LogLevel::Info, "{} not a format");
  log.setConsole(false);
  EXPECT_EQ(log.captured(), (std::vector<LogLine>{{LogLevel::Info, "<color=red>App open ad is not ready yet.</color>"},
                                                  {LogLevel::Error, "  spaced  "},
                                                  {LogLevel::Info, "{} not a format"}}));
  EXPECT_EQ(log.texts(), (std::vector<std::string>{"<color=red>App open ad is not ready yet.</color>", "  spaced  ",
                                                   "{} not a format"}));
}

TEST(LogTest, ErrorOnceLogsEachTextOnlyTheFirstTime) {
  Log log;
  log.errorOnce("missing wiring: hud");
  log.errorOnce("missing wiring: hud");
  log.errorOnce("missing wiring: mainCam");
  log.clearCaptured();
  log.errorOnce("missing wiring: hud");  // still remembered after the capture is cleared
  log.error("missing wiring: hud");      // plain error lines are not deduplicated
  // The clear removed the two earlier entries and errorOnce stayed silent, so this one line comes
  // from the plain error call.
  EXPECT_EQ(log.captured(), (std::vector<LogLine>{{LogLevel::Error, "missing wiring: hud"}}));
}

TEST(LogTest, FileSinkWritesEveryLineWithItsLevel) {
  test::TempDir dir;
  const auto file = dir / "logs" / "gallop.log";
  {
    // Ends with the inner block, so the file is closed and complete before it is read.
    Log log;
    // The logs folder does not exist yet; opening the file has to create it.
    ASSERT_TRUE(log.openFile(file));
    log.info("Showing app open ad.");
    log.error("Could not save");
  }
  const std::string text = test::readFile(file);
  EXPECT_NE(text.find("[info] Showing app open ad.\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[error] Could not save\n"), std::string::npos) << text;

  test::writeFile(dir / "blocker", "x");
  Log other;
  // A regular file stands where a folder is needed, so opening fails, and the log goes on
  // capturing without a file.
  EXPECT_FALSE(other.openFile(dir / "blocker" / "gallop.log"));
  other.info("still captured");
  EXPECT_EQ(other.texts(), std::vector<std::string>{"still captured"});
}

}  // namespace
}  // namespace gallop
