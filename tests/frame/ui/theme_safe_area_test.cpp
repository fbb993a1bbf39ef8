// Themes (loading, choosing, remembering, style lookups) and the safe-area arithmetic.
#include "entity/app/generated/App.h"
#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/config/app_config_asset.h"
#include "frame/ui/safe_area.h"
#include "frame/ui/safe_area_camera.h"
#include "frame/ui/theme_config.h"
#include "frame/ui/theme_systems.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings_store.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

namespace {

// Members are destroyed in reverse order, so the contexts go before the store and the engine they
// were used with.
class ThemeTest : public ::testing::Test {
 protected:
  // Runs the two theme rows as the main list does: both initialise steps, then one frame.
  std::string Start() {
    // The themes have to be loaded before the user-data system chooses one: with no theme entities
    // its Initialize throws. Both systems are local, and the chosen theme outlives them in the
    // config context.
    InitThemesSystem themes(contexts_);
    ThemeUserDataSystem userData(contexts_, &store_);
    themes.Initialize();
    userData.Initialize();
    userData.Execute();
    return contexts_.config().theme()->Id();
  }

  engine::Engine engine_;  // reads the shipped "Themes Config"
  engine::MemorySettingsStore store_;
  Contexts contexts_;
};

// An id that matches no shipped theme falls back to "Default", and the fallback also replaces the
// stored value, so the unknown id is gone by the next start.
TEST_F(ThemeTest, TheStoredThemeOrDefaultBecomesActiveAndIsStored) {
  struct Case {
    const char* stored;  // null: nothing stored
    const char* active;
  };
  for (const Case& c :
       {Case{nullptr, "Default"}, Case{"Dark", "Dark"}, Case{"Retired", "Default"}, Case{"../../etc", "Default"}}) {
    // The cases share one fixture. Without this reset the themes of the previous case would still
    // be there, making every id a duplicate, and its stored choice would carry over.
    contexts_.app().DestroyAllEntities();
    contexts_.config().DestroyAllEntities();
    store_.deleteAll();
    // A null leaves the key absent, which is a different case from storing an empty string.
    if (c.stored) store_.setString(ThemeUserDataSystem::Key, c.stored);
    EXPECT_EQ(Start(), c.active);
    EXPECT_EQ(store_.getString(ThemeUserDataSystem::Key), c.active);
  }
}

TEST_F(ThemeTest, EveryShippedThemeIsCompleteAndDistinct) {
  Start();
  AppEntity* light = ContextsExtensions::GetEntityWithTheme(contexts_.app(), "Default");
  AppEntity* dark = ContextsExtensions::GetEntityWithTheme(contexts_.app(), "Dark");
  ASSERT_TRUE(light && dark);
  for (AppEntity* e : {light, dark}) {
    const IThemeConfig& t = *e->theme().Value;
    EXPECT_TRUE(t.PopupSprite() && t.ScrollbarSprite() && t.SwitchKnobSprite() && t.Button().Sprite);
    EXPECT_TRUE(t.Copy().Font && t.WorldText().Material);
    EXPECT_GT(t.PopupAnimationDuration(), 0.f);
    EXPECT_EQ(t.PopupAnimationEase(), tween::Ease::OutBack);
  }
  EXPECT_NE(light->theme().Value->CameraBackgroundColor(), dark->theme().Value->CameraBackgroundColor());
}

// A disabled button (the consent popup's start until the age is confirmed) still shows what it
// will do: a light caption keeps a contrast of at least 2.5 : 1 on the disabled colour, as on
// the app's enabled buttons. The light theme's pale grey once gave its white captions 1.7 : 1.
TEST_F(ThemeTest, ALightCaptionStaysReadableOnADisabledButton) {
  Start();
  // This is the WCAG contrast formula: each sRGB channel is made linear, the channels are weighted
  // into a luminance from 0 to 1, and the ratio is taken with 0.05 added to both sides. White
  // against a luminance of 0.37 gives 1.05 / 0.42 = 2.5, so a disabled colour under a white
  // caption may be no lighter than that.
  const auto luminance = [](const math::Color& c) {
    const auto linear = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
  };
  const auto contrast = [&](const math::Color& a, const math::Color& b) {
    const float la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
  };
  int checked = 0;
  for (const char* id : {"Default", "Dark"}) {
    AppEntity* entity = ContextsExtensions::GetEntityWithTheme(contexts_.app(), id);
    ASSERT_NE(entity, nullptr) << id;
    const IThemeConfig& theme = *entity->theme().Value;
    // The loop walks the enum by number up to Reward, so a style added after Reward would not be
    // checked until this bound moves.
    for (int style = 0; style <= static_cast<int>(UiButtonStyle::Reward); ++style) {
      const UiButtonStyleContent& button = ButtonStyleOf(theme, static_cast<UiButtonStyle>(style));
      const math::Color caption = LabelStyleOf(theme, button.LabelStyle).Color;
      // Dark captions are outside this rule. The count of checked pairs below keeps the test from
      // passing because everything was skipped here.
      if (luminance(caption) < 0.5f) continue;
      ++checked;
      EXPECT_GE(contrast(caption, button.DisabledColor), 2.5f) << id << " button style " << style;
    }
  }
  EXPECT_GE(checked, 5) << "the white-captioned buttons of both themes";
}

TEST_F(ThemeTest, ADuplicateIdIsRefusedAndAThemeWithoutDefaultFailsTheStart) {
  Start();
  // Loading a second time into the same contexts must leave the two existing theme entities as the
  // only ones, which the group count confirms.
  EXPECT_NO_THROW(InitThemesSystem(contexts_).Initialize());  // every id again: refused, logged
  EXPECT_EQ(contexts_.app().GetGroup(AppMatcher::Theme()).count(), 2u);

  // Fresh contexts hold no themes at all, so there is no default to fall back to and the start has
  // to fail loudly.
  Contexts empty;
  EXPECT_THROW(ThemeUserDataSystem(empty, &store_).Initialize(), std::runtime_error);
}

// Addresses are compared, not contents, so two records with equal values cannot hide a wrong
// choice. Both ends of the range matter: -1 must fall back to the first record just as a number
// past the end does.
TEST_F(ThemeTest, StyleValuesOutsideTheirListsSelectTheFirstRecord) {
  Start();
  const IThemeConfig& t = *contexts_.config().theme();
  EXPECT_EQ(&ButtonStyleOf(t, static_cast<UiButtonStyle>(9)), &t.Button());
  EXPECT_EQ(&ButtonStyleOf(t, UiButtonStyle::Reward), &t.RewardButton());
  EXPECT_EQ(&LabelStyleOf(t, static_cast<UiLabelStyle>(20)), &t.Copy());
  EXPECT_EQ(&LabelStyleOf(t, UiLabelStyle::InputFieldPlaceholderPopup), &t.InputFieldPlaceholderPopup());
  EXPECT_EQ(&BackgroundStyleOf(t, static_cast<UiBackgroundStyle>(-1)), &t.Background());
  EXPECT_EQ(&BackgroundStyleOf(t, UiBackgroundStyle::AsyncLoadingBackground), &t.AsyncLoadingBackground());
  EXPECT_EQ(&ImageButtonStyleOf(t, static_cast<UiImageButtonStyle>(5)), &t.UiImageButton());
}

TEST(ThemeConfigTest, AMissingPropertyOrABadValueFailsTheLoad) {
  engine::Engine engine;
  auto asset = engine.resources().load<nlohmann::json>("Themes Config");
  ASSERT_TRUE(asset);
  nlohmann::json theme = (*asset)["themes"][0];
  // The untouched theme is parsed first, so the failures below can only come from the one change
  // each of them makes.
  EXPECT_NO_THROW(theme.get<ThemeConfigTemplate>());
  for (const char* key : {"popupAnimationEase", "switchKnobColor", "button", "id"}) {
    // A new copy for each key keeps the removals from adding up; otherwise every later key would
    // fail because of the first.
    nlohmann::json broken = theme;
    broken.erase(key);
    EXPECT_THROW(broken.get<ThemeConfigTemplate>(), std::exception) << key;
  }
  nlohmann::json badColour = theme;
  // Five hex digits are not a complete colour.
  badColour["popupColor"] = "#12345";
  EXPECT_THROW(badColour.get<ThemeConfigTemplate>(), std::exception);
}

// --- safe area ---------------------------------------------------------------------------

TEST(SafeAreaMathTest, TheWorkedExample) {
  // The rectangle is x, y, width, height with y counted from the bottom edge: the bottom inset is
  // 40 and the top one is 2400 - (40 + 2280) = 80.
  const SafeAreaInsets insets = SafeAreaMath::Measure({0.f, 40.f, 1080.f, 2280.f}, 2400);
  EXPECT_EQ(insets.Top, 80);
  EXPECT_EQ(insets.Bottom, 40);
  const SafeAreaFactors f = SafeAreaMath::Derive(insets, 1080, 2400, {1080.f, 1920.f});
  EXPECT_EQ(f.BorderScreenSize, math::Vec2(0.f, 120.f));
  // The order of operations matters. 2520 / 2400 is rounded to a float just below 1.05, so the
  // product lands just under 2016, which the check below pins down. Multiplying first would give
  // exactly 2016 and no longer reproduce the value.
  const float required = 1920.f * (2520.f / 2400.f);
  EXPECT_EQ(f.RequiredCanvasSize, math::Vec2(1080.f, required));
  EXPECT_LT(f.RequiredCanvasSize.y, 2016.f);
  // The expanding canvas keeps the width on this tall screen: one canvas unit per pixel.
  EXPECT_EQ(f.BorderCanvasSize, math::Vec2(0.f, 120.f));
  struct Case {
    int height, expected;
  };
  for (const Case c : {Case{80, 80}, Case{40, 40}, Case{150, 150}, Case{20, 20}, Case{120, 120}})
    EXPECT_EQ(SafeAreaMath::PhysicalHeight(f, static_cast<float>(c.height)), c.expected) << c.height;

  // At 1080 wide, a 9:16 view is 1080 / 0.5625 = 1920 px high, so the size grows to 2400 / 1920 *
  // 8 = 10. The orthographic size is half the visible height, so one pixel is 2 * 10 / 2400 units;
  // the safe centre lies (80 - 40) / 2 = 20 px below the screen centre, which makes the offset 10
  // / 2400 * 40.
  const SafeAreaMath::CameraFit fit = SafeAreaMath::FitCamera(80, 40, 0, 0, 1080, 2400, 8.f);
  EXPECT_FLOAT_EQ(fit.OrthographicSize, 10.f);
  EXPECT_FLOAT_EQ(fit.OffsetY, 10.f / 2400.f * 40.f);
}

// The strips sized from the insets, drawn by the app's expanding canvas with the required
// reference, cover each inset and overshoot it by less than one canvas unit, on every shape.
TEST(SafeAreaMathTest, TheStripsCoverTheInsetsOnEveryScreenShape) {
  struct Case {
    int width, height, top, bottom;
  };
  const Case cases[] = {
      {1080, 2400, 120, 60}, {1080, 2400, 80, 40}, {1170, 2532, 141, 102}, {540, 960, 60, 30},    {1080, 1920, 100, 50},
      {720, 1280, 0, 48},    {1280, 720, 40, 20},  {2048, 1536, 40, 40},   {1440, 3200, 300, 90}, {720, 1600, 57, 0},
  };
  const math::Vec2 reference{1080.f, 1920.f};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " insets " << c.top << "/" << c.bottom);
    const SafeAreaFactors f = SafeAreaMath::Derive({c.top, c.bottom, 0, 0}, c.width, c.height, reference);
    ui::CanvasScaler scaler;
    scaler.setScreenMatchMode(ui::CanvasScaler::ScreenMatchMode::Expand);
    scaler.setReferenceResolution(f.RequiredCanvasSize);
    // Expand uses the smaller of the width and height ratios. For 540x960 with insets 60 and 30,
    // the required height is 1920 * 1050 / 960 = 2100 units and the scale is 960 / 2100 = 0.457.
    // The 60 px inset then needs 131.25 units, so a whole strip of 132 units is 60.3 px high.
    const float pixelsPerUnit = scaler.scaleFactorFor({static_cast<float>(c.width), static_cast<float>(c.height)});
    for (const int inset : {c.top, c.bottom}) {
      const float strip =
          static_cast<float>(SafeAreaMath::PhysicalHeight(f, static_cast<float>(inset))) * pixelsPerUnit;
      // The small tolerance absorbs float rounding when a strip matches its inset exactly.
      EXPECT_GE(strip, static_cast<float>(inset) - 1e-3f) << "inset " << inset;
      EXPECT_LT(strip, static_cast<float>(inset) + pixelsPerUnit) << "inset " << inset;
    }
  }
}

