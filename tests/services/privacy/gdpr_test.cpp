// Consent over the app's main list: who is affected and the stored defaults by region, the
// legacy migration, the consent popups' flow with their switches and stored answers, the
// pre-service gate held until the answer, and what an analytics opt-out keeps back.
#include "services/privacy/gdpr.h"

#include "entity/game/contexts_extensions.h"
#include "frame/ui/ui_labels.h"
#include "frame/ui/ui_widgets.h"
#include "frame/view/view_game_context_extension.h"
#include "privacy_harness.h"
#include "services/privacy/gdpr_popups.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

using privacy_test::PrivacyHarness;

// Reads a stored answer as a number, with -1 for a key that was never written, so a missing
// default fails the comparison instead of passing as some status.
int Stored(PrivacyHarness& h, std::string_view key) { return h.store.hasKey(key) ? h.store.getInt(key) : -1; }

// --- regions ---------------------------------------------------------------------------------

struct RegionCase {
  const char* country;
  bool forced;  // the debug value "Cheats.Gdpr.ForceGdprPopup" = 1
  bool gdpr;
  bool ccpa;
  // One value is enough because all three answers, advertising, analytics and age, start out with
  // the same default.
  GdprStatus defaults;
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as
// RegionCase. The suffix tells the two JP rows apart.
void PrintTo(const RegionCase& c, std::ostream* os) { *os << c.country << (c.forced ? "-forced" : ""); }

// The harness is not a member here: a test has to write to its store before the app starts.
class GdprRegionTest : public ::testing::TestWithParam<RegionCase> {};

TEST_P(GdprRegionTest, DecidesWhoIsAffectedStoresTheDefaultsAndHoldsTheGateOnlyForAGdprUser) {
  const RegionCase& c = GetParam();
  PrivacyHarness h;
  // Set before Start, because the region decision is made while the app starts up.
  if (c.forced) h.store.setInt(GdprKeys::ForcePopup, 1);
  h.Start(c.country);
  h.Frames(3);
  EXPECT_EQ(h.app().isUserAffectedByGdpr(), c.gdpr);
  EXPECT_EQ(h.app().isUserAffectedByCcpa(), c.ccpa);
  for (std::string_view key : {GdprKeys::Advertising, GdprKeys::Analytics, GdprKeys::Age})
    EXPECT_EQ(Stored(h, key), static_cast<int>(c.defaults)) << key;
  // The value the app holds in memory has to agree with the one just read from the store.
  EXPECT_EQ(h.app().gdprAge().Value, c.defaults);
  // Only a GDPR user waits for an answer; everyone else passes the gate in the first frame.
  EXPECT_EQ(h.IsOpen<GdprPopup>(), c.gdpr);
  // The gate and the start of the services go together: both are held for a GDPR user and both are
  // released for everyone else.
  EXPECT_EQ(h.app().areAllPreServicesInitialized(), !c.gdpr);
  EXPECT_EQ(h.app().doInitializeServices(), !c.gdpr);
}

// DE falls under GDPR only, US under CCPA only and JP under neither. The forced value makes that
// same JP user count as both and gives the OptOut defaults of DE, so the popup opens.
INSTANTIATE_TEST_SUITE_P(Regions, GdprRegionTest,
                         ::testing::Values(RegionCase{"DE", false, true, false, GdprStatus::OptOut},
                                           RegionCase{"US", false, false, true, GdprStatus::NotAffected},
                                           RegionCase{"JP", false, false, false, GdprStatus::NotAffected},
                                           RegionCase{"JP", true, true, true, GdprStatus::OptOut}));

// --- migration -------------------------------------------------------------------------------

struct MigrationCase {
  std::optional<int> legacy;
  int expected;  // each answer after the start (-1: missing before the first frame wrote it)
  bool popup;    // a German user still sees the consent popup
};

void PrintTo(const MigrationCase& c, std::ostream* os) {
  *os << "legacy-" << (c.legacy ? std::to_string(*c.legacy) : std::string("none"));
}

// Empty for the same reason as GdprRegionTest: the legacy key has to be in the store before the
// start.
class GdprMigrationTest : public ::testing::TestWithParam<MigrationCase> {};

// The start has to translate the old number and then delete its key, so that a later start cannot
// migrate again over a newer answer.
TEST_P(GdprMigrationTest, TheLegacyOptOutNumberBecomesOptInAndTheLegacyKeyGoes) {
  const MigrationCase& c = GetParam();
  PrivacyHarness h;
  if (c.legacy) h.store.setInt(GdprKeys::Legacy, *c.legacy);
  h.Start("DE");
  h.Frames(3);
  EXPECT_FALSE(h.store.hasKey(GdprKeys::Legacy));
  for (std::string_view key : {GdprKeys::Advertising, GdprKeys::Analytics, GdprKeys::Age})
    EXPECT_EQ(Stored(h, key), c.expected) << key;
  // A migrated OptIn counts as an answer already given, so that user passes the gate without a
  // popup; the others are asked as on a first start.
  EXPECT_EQ(h.IsOpen<GdprPopup>(), c.popup);
  EXPECT_EQ(h.app().areAllPreServicesInitialized(), !c.popup);
}

// Only 2 becomes OptIn. 1, 0 and a missing key all end as OptOut with the popup shown, so an
// unclear old value never turns into consent.
INSTANTIATE_TEST_SUITE_P(Legacy, GdprMigrationTest,
                         ::testing::Values(MigrationCase{2, static_cast<int>(GdprStatus::OptIn), false},
                                           MigrationCase{1, static_cast<int>(GdprStatus::OptOut), true},
                                           MigrationCase{0, static_cast<int>(GdprStatus::OptOut), true},
                                           MigrationCase{std::nullopt, static_cast<int>(GdprStatus::OptOut), true}));

// --- the consent popups ----------------------------------------------------------------------

class GdprFlowTest : public ::testing::Test {
 protected:
  // A German user on an empty store, so every test of this fixture begins at the consent popup
  // with the gate held.
  void SetUp() override { h.Start("DE"); }
  // Returns null after reporting the failure, so callers assert on the result before they use it.
  GdprPopup* Consent() {
    GdprPopup* popup = h.Open<GdprPopup>();
    EXPECT_NE(popup, nullptr) << "the consent popup is shown";
    return popup;
  }
  PrivacyHarness h;
};

TEST_F(GdprFlowTest, AFirstStartShowsEverySwitchOffAndStartWaitsForTheAge) {
  GdprPopup* popup = Consent();
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(popup->AdvertisingSwitch->IsToggled());
  EXPECT_FALSE(popup->AnalyticsSwitch->IsToggled());
  EXPECT_FALSE(popup->AgeSwitch->IsToggled());
  EXPECT_FALSE(popup->StartButton->Element().IsEnabled());
  // The button is disabled; the click has to be swallowed, and 30 frames are time enough for a
  // popup that wrongly closed to be gone.
  PrivacyHarness::Click(popup->StartButton);
  h.Frames(30);
  EXPECT_TRUE(h.IsOpen<GdprPopup>()) << "Start does nothing without the age";
  EXPECT_FALSE(h.app().areAllPreServicesInitialized());

  PrivacyHarness::Click(popup->AgeButton);  // the text flips its switch
  EXPECT_TRUE(popup->AgeSwitch->IsToggled());
  EXPECT_TRUE(popup->StartButton->Element().IsEnabled());
  // Turned off in code and not by a click, to show that Start follows the switch itself, whichever
  // way it is changed.
  popup->AgeSwitch->SetIsToggled(false, false);
  EXPECT_FALSE(popup->StartButton->Element().IsEnabled()) << "every toggle re-evaluates Start";
}

struct StartCase {
  bool advertising;
  bool analytics;
  // True as soon as one of the two switches is off; only the row with both on finishes straight
  // away.
  bool settingsNext;  // the settings popup follows; else the step is done
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << "ads-" << c.advertising << "-analytics-" << c.analytics; }

// GdprFlowTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class GdprStartTest : public GdprFlowTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(GdprStartTest, StartStoresTheSwitchesAndEitherFinishesOrAsksAgain) {
  const StartCase& c = GetParam();
  GdprPopup* popup = Consent();
  ASSERT_NE(popup, nullptr);
  popup->AdvertisingSwitch->SetIsToggled(c.advertising, false);
  popup->AnalyticsSwitch->SetIsToggled(c.analytics, false);
  // The age is on in every row, because Start stays disabled without it.
  popup->AgeSwitch->SetIsToggled(true, false);
  PrivacyHarness::Click(popup->StartButton);
  h.Frames(2);
  auto status = [](bool on) { return static_cast<int>(on ? GdprStatus::OptIn : GdprStatus::OptOut); };
  EXPECT_EQ(Stored(h, GdprKeys::Advertising), status(c.advertising));
  EXPECT_EQ(Stored(h, GdprKeys::Analytics), status(c.analytics));
  EXPECT_EQ(Stored(h, GdprKeys::Age), status(true));
  // The answers are stored in either case, but the gate stays shut while the settings popup still
  // has to be answered.
  EXPECT_EQ(h.app().areAllPreServicesInitialized(), !c.settingsNext);
  if (c.settingsNext) {
    GdprOptOutPopup* settings = h.Open<GdprOptOutPopup>();
    ASSERT_NE(settings, nullptr);
    // The settings popup has to take over the choices just made, not the defaults.
    EXPECT_EQ(settings->AdvertisingSwitch->IsToggled(), c.advertising);
    EXPECT_EQ(settings->AnalyticsSwitch->IsToggled(), c.analytics);
  }
  h.Frames(30);
  EXPECT_FALSE(h.IsOpen<GdprPopup>());
}

