// A screen with a popup over it, built from the UI kit and drawn by the app's renderer in the
// Default theme: the picture a player sees. The PNG stays in the test's folder when
// TWINSPOT_KEEP_PICTURES names a folder to copy it to.
#include "app/wiring.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/modal/async_loading.h"
#include "frame/modal/modal_ui_views.h"
#include "frame/ui/ui_buttons.h"
#include "frame/ui/ui_labels.h"
#include "frame/ui/ui_transitions.h"
#include "frame/ui/ui_widgets.h"
#include "frame/view/view_game_context_extension.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene.h"
#include "platform/render/renderer.h"
#include "platform/tween/tween.h"
#include "platform/ui/assets.h"  // the sprites' JSON form, for load<ui::Sprite>
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "services/misc/popup_parts.h"
#include "support/app_run_fixture.h"
#include "support/scoped_log_listener.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using popup_parts::Child;
using popup_parts::Image;

// Builds a demo screen and popup from small helpers, registers them as templates under a name and
// lets the running app create them by that name. Both tests step an AppRun frame by frame past the
// launch splash, bring a view up, and end the run before they read a PNG back and sample its
// pixels. The first test's sample points follow from the positions and sizes in the templates, so
// a layout change there can move a colour out from under a check.
UiLabel& Label(engine::SceneObject& object, UiLabelStyle style, const char* text, float size) {
  auto& text_ = object.addComponent<ui::Label>();
  text_.setText(text);
  text_.setFontSize(size);
  text_.setAutoSize(true);
  // The lower bound for auto-sizing is half the asked size, so a 120 title may shrink to 60 and a
  // 64 caption to 32.
  text_.setFontSizeMin(size / 2.f);
  text_.setAlignment({ui::HorizontalAlignment::Center, ui::VerticalAlignment::Middle});
  auto& label = object.addComponent<UiLabel>();
  label.Label = &text_;
  label.Style = style;
  label.IsLocalizable = false;
  return label;
}

// Places the button relative to the middle of its parent, so the same helper serves the full
// screen and the popup's panel. The caption gets its own child object, because Label adds its
// components to whatever object it is given.
UiButton& Button(engine::SceneObject& parent, const char* name, UiButtonStyle style, const char* text,
                 math::Vec2 position) {
  ui::RectTransform& rect = Child(parent, name, {0.5f, 0.5f}, position, {620.f, 170.f});
  auto& button = rect.sceneObject().addComponent<UiButton>();
  button.Image = &Image(rect.sceneObject(), true);
  ui::RectTransform& caption = Child(rect.sceneObject(), "Label", {0.5f, 0.5f}, {0.f, 0.f}, {560.f, 120.f});
  button.Label = &Label(caption.sceneObject(), UiLabelStyle::ButtonText, text, 64.f);
  button.Style = style;
  return button;
}