TEST(SafeAreaMathTest, TheTopCapAndAScreenWithoutInsets) {
  EXPECT_EQ(SafeAreaMath::Measure({0.f, 0.f, 1080.f, 2099.f}, 2400).Top, 0);    // 301 px: dropped
  EXPECT_EQ(SafeAreaMath::Measure({0.f, 0.f, 1080.f, 2100.f}, 2400).Top, 300);  // 300 px: kept
  const SafeAreaFactors none = SafeAreaMath::Derive({}, 1080, 1920, {1080.f, 1920.f});
  EXPECT_EQ(none.BorderScreenSize, math::Vec2(0.f, 0.f));
  EXPECT_EQ(none.BorderCanvasSize, math::Vec2(0.f, 0.f));
  EXPECT_EQ(none.RequiredCanvasSize, math::Vec2(1080.f, 1920.f));
  EXPECT_EQ(SafeAreaMath::PhysicalHeight(none, 150.f), 150);
  // 1200 / 1920 is 0.625, above 0.5625, so the starting size already shows the full width and
  // stays at 5. The narrow screen below needs 2400 / 1920 * 5 = 6.25.
  const auto wide = SafeAreaMath::FitCamera(0, 0, 0, 0, 1200, 1920, 5.f);  // wider than 9:16
  EXPECT_FLOAT_EQ(wide.OrthographicSize, 5.f);
  EXPECT_FLOAT_EQ(wide.OffsetY, 0.f);
  const auto narrow = SafeAreaMath::FitCamera(0, 0, 0, 0, 1080, 2400, 5.f);
  EXPECT_FLOAT_EQ(narrow.OrthographicSize, 2400.f / (1080.f / 0.5625f) * 5.f);
}

