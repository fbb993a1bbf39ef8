// The UI kit's elements, buttons, widgets and labels on the shipped "Default" theme.
#include "frame/localization/localization.h"
#include "frame/ui/ui_animations.h"
#include "frame/ui/ui_input_field.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout.h"
#include "tests/frame/ui_kit_support.h"

#include <nlohmann/json.hpp>

namespace {

using uikittest::Pointer;
using uikittest::RecordingDelegate;

// GoogleTest builds a fresh fixture for each test, so the host, scene, theme edits and request
// counts held by kit start over and tests using it may run in any order. The tween manager is
// reached through a global accessor instead and does not belong to the kit.
class UiKitTest : public ::testing::Test {
 protected:
  uikittest::UiKitHost kit;
};

// --- elements ---------------------------------------------------------------------------------

TEST_F(UiKitTest, AnEnabledChangeReachesItsOwnWidgetAndTheElementsOnDirectChildrenOnly) {
  // The recorders sit at three depths so that one change can be seen to reach the object itself
  // and one level down, and no further.
  engine::SceneObject& root = kit.Element("Root");
  auto& own = root.addComponent<RecordingDelegate>();
  engine::SceneObject& child = kit.Element("Child", &root);
  auto& onChild = child.addComponent<RecordingDelegate>();
  engine::SceneObject& grandchild = kit.Element("Grandchild", &child);
  auto& onGrandchild = grandchild.addComponent<RecordingDelegate>();
  // Plain comes from createUiObject and not from kit.Element, so it has no UiElement. It breaks
  // the chain between Root and BelowPlain, which is why BelowPlain still counts as enabled after
  // Root is switched off.
  engine::SceneObject& plain = ui::createUiObject(kit.scene(), "Plain", &root).sceneObject();
  engine::SceneObject& belowPlain = kit.Element("BelowPlain", &plain);
  auto& onBelowPlain = belowPlain.addComponent<RecordingDelegate>();

  // A single change gives two different calls: the delegate on the same object hears "own:off" and
  // the one on a direct child hears "parent:off". Deeper objects hear nothing, so code there has
  // to ask IsEnabledInHierarchy when it needs the answer.
  root.getComponent<UiElement>()->IsEnabled(false);
  EXPECT_EQ(own.calls, (std::vector<std::string>{"own:off"}));
  EXPECT_EQ(onChild.calls, (std::vector<std::string>{"parent:off"}));
  EXPECT_TRUE(onGrandchild.calls.empty());
  EXPECT_TRUE(onBelowPlain.calls.empty());

  // The walk up passes consecutive elements and stops at an object without one.
  EXPECT_FALSE(grandchild.getComponent<UiElement>()->IsEnabledInHierarchy());
  EXPECT_TRUE(belowPlain.getComponent<UiElement>()->IsEnabledInHierarchy());

  root.getComponent<UiElement>()->IsEnabled(false);  // unchanged: nobody is told
  EXPECT_EQ(own.calls.size(), 1u);
  EXPECT_EQ(onChild.calls.size(), 1u);

  // The state lives on the element, not the object's active flag.
  root.setActive(false);
  root.setActive(true);
  EXPECT_FALSE(root.getComponent<UiElement>()->IsEnabled());
}

TEST_F(UiKitTest, AThemeChangeWhileActiveReachesTheWidgetThroughTheConfigEvents) {
  kit.host.Start();
  engine::SceneObject& object = kit.Element("Themed");
  auto& delegate = object.addComponent<RecordingDelegate>();
  // The edit changes no value, yet the delegate is called once. Replacing the theme is what
  // triggers the call, not a difference in its contents.
  kit.UseEditedTheme([](nlohmann::json&) {});
  kit.host.Pass();
  EXPECT_EQ(delegate.calls, (std::vector<std::string>{"theme"}));

  // Inactive: no call-back, and the cache is dropped so the next read sees the new theme.
  object.setActive(false);
  kit.UseEditedTheme([](nlohmann::json& t) { t["popupColor"] = "#123456FF"; });
  kit.host.Pass();
  // Checked before the object is reactivated, so the count speaks only for the time it was
  // inactive. Whether waking it adds a call is left open here.
  EXPECT_EQ(delegate.calls.size(), 1u);
  object.setActive(true);
  EXPECT_EQ(object.getComponent<UiElement>()->Theme().PopupColor(),
            (math::Color{0x12 / 255.f, 0x34 / 255.f, 0x56 / 255.f, 1.f}));
}

// --- buttons ----------------------------------------------------------------------------------

TEST_F(UiKitTest, AButtonRespondsOnlyWhenInteractableListenedToAndEnabledInTheHierarchy) {
  struct Case {
    bool interactable, listener, parentEnabled, responds;
  };
  // The first row meets all three conditions and each later row takes away exactly one, so a
  // failing row points at the condition that was not honoured.
  const Case cases[] = {
      {true, true, true, true},
      {false, true, true, false},
      {true, false, true, false},
      {true, true, false, false},
  };
  for (const Case& c : cases) {
    engine::SceneObject& parent = kit.Element("Parent");
    engine::SceneObject& middle = kit.Element("Middle", &parent);
    UiButton& button = kit.Button("Button", &middle);
    button.IsInteractable = c.interactable;
    int clicks = 0;
    // The listener holds a reference to the local counter, so the button must be gone before the
    // round ends. Destroying the parent at the bottom of the loop sees to that.
    if (c.listener) button.AddClickListener(this, "Count", [&clicks](UiButtonBase*) { ++clicks; });
    // Two levels down: the button is not told, but it stops responding at once.
    parent.getComponent<UiElement>()->IsEnabled(c.parentEnabled);
    // The sound count runs on through the rounds, so each round compares with its own starting
    // value instead of with a fixed number.
    const int before = kit.SoundRequests();
    auto e = Pointer();
    button.onPointerDown(e);
    button.onPointerUp(e);
    button.onPointerClick(e);
    EXPECT_EQ(button.RespondsToInteraction(), c.responds);
    EXPECT_EQ(clicks, c.responds ? 1 : 0);
    EXPECT_EQ(kit.SoundRequests() > before, c.responds) << "a silent button plays nothing";
    kit.scene().destroyImmediate(&parent);
  }
}

TEST_F(UiKitTest, AClickSoundsAgainAtTheStylesPitchUnlessThatPitchIs0) {
  struct Case {
    float pitch;
    int sounds;
  };
  for (const Case& c : {Case{0.f, 1}, Case{1.2f, 2}}) {
    // The counts expected below are absolute. Without this reset the sound left by the pitch 0
    // round would still be counted, and the press of the 1.2 round would give 2 instead of 1.
    kit.host.contexts().audio().DestroyAllEntities();
    kit.UseEditedTheme([&c](nlohmann::json& t) { t["button"]["Pitch"] = c.pitch; });
    UiButton& button = kit.Button("Button");
    button.AddClickListener(this, "Nothing", [](UiButtonBase*) {});
    auto e = Pointer();
    button.onPointerDown(e);
    EXPECT_EQ(kit.SoundRequests(), 1) << "plain on press";
    button.onPointerUp(e);
    button.onPointerClick(e);
    EXPECT_EQ(kit.SoundRequests(), c.sounds);
    // Only the click's sound carries a pitch, so for 1.2 there are two requests but one pitched
    // entry. For 0 the press is the only sound and the list stays empty.
    EXPECT_EQ(kit.PitchedRequests(), c.pitch == 0.f ? std::vector<float>{} : std::vector<float>{c.pitch});
    kit.scene().destroyImmediate(&button.sceneObject());
  }
}

TEST_F(UiKitTest, ClickListenersRunInOrderAndRemoveTakesTheLastEqualRegistration) {
  UiButton& button = kit.Button("Button");
  std::vector<std::string> heard;
  // Only the addresses of these two matter: they serve as listener owners, and their values are
  // not read.
  int a = 0, b = 0;
  button.AddClickListener(&a, "OnClick", [&heard](UiButtonBase*) { heard.push_back("a1"); });
  button.AddClickListener(&b, "OnClick", [&heard](UiButtonBase*) { heard.push_back("b"); });
  button.AddClickListener(&a, "OnClick", [&heard](UiButtonBase*) { heard.push_back("a2"); });
  button.AddClickListener(&a, "Other", [&heard](UiButtonBase*) { heard.push_back("a-other"); });
  // Two registrations match this owner and name, a1 and a2. The later one goes, so a1 keeps its
  // place before b, and a-other stays because its name differs.
  button.RemoveClickListener(&a, "OnClick");
  auto e = Pointer();
  button.onPointerClick(e);
  EXPECT_EQ(heard, (std::vector<std::string>{"a1", "b", "a-other"}));
  // With no listener left the button stops responding even though it is still interactable and
  // enabled.
  button.RemoveAllClickListeners();
  EXPECT_FALSE(button.RespondsToInteraction());
}

TEST_F(UiKitTest, AButtonShowsTheThemesNormalPressedAndDisabledLooks) {
  // This is a reference into the current theme, so the theme must not be replaced while the test
  // still compares against it.
  const UiButtonStyleContent& style = kit.theme().DeclineButton();
  UiButton& button = kit.Button("Button");
  UiLabel& label = kit.Label("Label", &button.sceneObject());
  button.Label = &label;
  button.Style = UiButtonStyle::Decline;
  // The callback does nothing, but it has to be there: a button without a listener does not
  // respond, so the press below would not count as one.
  button.AddClickListener(this, "Nothing", [](UiButtonBase*) {});
  // Called after Label and Style are assigned, so the look is taken from the Decline style and is
  // applied to the label as well.
  button.UpdateState();
  EXPECT_EQ(button.Image->Color(), style.UpColor);
  EXPECT_EQ(button.Image->Sprite(), style.Sprite);
  EXPECT_EQ(label.Style, style.LabelStyle);
  auto e = Pointer();
  button.onPointerDown(e);
  EXPECT_EQ(button.Image->Color(), style.DownColor) << "pressed until released";
  button.onPointerUp(e);
  EXPECT_EQ(button.Image->Color(), style.UpColor);
  // No UpdateState follows, because a change on the button's own element reaches the button
  // directly. A change two levels up would not, and the look would then need a refresh from
  // elsewhere.
  button.Element().IsEnabled(false);
  EXPECT_EQ(button.Image->Color(), style.DisabledColor);
}

TEST_F(UiKitTest, ANonThemeableButtonKeepsItsTemplateLookButStillSounds) {
  UiButton& button = kit.Button("Button", nullptr, /*themeable=*/false);
  // An arbitrary colour put on by hand, so that any theme colour written over it would show up in
  // the comparison.
  const math::Color authored{0.1f, 0.2f, 0.3f, 1.f};
  button.Image->Color(authored);
  button.AddClickListener(this, "Nothing", [](UiButtonBase*) {});
  auto e = Pointer();
  button.onPointerDown(e);
  button.Element().IsEnabled(false);
  EXPECT_EQ(button.Image->Color(), authored);
  // The one sound shows that the press was really taken. The unchanged colour is therefore due to
  // the button not being themeable, not to an ignored press.
  EXPECT_EQ(kit.SoundRequests(), 1);
}

TEST_F(UiKitTest, TheBottomButtonKeepsItsColoursWhenPressedAndOnlyChangesTheGroupAlpha) {
  const UiBottomUiButtonStyleContent& style = kit.theme().BottomUiButton();
  engine::SceneObject& object = kit.Element("Bottom");
  auto& group = object.addComponent<ui::CanvasGroup>();
  engine::SceneObject& frame = ui::createUiObject(kit.scene(), "Frame", &object).sceneObject();
  engine::SceneObject& hit = ui::createUiObject(kit.scene(), "Hit", &object).sceneObject();
  UiImage& frameImage = kit.Image(frame);
  UiImage& hitImage = kit.Image(hit);
  auto& button = object.addComponent<UiBottomUiButton>();
  // The frame, hit area and group are wired by hand, and the group sits on the button's own
  // object, so its alpha also fades the children Frame and Hit.
  button.Frame = &frameImage;
  button.HitArea = &hitImage;
  button.CanvasGroup = &group;
  button.AddClickListener(this, "Nothing", [](UiBottomUiButton*) {});
  button.UpdateState();
  EXPECT_EQ(frameImage.Color(), style.BorderColor);
  EXPECT_FLOAT_EQ(group.alpha(), 1.f);
  auto e = Pointer();
  button.onPointerDown(e);
  // The border keeps its normal colour while pressed, unlike an ordinary button, which switches to
  // its DownColor. The press shows in the group's alpha alone.
  EXPECT_EQ(frameImage.Color(), style.BorderColor);
  EXPECT_FLOAT_EQ(group.alpha(), style.AlphaOnPress);
  // The count is still the one from the press. An ordinary button may add a second, pitched sound
  // on the click, but this one does not.
  button.onPointerClick(e);
  EXPECT_EQ(kit.SoundRequests(), 1) << "the bottom button sounds on press only";
  // No release was sent after the press, and the disabled alpha is shown all the same.
  button.Element().IsEnabled(false);
  EXPECT_FLOAT_EQ(group.alpha(), style.AlphaOnDisable);
}

// --- switch -----------------------------------------------------------------------------------

class UiSwitchTest : public UiKitTest {
 protected:
  // The order matters: the images and both knob positions are set before the first SetIsToggled,
  // which needs them, and the listener is added last so that heard starts out empty. Every switch
  // test therefore begins in the on state with nothing recorded.
  UiSwitchTest() {
    engine::SceneObject& object = kit.Element("Switch");
    // The names are in the order of the indices used below: 0 is Outer, 1 is Inner and 2 is Knob.
    for (const char* name : {"Outer", "Inner", "Knob"})
      images.push_back(&kit.Image(ui::createUiObject(kit.scene(), name, &object).sceneObject()));
    toggle = &object.addComponent<UiSwitch>();
    toggle->Outer = images[0];
    toggle->Inner = images[1];
    toggle->Knob = images[2];
    // The two positions differ, so the knob's place alone tells which state is shown.
    toggle->ToggleOnPosition = {40.f, 0.f};
    toggle->ToggleOffPosition = {-40.f, 0.f};
    toggle->SetIsToggled(true, false);  // places the knob, as a view does with the stored setting
    toggle->AddToggleListener(this, "OnToggle", [this](UiSwitch* s) { heard.push_back(s->IsToggled()); });
  }
  math::Vec2 KnobPosition() { return ui::rectOf(toggle->Knob->sceneObject())->anchoredPosition(); }