// Has to run before either view is asked for by name. The builders capture nothing, so they stay
// usable after this function returns; what they need they reach through `root`.
void RegisterDemoViews(engine::Resources& resources) {
  resources.registerTemplate("DemoScreen", [](engine::SceneObject& root) {
    ui::requireRect(root);
    root.addComponent<UiElement>();
    auto& screen = root.addComponent<UiScreen>();
    root.addComponent<ModalUiScreen>();
    ui::RectTransform& backdrop = ui::createUiObject(root.scene(), "Background", &root);
    backdrop.stretchToParent();
    backdrop.sceneObject().addComponent<UiElement>();
    auto& background = backdrop.sceneObject().addComponent<UiBackground>();
    background.Image = &Image(backdrop.sceneObject(), false);
    ui::RectTransform& title = Child(root, "Title", {0.5f, 1.f}, {0.f, -360.f}, {900.f, 200.f});
    Label(title.sceneObject(), UiLabelStyle::Title, "Twinspot", 120.f);
    Button(root, "Play", UiButtonStyle::Button, "Play", {0.f, -80.f});
    Button(root, "Settings", UiButtonStyle::Subtle, "Settings", {0.f, -300.f});
    ui::RectTransform& back = Child(root, "Back", {0.f, 1.f}, {110.f, -110.f}, {120.f, 120.f});
    auto& backButton = back.sceneObject().addComponent<UiImageButton>();
    backButton.Image = &Image(back.sceneObject(), false);
    backButton.Image->Sprite(root.scene().engine()->resources().load<ui::Sprite>("UI/Circle"));
    screen.BackButton = &backButton;
  });
  resources.registerTemplate("DemoPopup", [](engine::SceneObject& root) {
    ui::requireRect(root).stretchToParent();
    root.addComponent<UiElement>();
    auto& group = root.addComponent<ui::CanvasGroup>();
    auto& popup = root.addComponent<UiPopup>();
    popup.CanvasGroup = &group;
    root.addComponent<ModalUiPopup>();
    ui::RectTransform& panel = Child(root, "Panel", {0.5f, 0.5f}, {0.f, 0.f}, {880.f, 760.f});
    // The popup's root fills its parent, while this image belongs to the 880 by 760 panel inside
    // it, so the popup component is handed the card and not the full area.
    popup.Popup = &Image(panel.sceneObject(), true);
    ui::RectTransform& title = Child(panel.sceneObject(), "Title", {0.5f, 1.f}, {0.f, -120.f}, {760.f, 140.f});
    Label(title.sceneObject(), UiLabelStyle::PopupTitle, "Nice work!", 88.f);
    ui::RectTransform& copy = Child(panel.sceneObject(), "Copy", {0.5f, 0.5f}, {0.f, 40.f}, {760.f, 200.f});
    Label(copy.sceneObject(), UiLabelStyle::PopupCopy, "All three matched. Ready for the next level?", 52.f);
    Button(panel.sceneObject(), "Continue", UiButtonStyle::Accent2, "Continue", {0.f, -220.f});
  });
}

class UiKitRenderTest : public test_support::AppRunFixture {
 protected:
  // The base class is built first, so `dir` is already set here; likewise the destructor copies
  // the picture before the base is torn down.
  UiKitRenderTest() { options.screen.screenshot = dir / "screen-and-popup.png"; }
  ~UiKitRenderTest() override { KeepPictures({"screen-and-popup.png"}); }
};