TEST(SafeAreaSystemTest, MeasuresTheEngineScreenWithTheConfiguredReference) {
  engine::Engine engine;
  engine.screen().setSize(1080, 2400);
  engine.screen().setSafeArea({0.f, 40.f, 1080.f, 2280.f});
  // SafeAreaUtil takes no contexts as an argument and SafeAreaCanvas is given none, so the test
  // works on a fresh shared instance. It is put in place before the reference is taken and removed
  // again at the end, so no state leaks into other tests.
  Contexts::sharedInstance(std::make_unique<Contexts>());
  Contexts& contexts = Contexts::sharedInstance();
  contexts.config().SetAppConfig(
      std::make_shared<AppConfigAsset>(nlohmann::json{{"referenceResolution", {1080, 1920}}}.get<AppConfigAsset>()));
  SafeAreaSystem system(contexts);
  system.Initialize();
  system.Execute();
  EXPECT_EQ(contexts.app().safeArea().Top, 80);
  EXPECT_EQ(contexts.app().safeArea().Bottom, 40);
  EXPECT_EQ(contexts.app().safeAreaFactor().BorderScreenSize, math::Vec2(0.f, 120.f));
  EXPECT_EQ(SafeAreaUtil::CalculatePhysicalHeight(150), 150);

  // A canvas with spacers takes the values when it starts.
  auto& root = engine.scene().create("Canvas");
  auto& scaler = root.addComponent<ui::CanvasScaler>();
  auto& top = engine.scene().create("Top", &root).addComponent<ui::LayoutElement>();
  auto& bottom = engine.scene().create("Bottom", &root).addComponent<ui::LayoutElement>();
  auto& canvas = root.addComponent<SafeAreaCanvas>();
  // The spacers have to be assigned before the frame, because the canvas fills them in when it
  // starts there.
  canvas.Top = &top;
  canvas.Bottom = &bottom;
  engine.frame();
  EXPECT_EQ(scaler.referenceResolution(), contexts.app().safeAreaFactor().RequiredCanvasSize);
  EXPECT_EQ(top.preferredHeight, 80.f);
  EXPECT_EQ(bottom.preferredHeight, 40.f);
  // This is the inverse of the measurement: 2400 - 80 - 40 = 2280 px of height, starting 40 px
  // above the bottom edge.
  EXPECT_EQ(canvas.CalculateSafeAreaRect(80, 40, 0, 0), (math::Rect{0.f, 40.f, 1080.f, 2280.f}));
  // The canvas must be gone before the shared contexts are dropped. The zero listener count after
  // the frame shows that it has withdrawn its listener.
  engine.scene().destroy(&root);
  engine.frame();
  EXPECT_EQ(contexts.app().GetGroup(AppMatcher::AnySafeAreaListener()).count(), 0);
  Contexts::sharedInstance(nullptr);
}