  std::vector<UiImage*> images;
  UiSwitch* toggle = nullptr;
  std::vector<bool> heard;
};

TEST_F(UiSwitchTest, SettingTheSameValueStillTellsTheListenersButMakesNoSoundOrHaptic) {
  // The fixture has already set true, so this is a repeat of the current value. The listener still
  // gets one call, which means listeners cannot take a call as proof of a change.
  toggle->SetIsToggled(true, false);
  EXPECT_EQ(heard, (std::vector<bool>{true}));
  EXPECT_EQ(kit.SoundRequests(), 0);
  EXPECT_EQ(kit.HapticRequests(), 0);
  EXPECT_EQ(KnobPosition(), toggle->ToggleOnPosition) << "placed at once";
  EXPECT_EQ(toggle->Inner->Color(), kit.theme().SwitchInnerOnColor());
}

TEST_F(UiSwitchTest, AClickFlipsItWithSoundHapticAndAnAnimatedKnob) {
  auto e = Pointer();
  toggle->onPointerDown(e);
  // The switch starts on, so the flip reports false. The colour and knob checks below follow from
  // that same state.
  toggle->onPointerClick(e);
  EXPECT_EQ(heard, (std::vector<bool>{false}));
  EXPECT_EQ(kit.SoundRequests(), 1);
  EXPECT_EQ(kit.HapticRequests(), 1);
  EXPECT_EQ(KnobPosition(), toggle->ToggleOnPosition) << "the knob starts from where it was";
  // Tweens move only when their manager is updated, so the test advances it by exactly the full
  // duration. The knob then stands at its end, having gone from x = 40 to x = -40.
  tween::defaultManager().update(toggle->ToggleDuration, toggle->ToggleDuration);
  EXPECT_EQ(KnobPosition(), toggle->ToggleOffPosition);
  EXPECT_EQ(toggle->Inner->Color(), kit.theme().SwitchInnerOffColor());
}

TEST_F(UiSwitchTest, APressThatSlidesOffFlipsOnceAndAnExitWithoutPressDoesNothing) {
  auto e = Pointer();
  // No press came before this exit, so it must not count as a slide off the switch.
  toggle->onPointerExit(e);
  EXPECT_TRUE(heard.empty());
  toggle->onPointerDown(e);
  toggle->onPointerExit(e);
  // The first exit used up the press. If it still counted, this second exit would flip the switch
  // back and heard would be false, true.
  toggle->onPointerExit(e);
  EXPECT_EQ(heard, (std::vector<bool>{false}));
}

TEST_F(UiSwitchTest, ADisabledSwitchIgnoresThePointerAndShowsTheDisabledColours) {
  toggle->Element().IsEnabled(false);
  auto e = Pointer();
  toggle->onPointerDown(e);
  toggle->onPointerClick(e);
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(toggle->Outer->Color(), kit.theme().SwitchOuterDisabledColor());
  // The inner part has its own disabled colour for the on state, and that one applies because the
  // ignored click left the switch on.
  EXPECT_EQ(toggle->Inner->Color(), kit.theme().SwitchInnerDisabledOnColor());
  EXPECT_EQ(toggle->Knob->Color(), kit.theme().SwitchKnobDisabledColor());
}

// --- input field ------------------------------------------------------------------------------

class UiInputFieldTest : public UiKitTest {
 protected:
  // Both fields report into the same list, so each entry is prefixed with the field's name, as in
  // "Email: x". The lambda copies the name pointer, which stays valid after the loop because it
  // points to a string literal.
  UiInputFieldTest() {
    for (const char* name : {"Email", "Other"}) {
      engine::SceneObject& object = kit.Element(name);
      auto& field = object.addComponent<UiInputField>();
      field.Label = &kit.Label("Text", &object);
      field.Placeholder = &kit.Label("Placeholder", &object);
      field.AddChangeListener(this, [this, name](const std::string& text) { heard.push_back(name + (": " + text)); });
      fields.push_back(&field);
    }
  }
  engine::Input& input() { return kit.host.engine().input(); }
  // Typing fed to the input is queued and only handled when a frame runs, so tests feed all they
  // need first and then call this once.
  void Frame() { kit.host.engine().frame(); }
  // This reads what the label displays, which can include the caret, while the field's own Text is
  // the plain value.
  std::string Shown(UiInputField* field) { return field->Label->Text(); }
  void Click(UiInputField* field) {
    auto e = Pointer();
    field->onPointerClick(e);
  }

