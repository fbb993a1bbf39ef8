// The consent-alert stage over the app's main list: the start-up that only starts the
// services, the dormant alert flow with and without the app's pre-popup, and the stored
// pre-tracking-authorisation marker.
#include "services/privacy/consent_alert.h"

#include "frame/session/session_systems.h"
#include "frame/ui/ui_buttons.h"
#include "frame/ui/ui_element.h"
#include "frame/ui/ui_transitions.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/rect_transform.h"
#include "privacy_harness.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using privacy_test::PrivacyHarness;

// The ordinary start never shows the alert. The missing authorisation status is therefore the
// expected result, and code that reads the status must check that it is present first.
TEST(ConsentAlertStartTest, TheStageSkipsTheAlertAndStartsTheServicesOnceThePreServiceGateOpens) {
  PrivacyHarness h;
  h.Start("US");
  EXPECT_TRUE(h.app().areAllPreServicesInitialized());
  EXPECT_TRUE(h.app().doInitializeServices()) << "in the frame the gate opened";
  EXPECT_TRUE(h.Logged("Skip Consent Alert"));
  EXPECT_FALSE(h.app().hasTrackingAuthorizationStatus()) << "only the alert sets it";
}

// A pre-popup "ConsentAlertPrePopup2" with its three buttons.
void RegisterPrePopup(engine::Resources& resources) {
  // The 2 at the end of the template name corresponds to the popup type 2 that the flow test
  // configures.
  resources.registerTemplate("ConsentAlertPrePopup2", [](engine::SceneObject& root) {
    ui::requireRect(root).stretchToParent();
    root.addComponent<UiElement>();
    root.addComponent<UiScreen>();
    auto& view = root.addComponent<ConsentAlertPrePopupView>();
    // Looping over the addresses of the view's fields creates each button and stores it in its
    // field in one pass. A field left out would stay unassigned when the test clicks it.
    for (UiButtonBase** button : {&view.AllowButton, &view.DenyButton, &view.LaterButton}) {
      ui::RectTransform& rect = ui::createUiObject(root.scene(), "Button", &root);
      rect.sceneObject().addComponent<UiElement>();
      *button = &rect.sceneObject().addComponent<UiButton>();
    }
  });
}

// One flow with its expected results. The answer is set exactly when the pre-popup is on, because
// the test looks for the popup only when there is a button to click.
struct AlertCase {
  const char* name;
  bool prePopup;
  std::optional<int> answer;  // the pre-popup button: 0 Allow, 1 Deny, 2 Later
  std::vector<std::string> tracked;
  bool statusSet;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AlertCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const AlertCase& c, std::ostream* os) { *os << c.name; }

class ConsentAlertFlowTest : public ::testing::TestWithParam<AlertCase> {};

TEST_P(ConsentAlertFlowTest, TracksEachStepAndCompletesWithTheStatus) {
  const AlertCase& c = GetParam();
  PrivacyHarness h;
  h.Start("US");
  // The template and the settings are in place before the alert is requested, since the request is
  // what opens the popup.
  RegisterPrePopup(h.engine().resources());
  h.Config({{"App.ConsentAlertShowPreConsent", c.prePopup}, {"App.ConsentAlertPopupType", 2}});
  ASSERT_TRUE(h.FramesUntil([&h] { return h.app().areAllServicesInitialized(); }, 0.1));
  h.Frames(2);
  // Events tracked during start-up are dropped, so that only those of the requested alert are
  // compared.
  h.journal.clear();

  std::vector<TrackingAuthorizationStatus> completed;
  // Every completion is collected. Comparing with a list of one element later shows that the
  // callback ran exactly once.
  h.app().SetShowConsentAlert("level_end", [&completed](TrackingAuthorizationStatus s) { completed.push_back(s); });
  h.Frame();
  EXPECT_FALSE(h.app().hasShowConsentAlert()) << "the request is taken";
  if (c.answer) {
    auto* view = h.Open<ConsentAlertPrePopupView>();
    ASSERT_NE(view, nullptr) << "the pre-popup of type 2 is shown";
    // The order must match the numbering in AlertCase: 0 Allow, 1 Deny, 2 Later.
    UiButtonBase* buttons[] = {view->AllowButton, view->DenyButton, view->LaterButton};
    PrivacyHarness::Click(buttons[*c.answer]);
    h.Frames(3);
    EXPECT_FALSE(h.IsOpen<ConsentAlertPrePopupView>());
  }
  std::vector<std::string> tracked;
  // The filter text also occurs inside "PreConsentAlert", so the events of both steps are kept in
  // order while unrelated tracking is left out.
  for (const auto& line : h.journal)
    if (line.find("ConsentAlert") != std::string::npos) tracked.push_back(line);
  EXPECT_EQ(tracked, c.tracked);
  // The caller gets Authorized in every case, even after Deny or Later, when no status is stored.
  // The callback value alone therefore does not tell whether the system request was made.
  EXPECT_EQ(completed, std::vector<TrackingAuthorizationStatus>{TrackingAuthorizationStatus::Authorized});
  EXPECT_EQ(h.app().hasTrackingAuthorizationStatus(), c.statusSet);
  // The log line appears in the same cases as the status. Deny and Later end the flow before the
  // system request.
  EXPECT_EQ(h.Logged("RequestTrackingAuthorization"), c.statusSet);
}