TEST(SafeAreaCameraTest, FitsAnOrthographicCameraToTheSafeRectangleAtStart) {
  struct Case {
    const char* what;
    int width, height;
    math::Rect safeArea;
    float size, raised;  // expected orthographic size and rise from an initial size of 8
  };
  // The expected rise is size / screen height * (top inset - bottom inset). In the last row the
  // top inset would be 2400 - 2040 = 360 px and is dropped to 0, so only the bottom 40 px count
  // and the camera moves down.
  const Case cases[] = {
      {"worked example", 1080, 2400, {0.f, 40.f, 1080.f, 2280.f}, 10.f, 10.f / 2400.f * 40.f},
      {"wider than 9:16, no insets", 1200, 1920, {0.f, 0.f, 1200.f, 1920.f}, 8.f, 0.f},
      {"narrower, no insets", 1080, 2400, {0.f, 0.f, 1080.f, 2400.f}, 2400.f / (1080.f / 0.5625f) * 8.f, 0.f},
      {"top inset above 300 px dropped", 1080, 2400, {0.f, 40.f, 1080.f, 2000.f}, 10.f, 10.f / 2400.f * -40.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Engine engine;
    engine.screen().setSize(c.width, c.height);
    engine.screen().setSafeArea(c.safeArea);
    Contexts::sharedInstance(std::make_unique<Contexts>());
    Contexts& contexts = Contexts::sharedInstance();
    SafeAreaSystem system(contexts);
    AppEventSystems events(contexts.app());
    system.Initialize();

    auto& object = engine.scene().create("Camera");
    // The non-zero start height shows that the rise is added to the camera's own position; x and z
    // must come through unchanged.
    object.setPosition({0.f, 1.f, -10.f});
    auto& camera = object.addComponent<engine::Camera>();
    camera.setOrthographic(true);
    // The start size is set before the first frame, since the fit scales whatever size the camera
    // has when the component starts.
    camera.setOrthographicSize(8.f);
    object.addComponent<SafeAreaCamera>();
    engine.frame();
    EXPECT_FLOAT_EQ(camera.orthographicSize(), c.size);
    EXPECT_FLOAT_EQ(object.position().y, 1.f + c.raised);
    EXPECT_FLOAT_EQ(object.position().x, 0.f);
    EXPECT_FLOAT_EQ(object.position().z, -10.f);

    // The first frame's AnySafeArea event applies the same values again, from the start values.
    system.Execute();
    events.Execute();
    EXPECT_FLOAT_EQ(camera.orthographicSize(), c.size);
    EXPECT_FLOAT_EQ(object.position().y, 1.f + c.raised);
    engine.scene().destroy(&object);
    engine.frame();
    Contexts::sharedInstance(nullptr);
  }
}

}  // namespace
