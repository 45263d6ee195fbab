// The consent flow: update, load, show while required, and the errors that end it.
#include <gtest/gtest.h>

#include "support/ads_fixture.h"

namespace gallop::testing {
namespace {

// The consent flow runs against a simulated service, with the user played either by answerForm or
// by the headless fixture. Results are read from three places: the status kept in the world's
// store under this key, the service's counters for updates, form loads and form shows, and the
// error lines in the log. Time has to run between an action and its check for the flow to move on.
// Ad loading goes on beside it and must not depend on how consent ends.
constexpr const char* kStatusKey = ads::SimulatedConsentService::kStoreKey;

// Lines other than the ad loads' own, to see what the consent flow wrote.
std::vector<std::string> consentLines(const AdsFixture& f) {
  std::vector<std::string> out;
  for (const std::string& line : f.logSince(0)) {
    // The test is for the error level only, so a failed ad load would be collected too. Callers
    // therefore leave the ad fill settings alone.
    if (line.rfind("E ", 0) == 0) out.push_back(line);
  }
  return out;
}

TEST(AdsConsent, FormIsShownAgainWhileConsentStaysRequired) {
  AdsFixture f(adsTestSettings(), /*headless=*/false);  // the test plays the user
  f.w().runFor(1.0);
  ASSERT_TRUE(f.sim.consent->formShowing());
  EXPECT_EQ(f.w().store().getInt(kStatusKey), static_cast<int>(ads::ConsentStatus::Required));
  EXPECT_TRUE(f.manager->_consentForm);

  for (int round = 2; round <= 3; ++round) {
    // Closing without an answer leaves the status at Required, which brings one more load and one
    // more show. The form on screen before the loop was round 1, so both counters equal the round
    // number.
    ASSERT_TRUE(f.sim.consent->answerForm(false));  // closed without answering
    f.w().runFor(0.5);
    EXPECT_TRUE(f.sim.consent->formShowing()) << "round " << round;
    EXPECT_EQ(f.sim.consent->stats().formShows, round);
    EXPECT_EQ(f.sim.consent->stats().formLoads, round);
  }

  ASSERT_TRUE(f.sim.consent->answerForm(true));
  f.w().runFor(1.0);
  EXPECT_FALSE(f.sim.consent->formShowing());
  EXPECT_EQ(f.w().store().getInt(kStatusKey), static_cast<int>(ads::ConsentStatus::Obtained));
  EXPECT_EQ(f.sim.consent->stats().formLoads, 4) << "a fresh form is loaded after the answer";
  EXPECT_EQ(f.sim.consent->stats().formShows, 3) << "and not shown once consent is obtained";
  EXPECT_EQ(f.sim.consent->stats().updateCalls, 1);
  EXPECT_EQ(consentLines(f), std::vector<std::string>{});
}

TEST(AdsConsent, HeadlessUserAnswersAndTheFlowEnds) {
  AdsFixture f;
  f.w().runFor(3.0);
  EXPECT_EQ(f.w().store().getInt(kStatusKey), static_cast<int>(ads::ConsentStatus::Obtained));
  EXPECT_EQ(f.sim.consent->stats().formShows, 1);
  // One load is for the form that was shown, the other for the fresh form fetched after the
  // answer.
  EXPECT_EQ(f.sim.consent->stats().formLoads, 2);
}

TEST(AdsConsent, StatusOtherThanRequiredOrNoFormShowsNothingAndAdsStillLoad) {
  struct Case {
    const char* name;
    bool formAvailable;
    int storedStatus;  // what an earlier run left in the store
    int expectedLoads;
  };
  // A stored Obtained status still loads one form but never shows it; when no form is available,
  // not even a load is made.
  const Case cases[] = {
      {"consent given in an earlier run", true, static_cast<int>(ads::ConsentStatus::Obtained), 1},
      {"no form available", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings s = adsTestSettings();
    s.simulation.consent.formAvailable = c.formAvailable;
    AdsFixture f(s);
    // The status must be in the store before time runs, so that the flow starts with it. A 0
    // leaves the store without an entry.
    if (c.storedStatus) f.w().store().setInt(kStatusKey, c.storedStatus);
    f.w().runFor(2.0);
    EXPECT_EQ(f.sim.consent->stats().formLoads, c.expectedLoads);
    EXPECT_EQ(f.sim.consent->stats().formShows, 0);
    EXPECT_TRUE(f.manager->interstitial && f.manager->_rewardedAd && f.manager->appOpenAd);
    EXPECT_EQ(consentLines(f), std::vector<std::string>{});
  }
}

TEST(AdsConsent, AnErrorAtEachStepIsLoggedAndEndsTheFlow) {
  struct Case {
    const char* step;
    // A pointer to member lets each row name the one error setting to fill in, while the other two
    // stay as the fixture has them.
    std::string SimConsentSettings::*error;
    std::string expectedLine;
    int loads, shows;
  };
  // The counters show how far the flow got. A failed update stops before any load, a failed load
  // still counts as one load, and a failed show counts as one of each.
  const Case cases[] = {
      {"update", &SimConsentSettings::updateError, "E Code: 1, Message: Consent server unreachable.", 0, 0},
      {"load", &SimConsentSettings::loadError, "E Code: 2, Message: Consent server unreachable.", 1, 0},
      {"show", &SimConsentSettings::showError, "E Code: 3, Message: Consent server unreachable.", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    Settings s = adsTestSettings();
    s.simulation.consent.*c.error = "Consent server unreachable.";
    AdsFixture f(s);
    // Five seconds leave room for a retry to appear, which gives the update count of 1 its
    // meaning.
    f.w().runFor(5.0);
    EXPECT_EQ(consentLines(f), std::vector<std::string>{c.expectedLine});
    EXPECT_EQ(f.sim.consent->stats().updateCalls, 1) << "never retried in the same run";
    EXPECT_EQ(f.sim.consent->stats().formLoads, c.loads);
    EXPECT_EQ(f.sim.consent->stats().formShows, c.shows);
    EXPECT_TRUE(f.manager->interstitial && f.manager->_rewardedAd) << "ads load regardless";
  }
}

}  // namespace
}  // namespace gallop::testing
