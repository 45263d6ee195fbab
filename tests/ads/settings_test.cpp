// The settings file: the shipped one loads, and bad values are named with file and field.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/settings.h"

namespace gallop {
namespace {

// Checks the settings reader against the shipped settings.toml and against small edits of it.
// shippedText returns the file as a string; the tests that need a variation replace one fragment
// in that string and pass it to parseSettings, so no edited file is written to disk. loadSettings
// covers the route by path, for the shipped file and for one that does not exist. The fragments
// are searched for literally, so rewording or reformatting the shipped file can mean changing
// these tests too.
std::string shippedText() {
  std::ifstream in(std::string(GALLOP_DATA_DIR) + "/settings.toml");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Settings, ShippedFileLoads) {
  const SettingsLoad load = loadSettings(std::string(GALLOP_DATA_DIR) + "/settings.toml");
  // This must be fatal, because the next line dereferences load.settings, which a failed load does
  // not provide.
  ASSERT_TRUE(load) << load.error;
  const Settings& s = *load.settings;
  EXPECT_EQ(s.ads.ovraid.size(), 7u);
  EXPECT_EQ(s.ads.testGameId.size(), 7u);
  EXPECT_FALSE(s.ads.istest);
  EXPECT_TRUE(s.ads.topcenter);
  EXPECT_EQ(s.ads.versionNo, "V1.0");
  // rfind with position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(s.pages.store_page.rfind("https://", 0), 0u);
  EXPECT_EQ(s.pages.developer_page.rfind("https://", 0), 0u);
  EXPECT_EQ(s.pages.privacy_page.rfind("https://", 0), 0u);
  // The shipped file carries memory_mb only as a commented-out line, which has to read as absent
  // and not as zero.
  EXPECT_FALSE(s.system.memory_mb.has_value());
  // From here on the expected values mirror the shipped file, so retuning the simulation there
  // means updating them.
  EXPECT_DOUBLE_EQ(s.simulation.interstitial.fill, 0.9);
  EXPECT_EQ(s.simulation.interstitial.loadError, ads::LoadErrorCode::NetworkError);
  EXPECT_EQ(s.simulation.secondRewarded.showError, ads::OvraShowError::NOT_READY);
  EXPECT_EQ(s.simulation.consent.region, ConsentRegion::Other);
}

TEST(Settings, OptionalValuesAreRead) {
  std::string text = shippedText();
  // 18 is the length of "# memory_mb = 2048", so the comment mark goes too and the setting becomes
  // live. If that text left the shipped file, find would return npos and replace would throw.
  text.replace(text.find("# memory_mb = 2048"), 18, "memory_mb = 1024");
  const SettingsLoad load = parseSettings(text, "settings.toml");
  ASSERT_TRUE(load) << load.error;
  // An optional compares equal to a number only when it holds one, so this also proves that the
  // value is present.
  EXPECT_EQ(load.settings->system.memory_mb, 1024);
}

TEST(Settings, BadValuesNameTheFileAndTheField) {
  // One edit of the shipped text: the first occurrence of from becomes to. An empty message marks
  // a syntax error, which is checked by its position instead of by its full text.
  struct Case {
    std::string from, to, message;
  };
  // Several fragments could fit more than one section; the first match decides, so "fill = 0.95"
  // lands in simulation.banner, as its message shows. nan and inf are valid TOML numbers and
  // therefore reach the range check, while 1.0 is refused as a whole number because of its type.
  // 4294967297 is 2^32 + 1: cut to 32 bits it would turn into 1 and pass, so the range has to be
  // checked on the wide value.
  const Case cases[] = {
      {"ovraid = \"5274913\"", "ovraid = \"52749\"",
       "settings.toml: ads.ovraid: must be a 7-digit decimal string (got \"52749\")"},
      {"test_game_id = \"1486550\"", "test_game_id = \"14865a0\"",
       "settings.toml: ads.test_game_id: must be a 7-digit decimal string (got \"14865a0\")"},
      {"BannerId = \"sim-pub-4821907365120458/1100000001\"", "BannerId = \"\"",
       "settings.toml: ads.BannerId: must be a non-empty ad-unit id without blanks"},
      {"OpenID = \"sim-pub-4821907365120458/1100000005\"\n", "",
       "settings.toml: ads.OpenID: missing (a text is expected)"},
      {"istest = false", "istest = \"no\"", "settings.toml: ads.istest: must be true or false"},
      {"versionNo = \"V1.0\"", "versionNo = 1", "settings.toml: ads.versionNo: must be a text in quotes"},
      {"consent_test_device_ids = [\"3F6A2C19-7B4E-4D0A-9C51-8E2B7F0D6A43\", ", "consent_test_device_ids = [",
       "settings.toml: ads.consent_test_device_ids: must be a list of exactly two test-device identifiers"},
      {"3F6A2C19-7B4E-4D0A-9C51-8E2B7F0D6A43", "3F6A2C19-7B4E-4D0A-9C51-8E2B7F0D6A4Z",
       "settings.toml: ads.consent_test_device_ids: entry 1 must be a GUID (8-4-4-4-12 hexadecimal digits)"},
      {"topright = false", "topright = false\nbottomleft = true",
       "settings.toml: ads.bottomleft: unknown setting"},
      {"privacy_page = \"https://gallop-games.example.com/privacy\"", "privacy_page = \"file:///etc/passwd\"",
       "settings.toml: pages.privacy_page: must be an https address without blanks"},
      {"store_page = \"https://", "store_page = \"http://",
       "settings.toml: pages.store_page: must be an https address without blanks"},
      {"# memory_mb = 2048", "memory_mb = 0",
       "settings.toml: system.memory_mb: must be between 1 and 16777216 (got 0)"},
      {"# memory_mb = 2048", "memory_mb = 2.5",
       "settings.toml: system.memory_mb: must be a whole number of megabytes"},
      {"fill = 0.95", "fill = 1.5",
       "settings.toml: simulation.banner.fill: must be between 0 and 1 (got 1.5)"},
      {"latency = 1.2", "latency = -1",
       "settings.toml: simulation.interstitial.latency: must be between 0 and 600 (got -1)"},
      {"load_error = \"NETWORK_ERROR\"", "load_error = \"OFFLINE\"",
       "settings.toml: simulation.interstitial.load_error: must be one of INTERNAL_ERROR, INVALID_REQUEST, "
       "NETWORK_ERROR, NO_FILL (got \"OFFLINE\")"},
      {"init_failures = 0", "init_failures = -2",
       "settings.toml: simulation.second_network.init_failures: must be between 0 and 1000000 (got -2)"},
      {"region = \"other\"", "region = \"US\"",
       "settings.toml: simulation.consent.region: must be one of EEA, other (got \"US\")"},
      {"fill = 0.95", "fill = nan", "settings.toml: simulation.banner.fill: must be between 0 and 1 (got nan)"},
      {"latency = 1.2", "latency = inf",
       "settings.toml: simulation.interstitial.latency: must be between 0 and 600 (got inf)"},
      {"fill = 0.95", "fill = true", "settings.toml: simulation.banner.fill: must be a number"},
      {"init_failures = 0", "init_failures = 1.0",
       "settings.toml: simulation.second_network.init_failures: must be a whole number"},
      {"init_failures = 0", "init_failures = 4294967297",
       "settings.toml: simulation.second_network.init_failures: must be between 0 and 1000000 (got 4294967297)"},
      {"region = \"other\"", "region = 1", "settings.toml: simulation.consent.region: must be one of EEA, other"},
      {"[pages]", "[page]", "settings.toml: page: unknown setting"},
      {"istest = false", "istest = fals", ""},  // a syntax error: message names the line
  };
  const std::string shipped = shippedText();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    // Each case edits a fresh copy, so the message can come only from its own change.
    std::string text = shipped;
    const auto at = text.find(c.from);
    // A fragment that is no longer in the shipped file stops the test here; the remaining cases
    // are then not run.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, c.from.size(), c.to);
    const SettingsLoad load = parseSettings(text, "settings.toml");
    ASSERT_FALSE(load);
    if (c.message.empty()) {
      const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n');
      EXPECT_EQ(load.error.rfind("settings.toml: line " + std::to_string(line) + ", column", 0), 0u)
          << load.error;
    } else {
      // The whole message is compared, so any change of wording in the reader has to be repeated
      // in the table.
      EXPECT_EQ(load.error, c.message);
    }
  }
}

TEST(Settings, MissingFileIsReported) {
  const SettingsLoad load = loadSettings("/nonexistent/gallop/settings.toml");
  ASSERT_FALSE(load);
  // The message starts with the path just as it was passed in, and names no field or line because
  // nothing was parsed.
  EXPECT_EQ(load.error, "/nonexistent/gallop/settings.toml: cannot be read");
}

}  // namespace
}  // namespace gallop