INSTANTIATE_TEST_SUITE_P(Switches, GdprStartTest,
                         ::testing::Values(StartCase{true, true, false}, StartCase{false, true, true},
                                           StartCase{true, false, true}, StartCase{false, false, true}));

TEST_F(GdprFlowTest, AnOptOutGoesThroughTheConfirmationAndBackBeforeTheGateOpens) {
  GdprPopup* popup = Consent();
  ASSERT_NE(popup, nullptr);
  // Advertising is left off, which is what leads from Start to the settings popup.
  popup->AnalyticsSwitch->SetIsToggled(true, false);
  popup->AgeSwitch->SetIsToggled(true, false);
  PrivacyHarness::Click(popup->StartButton);

  GdprOptOutPopup* settings = h.Open<GdprOptOutPopup>();
  ASSERT_NE(settings, nullptr);
  PrivacyHarness::Click(settings->SaveButton);  // unchanged: advertising still off
  auto* confirmation = h.Open<GdprOptOutConfirmationScreenView>();
  ASSERT_NE(confirmation, nullptr);
  EXPECT_FALSE(h.app().areAllPreServicesInitialized());

  PrivacyHarness::Click(confirmation->GoBackButton);
  // Fetched anew, since the settings popup closed when the confirmation opened and the old pointer
  // must not be used.
  settings = h.Open<GdprOptOutPopup>();
  ASSERT_NE(settings, nullptr) << "go back returns to the settings";
  EXPECT_FALSE(settings->AdvertisingSwitch->IsToggled()) << "showing the values just saved";
  EXPECT_TRUE(settings->AnalyticsSwitch->IsToggled());
  PrivacyHarness::Click(settings->SaveButton);
  confirmation = h.Open<GdprOptOutConfirmationScreenView>();
  ASSERT_NE(confirmation, nullptr);
  PrivacyHarness::Click(confirmation->ConfirmButton);
  h.Frames(2);

  EXPECT_TRUE(h.app().isContinueWithGdprConsent());
  EXPECT_TRUE(h.app().areAllPreServicesInitialized());
  // Settings were saved twice on this path, yet only one consent update may exist.
  EXPECT_EQ(h.app().GetGroup(AppMatcher::GdprConsentUpdated()).count(), 1);
  EXPECT_EQ(Stored(h, GdprKeys::Advertising), static_cast<int>(GdprStatus::OptOut));
  EXPECT_EQ(Stored(h, GdprKeys::Analytics), static_cast<int>(GdprStatus::OptIn));
  // Tracking consent is not fixed yet during a first start: the opt-out report is dropped.
  EXPECT_TRUE(h.Tracked("TrackGdprOptOut").empty());
}

