/*
 * Turns TOML text into a Settings value or one error message. loadSettings reads the file and
 * hands its text to parseSettings, which parses it and runs one reader function per section. The
 * readers share a single Reader that remembers failure, and write straight into a local Settings.
 * That value is handed out only if no reader failed, so a half-filled one never reaches the
 * caller.
 */
#include "platform/settings.h"

#include <toml++/toml.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/services.h"
#include "platform/toml/toml_check.h"

namespace gallop {
namespace {

using Reader = TomlChecker;

// The id is kept as text, so leading zeros count: "0012345" is accepted, "12345" is not.
bool isGameId(const std::string& s) {
  return s.size() == 7 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// 8-4-4-4-12 hexadecimal digits.
bool isGuid(const std::string& s) {
  if (s.size() != 36) return false;
  for (std::size_t k = 0; k < s.size(); ++k) {
    // The dashes follow from the group lengths: 8, then 8+1+4 = 13, 18 and 23. Every other
    // position must be a hexadecimal digit of either case.
    const bool dash = k == 8 || k == 13 || k == 18 || k == 23;
    if (dash ? s[k] != '-' : !std::isxdigit(static_cast<unsigned char>(s[k]))) return false;
  }
  return true;
}

bool isHttps(const std::string& s) {
  return isWebAddress(s) && s.size() > 8 &&
         std::equal(s.begin(), s.begin() + 8, "https://",
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// Ad-unit ids go to the network as they are; keep them printable and free of blanks.
bool isAdUnitId(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    // The bounds leave out the space, control characters, DEL and every byte from 0x80 up, so an
    // id with non-ASCII letters is refused.
    return u > 0x20 && u < 0x7f;
  });
}

void readAds(Reader& r, const toml::table& root, AdServiceSettings& a) {
  const std::string p = "ads";
  const toml::table* t = r.table(root, "", "ads", true);
  if (!t) return;
  r.onlyKeys(
      t, p,
      {"BannerId", "RectBannerId", "adloRewardedVideo", "InterstitialId", "ovraid", "OpenID", "test_game_id",
       "istest", "topcenter", "topleft", "topright", "versionNo", "consent_test_device_ids"});
  // Pairs a key with the field it fills, so that all ids of one kind go through the same loop and
  // the same check.
  struct IdField {
    std::string_view key;
    std::string* out;
  };
  for (const IdField& f : {IdField{"BannerId", &a.BannerId}, IdField{"RectBannerId", &a.RectBannerId},
                           IdField{"adloRewardedVideo", &a.adloRewardedVideo},
                           IdField{"InterstitialId", &a.InterstitialId}, IdField{"OpenID", &a.OpenID}}) {
    r.text(t, p, f.key, *f.out);
    // The content is judged only while nothing has failed; after a failed read the field may not
    // hold text from the file.
    if (!r.failed() && !isAdUnitId(*f.out)) {
      r.fail(r.join(p, f.key), "must be a non-empty ad-unit id without blanks");
    }
  }
  for (const IdField& f : {IdField{"ovraid", &a.ovraid}, IdField{"test_game_id", &a.testGameId}}) {
    r.text(t, p, f.key, *f.out);
    if (!r.failed() && !isGameId(*f.out)) {
      r.fail(r.join(p, f.key), "must be a 7-digit decimal string (got \"" + *f.out + "\")");
    }
  }
  r.flag(t, p, "istest", a.istest);
  r.flag(t, p, "topcenter", a.topcenter);
  r.flag(t, p, "topleft", a.topleft);
  r.flag(t, p, "topright", a.topright);
  r.text(t, p, "versionNo", a.versionNo);
  // The device list below is checked by hand, which is pointless once an earlier key has failed.
  if (r.failed()) return;

  const std::string devField = r.join(p, "consent_test_device_ids");
  const toml::node* dev = t->get("consent_test_device_ids");
  // as_array gives null for a node of another type, so the single test below covers a missing key,
  // a wrong type and a wrong length.
  const toml::array* list = dev ? dev->as_array() : nullptr;
  if (!list || list->size() != 2) {
    r.fail(devField, "must be a list of exactly two test-device identifiers");
    return;
  }
  for (std::size_t k = 0; k < 2; ++k) {
    const auto v = (*list)[k].value<std::string>();
    // The order matters: v holds a value only for a string, and the short-circuit keeps *v from
    // being read otherwise.
    if (!(*list)[k].is_string() || !isGuid(*v)) {
      r.fail(devField, "entry " + std::to_string(k + 1) + " must be a GUID (8-4-4-4-12 hexadecimal digits)");
      return;
    }
    // With a bad second entry the first has already been stored; that does no harm because
    // parseSettings drops the whole Settings on failure.
    a.consentTestDeviceIds[k] = *v;
  }
}

void readPages(Reader& r, const toml::table& root, PageSettings& pg) {
  const toml::table* t = r.table(root, "", "pages", true);
  if (!t) return;
  r.onlyKeys(t, "pages", {"store_page", "developer_page", "privacy_page"});
  // The first pair spells out its type so that the following entries can be bare braces.
  for (auto [key, out] : {std::pair<std::string_view, std::string*>{"store_page", &pg.store_page},
                          {"developer_page", &pg.developer_page},
                          {"privacy_page", &pg.privacy_page}}) {
    r.text(t, "pages", key, *out);
    if (!r.failed() && !isHttps(*out)) {
      r.fail(r.join("pages", key), "must be an https address without blanks");
    }
  }
}

void readSystem(Reader& r, const toml::table& root, SystemSettings& s) {
  const toml::table* t = r.table(root, "", "system", false);
  if (!t) return;
  r.onlyKeys(t, "system", {"memory_mb"});
  // Without the key, s.memory_mb keeps its default instead of being overwritten by the local zero.
  if (t->get("memory_mb")) {
    std::int64_t mb = 0;
    // Tested here so that the message can speak of megabytes; the range is left to integer()
    // below.
    if (!t->get("memory_mb")->is_integer()) {
      r.fail("system.memory_mb", "must be a whole number of megabytes");
      return;
    }
    // The upper limit, 16777216, is far inside the range of int, so the cast below loses nothing.
    r.integer(t, "system", "memory_mb", mb, 1, 1 << 24);
    if (!r.failed()) s.memory_mb = static_cast<int>(mb);
  }
}

// The upper bound for every duration in the simulation section, display_seconds and answer_seconds
// included.
constexpr double kMaxLatency = 600.0;

// Reads one ad format's table. `fullScreen` decides both which keys are listed as allowed and
// whether the show_* keys are read, so a new key has to be added in both places. A null `sim` or a
// missing table leaves `f` as it came in.
void readFormat(Reader& r, const toml::table* sim, std::string_view name, SimFormatSettings& f,
                bool fullScreen) {
  const std::string p = "simulation." + std::string(name);
  const toml::table* t = sim ? r.table(*sim, "simulation", name, false) : nullptr;
  if (!t) return;
  if (fullScreen) {
    r.onlyKeys(t, p, {"fill", "latency", "load_error", "load_error_text", "show_failure", "show_error_text"});
  } else {
    r.onlyKeys(t, p, {"fill", "latency", "load_error", "load_error_text"});
  }
  r.number(t, p, "fill", f.fill, 0.0, 1.0);
  r.number(t, p, "latency", f.latency, 0.0, kMaxLatency);
  // The names accepted in the file are tied to enum values here, so renaming an enumerator does
  // not change the file format.
  r.choice(t, p, "load_error", f.loadError,
           {{"INTERNAL_ERROR", ads::LoadErrorCode::InternalError},
            {"INVALID_REQUEST", ads::LoadErrorCode::InvalidRequest},
            {"NETWORK_ERROR", ads::LoadErrorCode::NetworkError},
            {"NO_FILL", ads::LoadErrorCode::NoFill}});
  r.text(t, p, "load_error_text", f.loadErrorText, false);
  if (fullScreen) {
    r.number(t, p, "show_failure", f.showFailure, 0.0, 1.0);
    r.text(t, p, "show_error_text", f.showErrorText, false);
  }
}

// The counterpart of readFormat for the second network. It has its own set of load errors, adds a
// choice of show error, and takes the show_* keys for every placement, so it needs no fullScreen
// switch.
void readPlacement(Reader& r, const toml::table* second, std::string_view name, SimPlacementSettings& f) {
  const std::string p = "simulation.second_network." + std::string(name);
  const toml::table* t = second ? r.table(*second, "simulation.second_network", name, false) : nullptr;
  if (!t) return;
  r.onlyKeys(
      t, p,
      {"fill", "latency", "load_error", "load_error_text", "show_failure", "show_error", "show_error_text"});
  r.number(t, p, "fill", f.fill, 0.0, 1.0);
  r.number(t, p, "latency", f.latency, 0.0, kMaxLatency);
  using L = ads::OvraLoadError;
  r.choice(t, p, "load_error", f.loadError,
           {{"UNKNOWN", L::UNKNOWN},
            {"INITIALIZE_FAILED", L::INITIALIZE_FAILED},
            {"INTERNAL_ERROR", L::INTERNAL_ERROR},
            {"INVALID_ARGUMENT", L::INVALID_ARGUMENT},
            {"NO_FILL", L::NO_FILL},
            {"TIMEOUT", L::TIMEOUT}});
  r.text(t, p, "load_error_text", f.loadErrorText, false);
  r.number(t, p, "show_failure", f.showFailure, 0.0, 1.0);
  using S = ads::OvraShowError;
  r.choice(t, p, "show_error", f.showError,
           {{"UNKNOWN", S::UNKNOWN},
            {"NOT_INITIALIZED", S::NOT_INITIALIZED},
            {"NOT_READY", S::NOT_READY},
            {"VIDEO_PLAYER_ERROR", S::VIDEO_PLAYER_ERROR},
            {"INVALID_ARGUMENT", S::INVALID_ARGUMENT},
            {"NO_CONNECTION", S::NO_CONNECTION},
            {"ALREADY_SHOWING", S::ALREADY_SHOWING},
            {"INTERNAL_ERROR", S::INTERNAL_ERROR},
            {"TIMEOUT", S::TIMEOUT}});
  r.text(t, p, "show_error_text", f.showErrorText, false);
}

void readSimulation(Reader& r, const toml::table& root, SimAdsSettings& s) {
  const toml::table* t = r.table(root, "", "simulation", false);
  if (!t) return;
  const std::string p = "simulation";
  r.onlyKeys(t, p,
             {"seed", "init_latency", "display_seconds", "banner", "rect_banner", "interstitial", "rewarded",
              "app_open", "second_network", "consent"});
  // TOML integers are signed 64-bit, so the seed makes a detour through one, starting from the
  // present value. The lower bound of 0 keeps a negative number from wrapping into a huge unsigned
  // seed.
  std::int64_t seed = static_cast<std::int64_t>(s.seed);
  r.integer(t, p, "seed", seed, 0, INT64_MAX);
  s.seed = static_cast<std::uint64_t>(seed);
  r.number(t, p, "init_latency", s.initLatency, 0.0, kMaxLatency);
  r.number(t, p, "display_seconds", s.displaySeconds, 0.0, kMaxLatency);
  // The two banners pass false, so show_failure and show_error_text are not among their keys; the
  // three formats after them pass true.
  readFormat(r, t, "banner", s.banner, false);
  readFormat(r, t, "rect_banner", s.rectBanner, false);
  readFormat(r, t, "interstitial", s.interstitial, true);
  readFormat(r, t, "rewarded", s.rewarded, true);
  readFormat(r, t, "app_open", s.appOpen, true);

  const std::string sp = "simulation.second_network";
  // A null result skips the whole block, so the second network's settings stay at their defaults.
  // The placements are looked up inside `sn`, not in `t`.
  if (const toml::table* sn = r.table(*t, p, "second_network", false)) {
    r.onlyKeys(
        sn, sp,
        {"init_latency", "init_failures", "init_error", "init_error_text", "interstitial", "rewarded"});
    r.number(sn, sp, "init_latency", s.secondInitLatency, 0.0, kMaxLatency);
    // Goes through a 64-bit local because the field is an int; the cap of 1000000 fits it.
    std::int64_t failures = s.secondInitFailures;
    r.integer(sn, sp, "init_failures", failures, 0, 1000000);
    s.secondInitFailures = static_cast<int>(failures);
    using I = ads::OvraInitializationError;
    r.choice(sn, sp, "init_error", s.secondInitError,
             {{"UNKNOWN", I::UNKNOWN},
              {"INTERNAL_ERROR", I::INTERNAL_ERROR},
              {"INVALID_ARGUMENT", I::INVALID_ARGUMENT},
              {"AD_BLOCKER_DETECTED", I::AD_BLOCKER_DETECTED}});
    r.text(sn, sp, "init_error_text", s.secondInitErrorText, false);
    readPlacement(r, sn, "interstitial", s.secondInterstitial);
    readPlacement(r, sn, "rewarded", s.secondRewarded);
  }

  const std::string cp = "simulation.consent";
  // Handled like the second network: with no consent table, s.consent is left untouched.
  if (const toml::table* c = r.table(*t, p, "consent", false)) {
    r.onlyKeys(c, cp,
               {"latency", "region", "form_available", "update_error", "load_error", "show_error", "answer",
                "answer_seconds"});
    r.number(c, cp, "latency", s.consent.latency, 0.0, kMaxLatency);
    r.choice(c, cp, "region", s.consent.region,
             {{"EEA", ConsentRegion::EEA}, {"other", ConsentRegion::Other}});
    r.flag(c, cp, "form_available", s.consent.formAvailable, false);
    r.text(c, cp, "update_error", s.consent.updateError, false);
    r.text(c, cp, "load_error", s.consent.loadError, false);
    r.text(c, cp, "show_error", s.consent.showError, false);
    r.choice(c, cp, "answer", s.consent.answer,
             {{"consent", ConsentAnswer::Consent}, {"dismiss", ConsentAnswer::Dismiss}});
    r.number(c, cp, "answer_seconds", s.consent.answerSeconds, 0.0, kMaxLatency);
  }
}

}  // namespace

SettingsLoad parseSettings(std::string_view text, std::string_view sourceName) {
  SettingsLoad out;
  toml::table root;
  try {
    root = toml::parse(text, sourceName);
  } catch (const toml::parse_error& e) {
    const auto& where = e.source().begin;
    out.error = std::string(sourceName) + ": line " + std::to_string(where.line) + ", column " +
                std::to_string(where.column) + ": " + std::string(e.description());
    return out;
  }
  Reader r{std::string(sourceName)};
  // Every section read below must be listed here too; the two are kept in step by hand.
  r.onlyKeys(&root, "", {"ads", "pages", "system", "simulation"});
  Settings s;
  // All four readers are called even if an earlier one failed; the outcome is judged once, after
  // the last.
  readAds(r, root, s.ads);
  readPages(r, root, s.pages);
  readSystem(r, root, s.system);
  readSimulation(r, root, s.simulation);
  if (r.failed()) {
    // Returning here leaves out.settings unassigned, and `s` is dropped with whatever the readers
    // had filled in.
    out.error = r.error();
    return out;
  }
  out.settings = std::move(s);
  return out;
}

SettingsLoad loadSettings(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A file that can't be opened is reported in the result, in the same way as a parse error, and
  // not thrown.
  if (!in) {
    SettingsLoad out;
    out.error = file.string() + ": cannot be read";
    return out;
  }
  std::ostringstream buf;
  // For an empty file this inserts nothing and sets the stream's fail bit, but buf.str() still
  // gives an empty text, which goes through parseSettings like any other.
  buf << in.rdbuf();
  return parseSettings(buf.str(), file.string());
}

}  // namespace gallop