  std::vector<UiInputField*> fields;
  std::vector<std::string> heard;
};

TEST_F(UiInputFieldTest, AFocusedFieldTakesTheFramesTypingInOrderAndEnterEndsIt) {
  UiInputField* email = fields[0];
  // Text typed without focus is used up by that frame and not kept for later: after the click
  // below the field shows only the caret, and "lost" does not turn up in its text.
  input().feedText("lost");
  Frame();
  EXPECT_EQ(email->Text(), "") << "typing without focus goes nowhere";
  EXPECT_FALSE(input().textInputWanted());

  Click(email);
  EXPECT_TRUE(email->Focused());
  EXPECT_TRUE(input().textInputWanted()) << "the window's text input starts";
  EXPECT_EQ(Shown(email), "|") << "a caret in place of the placeholder";
  EXPECT_FALSE(email->Placeholder->sceneObject().activeSelf());

  // Control characters are dropped; an erase takes a whole UTF-8 character.
  input().feedText("anna@exa\n\tmple.d\xc3\xa9");
  input().feedTextErase();
  input().feedText("de");
  Frame();
  EXPECT_EQ(email->Text(), "anna@example.dde");
  EXPECT_EQ(heard, (std::vector<std::string>{"Email: anna@example.dde"})) << "one change per frame";
  input().feedTextErase();
  input().feedTextErase();
  input().feedText("e");
  input().feedTextSubmit();
  input().feedText("after enter");
  Frame();
  EXPECT_EQ(email->Text(), "anna@example.de");
  EXPECT_FALSE(email->Focused());
  EXPECT_FALSE(input().textInputWanted());
  EXPECT_EQ(Shown(email), "anna@example.de");
  EXPECT_EQ(heard.back(), "Email: anna@example.de");
  EXPECT_FALSE(email->Label->Label->richText()) << "typed text is shown as it is, never as markup";

  // Erasing an empty field changes nothing and tells no one.
  email->SetText("");
  // Cleared after SetText, so that a notification from setting the text could not be mistaken for
  // one from the erase.
  heard.clear();
  Click(email);
  input().feedTextErase();
  Frame();
  EXPECT_TRUE(heard.empty());
  EXPECT_TRUE(email->Focused());
}

TEST_F(UiInputFieldTest, OneFieldHasTheFocusAndAReadOnlyOrInactiveFieldHasNone) {
  UiInputField* email = fields[0];
  UiInputField* other = fields[1];
  Click(email);
  // Focusing the second field takes the focus from the first without any explicit blur, so the
  // next typing reaches one field only.
  Click(other);
  EXPECT_FALSE(email->Focused());
  EXPECT_TRUE(other->Focused());
  input().feedText("x");
  Frame();
  EXPECT_EQ(email->Text(), "");
  EXPECT_EQ(other->Text(), "x");

  other->sceneObject().setActive(false);
  EXPECT_FALSE(other->Focused()) << "a field that goes away drops the focus";
  EXPECT_FALSE(input().textInputWanted());

  // No field has the focus at this point, since the other one was deactivated. If text input were
  // wanted after the click, the read-only field itself would have asked for it.
  email->ReadOnly = true;
  Click(email);
  EXPECT_FALSE(email->Focused());
  EXPECT_FALSE(input().textInputWanted());
  input().feedText("y");
  Frame();
  EXPECT_EQ(email->Text(), "");
}

// --- background, banner -----------------------------------------------------------------------

// Grown by whole truncated units, the background once fell short of the screen's top row.
TEST_F(UiKitTest, TheBackgroundGrowsByTheInsetsInCanvasUnitsPlusOne) {
  struct Case {
    int top, bottom;
    math::Vec2 borderScreen, borderCanvas;  // the safe-area factor: here canvas = 2 x screen
    float y, height;
  };
  // The factor is canvas divided by screen units, the height is (top + bottom) x factor + 1, and y
  // is half of (top - bottom) x factor. In the last row the factor is 0.86, so the insets are
  // 103.2 and 51.6, y is 25.8 and the height 155.8. With zero borders there is no ratio to take,
  // and the result must still be 0 and 1.
  const Case cases[] = {
      {91, 0, {0.f, 91.f}, {0.f, 182.f}, 91.f, 183.f},  // half of 182, not 2 x (91 / 2)
      {0, 0, {0.f, 0.f}, {0.f, 0.f}, 0.f, 1.f},
      {0, 40, {0.f, 40.f}, {0.f, 80.f}, -40.f, 81.f},
      // A long phone's factor, 154.8 canvas units for 180 pixels: no unit is lost.
      {120, 60, {0.f, 180.f}, {0.f, 154.8f}, 25.8f, 155.8f},
  };
  engine::SceneObject& object = kit.Element("Background");
  UiImage& image = kit.Image(object);
  auto& background = object.addComponent<UiBackground>();
  background.Image = &image;
  // The same background goes through all rows, so each call has to set its size afresh. If growth
  // added up, the second row would keep the first row's 183 instead of returning to 1.
  for (const Case& c : cases) {
    kit.host.app().ReplaceSafeAreaFactor(c.borderScreen, c.borderCanvas, {1080.f, 1920.f});
    // Called directly, without a frame, so the factor has to be in place beforehand. Only top and
    // bottom vary, which is why x must stay 0 in both position and size.
    background.OnAnySafeArea(nullptr, c.top, c.bottom, 0, 0);
    const ui::RectTransform& rect = *ui::rectOf(object);
    // The factor is worked out in floating point, and values such as 154.8 have no exact form, so
    // these two are compared with a tolerance.
    EXPECT_NEAR(rect.anchoredPosition().y, c.y, 1e-3f) << c.top << "," << c.bottom;
    EXPECT_NEAR(rect.sizeDelta().y, c.height, 1e-3f) << c.top << "," << c.bottom;
    EXPECT_EQ(rect.anchoredPosition().x, 0.f);
    EXPECT_EQ(rect.sizeDelta().x, 0.f);
  }
  background.UpdateState();
  EXPECT_EQ(image.Color(), kit.theme().Background().Color);
}

TEST_F(UiKitTest, TheBannerSlotShowsOnlyWithAnActiveGameAndAdsAllowedAndTakesItsHeightFromTheSafeArea) {
  kit.host.Start();
  engine::SceneObject& object = ui::createUiObject(kit.scene(), "Banner", nullptr).sceneObject();
  UiImage& image = kit.Image(object);
  auto& layout = object.addComponent<ui::LayoutElement>();
  // Neither the image nor the layout element is handed to the banner; it works on those of its own
  // object. Adding it is enough to stop the image being drawn, set its colour and hide the slot.
  auto& banner = object.addComponent<UiBanner>();
  EXPECT_FALSE(image.Image->enabled()) << "the slot itself is not drawn";
  EXPECT_EQ(image.Color(), kit.theme().BannerBackgroundColor());
  EXPECT_FALSE(object.activeSelf());

  // The slot is inactive now and yet has to react, so the banner must keep listening while its
  // object is off. Otherwise it could not show itself again.
  kit.host.app().isActiveGame(true);
  kit.host.Pass();
  EXPECT_TRUE(object.activeSelf());
  kit.host.app().areAdsDisabled(true);
  kit.host.Pass();
  EXPECT_FALSE(object.activeSelf());
  // The game state goes off and on again before a single pass, with ads still disabled. Becoming
  // active must not bring the slot back by itself; both conditions are needed.
  kit.host.app().isActiveGame(false);
  kit.host.app().isActiveGame(true);
  kit.host.Pass();
  EXPECT_FALSE(object.activeSelf()) << "ads disabled: stays hidden when a game becomes active";

  kit.host.app().ReplaceSafeAreaFactor({0.f, 100.f}, {0.f, 150.f}, {1080.f, 1920.f});
  // The slot is still hidden here, but its height has to follow the safe area anyway. The new
  // height goes to both the rectangle and the layout's preferred height, so that the two agree.
  kit.host.app().ReplaceSafeArea(100, 0, 0, 0);
  kit.host.Pass();
  EXPECT_EQ(ui::rectOf(object)->sizeDelta(), (math::Vec2{0.f, 225.f}));
  EXPECT_FLOAT_EQ(layout.preferredHeight, 225.f);
  (void)banner;
}

// --- images -----------------------------------------------------------------------------------

TEST_F(UiKitTest, ALocalisableImagePrefersTheLanguagesSpriteThenThePlainOneThenKeepsItsOwn) {
  engine::Resources& resources = kit.host.engine().resources();
  // Only these two sprites exist. There is none for French and none called "Nothing", and the
  // table below relies on that.
  for (const char* name : {"Logo_German", "Logo"}) {
    auto sprite = std::make_shared<ui::Sprite>();
    sprite->name = name;
    resources.registerAsset<ui::Sprite>(name, sprite);
  }
  kit.host.app().ReplaceLocalization(std::make_shared<Localization>("menu.logo=Logo\nmenu.other=Nothing\n"));
  struct Case {
    const char* language;
    const char* key;
    const char* shown;
  };
  // The key is first turned into a name through the localization, then looked up with the language
  // added, then without. French finds no "Logo_French" and takes "Logo". In the last row
  // "menu.other" gives "Nothing", which has no sprite in either form, so the image keeps "Logo"
  // from the row before. The order of the rows therefore matters.
  const Case cases[] = {
      {"German", "menu.logo", "Logo_German"}, {"French", "menu.logo", "Logo"}, {"German", "menu.other", "Logo"}};
  engine::SceneObject& object = ui::createUiObject(kit.scene(), "Image", nullptr).sceneObject();
  auto& image = object.addComponent<UiLocalizableImage>();
  image.Image = &object.addComponent<ui::Image>();
  for (const Case& c : cases) {
    kit.host.app().ReplaceLanguage(c.language);
    image.LocalizeImageKey(c.key);
    // A fatal check, because the next line reads through the sprite.
    ASSERT_TRUE(image.Sprite());
    EXPECT_EQ(image.Sprite()->name, c.shown) << c.language << " " << c.key;
  }
}

// --- labels -----------------------------------------------------------------------------------

TEST_F(UiKitTest, ALabelsFontIsTheLanguagesOverwriteThenTheStylesThenItsOwn) {
  // Nested braces whose pairs start with a string become JSON objects, so this builds an array of
  // three entries. Two share a language to show that the first wins, and the third differs only in
  // case.
  kit.UseEditedTheme([](nlohmann::json& t) {
    t["fontOverwrite"] = {{{"Font", "First"}, {"Language", "Japanese"}},
                          {{"Font", "Second"}, {"Language", "Japanese"}},
                          {{"Font", "Lower"}, {"Language", "japanese"}}};
    t["copy"]["Font"] = "StyleFont";
  });
  struct Case {
    const char* language;
    bool themeable;
    const char* font;
  };
  // The overwrite applies even to labels that ignore the theme, while the style's font needs a
  // themeable one. "JAPANESE" equals neither "Japanese" nor "japanese", so that row falls back to
  // the style's font.
  const Case cases[] = {
      {"Japanese", true, "First"},     {"Japanese", false, "First"},  // every label, first entry
      {"English", true, "StyleFont"},  {"English", false, "Template"},
      {"JAPANESE", true, "StyleFont"},  // exact, case-sensitive
  };
  kit.host.app().ReplaceLocalization(std::make_shared<Localization>("greeting=Hello\n"));
  for (const Case& c : cases) {
    kit.host.app().ReplaceLanguage(c.language);
    engine::SceneObject& object = kit.Element("Label", nullptr, c.themeable);
    auto& text = object.addComponent<ui::Label>();
    // The label's own font, expected back when no overwrite matches and the label is not
    // themeable.
    text.setFont(ui::Font::make("Template", std::make_shared<ui::FixedMetrics>()));
    auto& label = object.addComponent<UiLabel>();
    label.Label = &text;
    label.LocalizeTextKey("greeting");
    // The text is set directly after the key was localised, and the font is checked only then, so
    // a later text must keep the chosen font as well.
    label.Text("Changed");
    EXPECT_EQ(text.text(), "Changed");
    EXPECT_EQ(text.font()->name, c.font) << c.language << (c.themeable ? " themeable" : " fixed");
    kit.scene().destroyImmediate(&object);
  }
}

TEST_F(UiKitTest, ALabelIsLocalisedAtActivationAndOnEveryLanguageTableChange) {
  kit.host.Start();
  kit.host.app().ReplaceLocalization(std::make_shared<Localization>("title=Hello\n"));
  UiLabel& label = kit.Label("Label", nullptr);
  label.LocalizeTextKey("title");
  EXPECT_EQ(label.Text(), "Hello");
  label.UpdateState();
  EXPECT_EQ(label.Color(), kit.theme().Copy().Color);
  // Switched off before the table is replaced, so the label misses the change and still shows the
  // old text after the pass.
  label.sceneObject().setActive(false);
  kit.host.app().ReplaceLocalization(std::make_shared<Localization>("title=Hallo\n"));
  kit.host.Pass();
  EXPECT_EQ(label.Text(), "Hello") << "inactive: not told";
  // Waking looks the stored key up again, with no pass in between, so a label that missed a table
  // change catches up here.
  label.sceneObject().setActive(true);
  EXPECT_EQ(label.Text(), "Hallo");
  kit.host.app().ReplaceLocalization(std::make_shared<Localization>("title=Salut\n"));
  kit.host.Pass();
  EXPECT_EQ(label.Text(), "Salut");
  // A key that the table lacks is shown as it is, so a missing translation stays visible instead
  // of leaving an empty label.
  label.LocalizeTextKey("missing.key");
  EXPECT_EQ(label.Text(), "missing.key");
}

// The check is a static function on plain strings, so this test needs no fixture or scene.
TEST(UiLabelLinkTest, OnlyHttpAndHttpsAddressesWithAHostAreOpened) {
  struct Case {
    const char* url;
    bool open;
  };
  const Case cases[] = {
      {"https://example.com/privacy", true},
      {"http://example.com", true},
      {"HTTPS://Example.com", true},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"intent://x", false},
      {"https://", false},
      {"https:///path", false},
      {"", false},
      {"https://exa mple.com", false},
      {"market://details?id=x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(UiLabelLink::IsOpenableUrl(c.url), c.open) << c.url;
}

// A screen point over a link of the label (a scan of its 800 x 200 screen).
math::Vec2 LinkOnScreen(const ui::Label& label, int link) {
  // The scan moves in steps of 3, so a link smaller than that in either direction could be missed.
  // The first hit is returned.
  for (float y = 1.f; y < 200.f; y += 3.f)
    for (float x = 1.f; x < 800.f; x += 3.f)
      if (label.linkIndexAt({x, y}) == link) return {x, y};
  // This marks the test as failed but does not stop it, so the caller carries on with the point
  // (0, 0).
  ADD_FAILURE() << "no point over link " << link;
  return {};
}

TEST_F(UiKitTest, AClickOnALinkOpensItsIdOnlyWhenItIsAWebAddress) {
  engine::SceneObject& canvas = ui::createUiObject(kit.scene(), "Canvas", nullptr).sceneObject();
  // The size must match the bounds of the scan in LinkOnScreen. With a larger screen, links
  // outside 800 x 200 would not be found.
  canvas.addComponent<ui::Canvas>().setScreenSize(math::Vec2{800.f, 200.f});
  UiLabel& label = kit.Label("Label", &canvas, /*themeable=*/false);
  label.IsLocalizable = false;
  // The label fills the canvas, so its links lie within the area that is scanned.
  ui::rectOf(label.sceneObject())->stretchToParent();
  // Added while inactive, so the link wakes with its fields set, as in a template.
  label.sceneObject().setActive(false);
  auto& handler = label.sceneObject().addComponent<OnPointerClickHandler>();
  auto& link = label.sceneObject().addComponent<UiLabelLink>();
  link.ClickHandler = &handler;
  link.Label = &label;
  label.sceneObject().setActive(true);
  label.Text("<link=\"https://example.com\">Terms</link> and <link=\"javascript:x\">Bad</link>");
  // Both links must have been parsed before the loop looks for them by index.
  ASSERT_EQ(label.Label->layout().links.size(), 2u);
  for (int i = 0; i < 2; ++i) link.OpenLinkAt(LinkOnScreen(*label.Label, i));
  link.OpenLinkAt({799.f, 1.f});  // beside every link
  // Three points were tried and the whole list is compared, so this also shows that the second
  // link and the empty spot opened nothing.
  EXPECT_EQ(kit.host.engine().device().openedUrls(), (std::vector<std::string>{"https://example.com"}));

  // The same through a click on the handler, with the visible text as the address.
  link.UseTextAsLink = true;
  // The id is just "id", which is no web address, so the URL can only come from the visible text.
  // The new text also changes the layout, so the point is searched again below.
  label.Text("<link=\"id\">https://example.org</link>");
  ui::PointerEventData e;
  e.position = LinkOnScreen(*label.Label, 0);
  // This goes through the handler instead of calling OpenLinkAt, so it also shows that the link
  // attached itself to its ClickHandler.
  handler.onPointerClick(e);
  EXPECT_EQ(kit.host.engine().device().openedUrls().back(), "https://example.org");
}

}  // namespace