// This user's stored answers are NotAffected, which the switches show as on. Saving without
// touching them turns that into an explicit OptIn for advertising and analytics.
TEST(GdprSettingsTest, ACcpaUserSeesBothSwitchesOnAndSavingWritesExplicitAnswers) {
  PrivacyHarness h;
  h.Start("US");
  h.Frames(3);
  ASSERT_FALSE(h.IsOpen<GdprPopup>());
  // No popup opens by itself for a US user, so the test asks for the settings popup directly.
  ViewGameContextExtension::CreateGamePopup(h.contexts().game(), GdprOptOutPopup::Name, false);
  GdprOptOutPopup* settings = h.Open<GdprOptOutPopup>();
  ASSERT_NE(settings, nullptr);
  EXPECT_TRUE(settings->AdvertisingSwitch->IsToggled());
  EXPECT_TRUE(settings->AnalyticsSwitch->IsToggled());
  EXPECT_FALSE(settings->AppPrivacyPolicyPart1->Text().empty()) << "filled once shown";
  PrivacyHarness::Click(settings->SaveButton);
  h.Frames(2);
  EXPECT_EQ(Stored(h, GdprKeys::Advertising), static_cast<int>(GdprStatus::OptIn));
  EXPECT_EQ(Stored(h, GdprKeys::Analytics), static_cast<int>(GdprStatus::OptIn));
  EXPECT_EQ(Stored(h, GdprKeys::Age), static_cast<int>(GdprStatus::NotAffected)) << "the age is not touched";
  EXPECT_EQ(h.app().GetGroup(AppMatcher::GdprConsentUpdated()).count(), 1);
  // Both switches are on, so there is no opt-out to confirm.
  EXPECT_FALSE(h.IsOpen<GdprOptOutConfirmationScreenView>());
}