TEST_F(UiKitRenderTest, AScreenWithAPopupOverItShowsTheDefaultThemesLook) {
  ASSERT_FALSE(dir.empty());
  {
    AppRun run(options);
    RegisterDemoViews(run.engine().resources());
    // The launch splash covers everything until the game's first menu has shown.
    for (int i = 0; i < 600 && !run.contexts().app().isGameReady(); ++i) Frames(run, 1);
    // The wait is capped at 600 frames, so a game that never gets ready fails here and does not
    // hang the test.
    ASSERT_TRUE(run.contexts().app().isGameReady());
    Frames(run, 2);
    ASSERT_TRUE(run.contexts().game().isAppCanvas()) << "the app canvas exists";
    ViewGameContextExtension::CreateAppScreen(run.contexts().game(), "DemoScreen", false);
    // Forty frames are about 0.67 s at 60 a second; the popup is asked for only once the screen
    // has had that time to appear.
    Frames(run, 40);
    ViewGameContextExtension::CreateAppPopup(run.contexts().game(), "DemoPopup", false);
    Frames(run, 40);
  }
  render::Image image;
  ASSERT_TRUE(render::readPng(options.screen.screenshot.value(), image));
  ASSERT_EQ(image.width, 1080);
  // Four bytes a pixel, of which the first three are returned: (140, 960) in a 1080 wide picture
  // starts at byte (960 * 1080 + 140) * 4 = 4147760.
  auto pixel = [&image](int x, int yFromTop) {
    const std::size_t row = static_cast<std::size_t>(yFromTop);  // rows from the top
    const std::uint8_t* p =
        &image.pixels[(row * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // The popup's panel (white) over the screen; around it the screen's cream background is
  // dimmed by the popup background.
  const auto panel = pixel(140, 960);  // inside the panel, clear of its texts
  EXPECT_GT(panel[0], 240) << "panel";
  const auto dimmed = pixel(540, 60);
  // 0xF4 - 60 is 184, so together with the next check red must lie from 41 to 183.
  EXPECT_LT(dimmed[0], 0xF4 - 60) << "dimmed backdrop";
  EXPECT_GT(dimmed[0], 40) << "the screen still shows through";
}

// The overlay an advert or a running request puts up: it darkens everything, spins, offers a
// cancel button after 7 s, and the button takes the overlay away.
TEST_F(UiKitRenderTest, TheLoadingOverlayCoversTheScreenAndItsCancelButtonTakesItAway) {
  ASSERT_FALSE(dir.empty());
  options.screen.screenshot = dir / "after.png";
  std::vector<std::string> errors;
  {
    // Declared before the run and so destroyed after it, which lets it hear messages from start-up
    // and shutdown too.
    const test_support::ScopedLogListener listener([&errors](engine::LogLevel level, std::string_view m) {
      if (level >= engine::LogLevel::Warning) errors.emplace_back(m);
    });
    AppRun run(options);
    for (int i = 0; i < 600 && !run.contexts().app().isGameReady(); ++i) Frames(run, 1);
    Frames(run, 2);
    AppContext& app = run.contexts().app();
    app.isAsyncLoading(true);
    // The flag set above has to come first: it gives asyncLoadingEntity() an entity to return, and
    // this line dereferences it.
    app.asyncLoadingEntity()->isCancelable(true);
    Frames(run, 2);
    auto* overlay = run.engine().scene().findComponent<AsyncLoadingView>();
    ASSERT_NE(overlay, nullptr) << "the overlay's template is built";
    ASSERT_NE(overlay->CloseButton, nullptr);
    EXPECT_FALSE(overlay->CloseButton->sceneObject().activeInHierarchy()) << "no cancel button at first";
    const math::Vec3 turned = overlay->Outer->sceneObject().localEulerAngles();
    // 550 frames are about 9.2 s, well past the 7 s (420 frames) after which the button appears.
    Frames(run, 60 * 9 + 10);  // not whole turns of the arc
    EXPECT_TRUE(overlay->CloseButton->sceneObject().activeInHierarchy()) << "the cancel button after 7 s";
    EXPECT_NE(overlay->Outer->sceneObject().localEulerAngles().z, turned.z) << "the arc turns";
    // Taken while the overlay is still up; the run's own screenshot has a different name, so it
    // cannot overwrite this one.
    run.WriteScreenshot(dir / "loading-overlay.png");
    overlay->CloseButton->onClick().invoke("click");
    // The click takes the overlay away within these frames, so `overlay` is not used again and the
    // scene is searched afresh.
    Frames(run, 2);
    EXPECT_FALSE(app.isAsyncLoading());
    EXPECT_EQ(run.engine().scene().findComponent<AsyncLoadingView>(), nullptr) << "the overlay went";
  }
  // Other warnings are tolerated; only those that mention AsyncLoading fail the test.
  for (const std::string& e : errors) EXPECT_EQ(e.find("AsyncLoading"), std::string::npos) << e;
  // Copied before the picture is checked, as a failing ASSERT would leave the test early. The
  // fixture's destructor names only the other picture.
  KeepPictures({"loading-overlay.png"});
  render::Image image;
  ASSERT_TRUE(render::readPng(dir / "loading-overlay.png", image));
  auto pixel = [&image](int x, int yFromTop) {
    const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(yFromTop) * static_cast<std::size_t>(image.width) +
                                           static_cast<std::size_t>(x)) *
                                          4];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  const auto corner = pixel(40, 300);
  // The channels are summed, so a limit of 270 means an average below 90; the cancel button
  // further down needs an average above 200.
  EXPECT_LT(corner[0] + corner[1] + corner[2], 3 * 90) << "the backdrop darkens the screen";
  const auto middle = pixel(540, 960);
  EXPECT_LT(middle[0] + middle[1] + middle[2], 3 * 90) << "the middle of the track is open";
  const auto cancel = pixel(485, 1260);  // beside the cross
  EXPECT_GT(cancel[0] + cancel[1] + cancel[2], 3 * 200) << "the light cancel button below the spinner";
}

}  // namespace