// With Allow, the pre-popup's show and ok events come first and the system alert's pair follows;
// Deny and Later stop after two events. The case names become part of the test names, so they must
// be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Flows, ConsentAlertFlowTest,
    ::testing::Values(AlertCase{"SystemAlertOnly",
                                false,
                                std::nullopt,
                                {"T:TrackConsentAlertShow(level_end)", "T:TrackConsentAlertOk(level_end)"},
                                true},
                      AlertCase{"PrePopupAllow",
                                true,
                                0,
                                {"T:TrackPreConsentAlertShow(level_end)", "T:TrackPreConsentAlertOk(level_end)",
                                 "T:TrackConsentAlertShow(level_end)", "T:TrackConsentAlertOk(level_end)"},
                                true},
                      AlertCase{"PrePopupDeny",
                                true,
                                1,
                                {"T:TrackPreConsentAlertShow(level_end)", "T:TrackPreConsentAlertCancel(level_end)"},
                                false},
                      AlertCase{"PrePopupLater",
                                true,
                                2,
                                {"T:TrackPreConsentAlertShow(level_end)", "T:TrackPreConsentAlertLater(level_end)"},
                                false}),
    [](const ::testing::TestParamInfo<AlertCase>& testInfo) { return std::string(testInfo.param.name); });

// A stored marker decides by itself. Only without one does the install's history count, where an
// earlier session gives true.
struct PreAttCase {
  std::optional<int> stored;  // "Velmar.IsPreAttUser" before the start
  bool earlierSession;        // the install had a session before this one
  bool expected;
};

void PrintTo(const PreAttCase& c, std::ostream* os) {
  *os << "stored-" << (c.stored ? std::to_string(*c.stored) : std::string("none")) << "-earlier-" << c.earlierSession;
}

class PreAttUserTest : public ::testing::TestWithParam<PreAttCase> {};

TEST_P(PreAttUserTest, IsDecidedOncePerInstallAndKept) {
  const PreAttCase& c = GetParam();
  PrivacyHarness h;
  // The store is filled before Start because the marker is decided during the start. Leaving the
  // key unset stands for an install that has never decided it.
  if (c.stored) h.store.setInt(PreAttUserDataSystem::Key, *c.stored);
  if (c.earlierSession) h.store.setInt(SessionKeys::FirstSession, 0);
  h.Start("US");
  ASSERT_TRUE(h.app().hasPreAttUser());
  EXPECT_EQ(h.app().preAttUser().Value, c.expected);
  // A false result is written as 0 and not left out, which the default of -1 would reveal. A later
  // start then finds a decision already made.
  EXPECT_EQ(h.store.getInt(PreAttUserDataSystem::Key, -1), c.expected ? 1 : 0);
  h.Stop();
  // The same store is used again, so the second start reads what the first one wrote.
  h.Start("US");  // a later start keeps the marker
  EXPECT_EQ(h.app().preAttUser().Value, c.expected);
}

// The last two rows set the stored value against the history: 1 without an earlier session stays
// true, and 0 with one stays false.
INSTANTIATE_TEST_SUITE_P(Installs, PreAttUserTest,
                         ::testing::Values(PreAttCase{std::nullopt, false, false}, PreAttCase{std::nullopt, true, true},
                                           PreAttCase{1, false, true}, PreAttCase{0, true, false}));

}  // namespace