// --- what consent keeps back -----------------------------------------------------------------

TEST(GdprConsentTest, AnAnalyticsOptOutKeepsEveryEventFromTheTrackersAfterTheAnswer) {
  for (bool analytics : {true, false}) {
    SCOPED_TRACE(analytics ? "analytics on" : "analytics off");
    // A new harness for each pass, so neither stored answers nor journal entries carry over from
    // the first.
    PrivacyHarness h;
    h.Start("DE");
    GdprPopup* popup = h.Open<GdprPopup>();
    ASSERT_NE(popup, nullptr);
    // Advertising is on in both passes, so analytics is the only difference between them.
    popup->AdvertisingSwitch->SetIsToggled(true, false);
    popup->AnalyticsSwitch->SetIsToggled(analytics, false);
    popup->AgeSwitch->SetIsToggled(true, false);
    PrivacyHarness::Click(popup->StartButton);
    // Refusing analytics brings up the settings and then the confirmation; both have to be
    // answered or the services never start.
    if (!analytics) {
      GdprOptOutPopup* settings = h.Open<GdprOptOutPopup>();
      ASSERT_NE(settings, nullptr);
      PrivacyHarness::Click(settings->SaveButton);
      auto* confirmation = h.Open<GdprOptOutConfirmationScreenView>();
      ASSERT_NE(confirmation, nullptr);
      PrivacyHarness::Click(confirmation->ConfirmButton);
    }
    // At most 600 frames of 0.1 s, so 60 s of game time; the loop ends early once the services are
    // up.
    for (int i = 0; i < 40 * 15 && !h.app().areAllServicesInitialized(); ++i) h.Frame(0.1);
    ASSERT_TRUE(h.app().areAllServicesInitialized());
    h.Frames(10);
    // With consent the session start is tracked; without it nothing at all reaches a tracker.
    EXPECT_EQ(h.Tracked("TrackSessionStart").size(), analytics ? 1u : 0u);
    if (!analytics) {
      // The message is built only when the check fails, so front() is not called on an empty
      // journal.
      EXPECT_TRUE(h.journal.empty()) << h.journal.front();
    }
  }
}

}  // namespace
