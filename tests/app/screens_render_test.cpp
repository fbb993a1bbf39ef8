// The settings screen as a player opens it: the app's own wiring, a tap on the main menu's
// settings button through the UI's events, and the picture the renderer draws, in English and
// German. The PNGs are copied to TWINSPOT_KEEP_PICTURES when that names a folder. And the main
// menu on every screen shape: each of its buttons on screen, inside the safe area, clear of the
// banner and the top of the UI where it lies. And the first level on every window shape,
// landscape too: the box fills the room between the HUD and the banner, and a tap lands on the
// block it aims at. And the back key in play: it pauses as the pause button does, and leaves
// the screens shown over the level their own back key.
#include "app/modal_buttons.h"
#include "app/screens/main_menu_view.h"
#include "app/screens/settings_screen_view.h"
#include "app/wiring.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/ui/ui_buttons.h"
#include "frame/ui/ui_labels.h"
#include "game/puzzle/views/box_view.h"
#include "meta/skins/skin_screen_view.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/settings_store.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/sdk/ads_sandbox.h"
#include "platform/sdk/sandboxes.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/label.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "support/app_run_fixture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

struct LanguageCase {
  const char* locale;
  const char* picture;
  const char* title;
  const char* sound;
};

class SettingsPictureTest : public ::testing::TestWithParam<LanguageCase> {
 protected:
  SettingsPictureTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "twinspot-settings-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) dir = pattern;
    if (const char* old = std::getenv("LC_ALL")) oldLocale = old;
    setenv("LC_ALL", GetParam().locale, 1);
    options.dataDir = dir / "data";
    options.clock = clock;
    options.regionLookupUrl = "http://127.0.0.1:9/";  // a closed local port: no network
    options.screen.screenshot = dir / GetParam().picture;
    // A user who confirmed the consent popup before (German devices are in the GDPR region):
    // the start goes straight to the menu.
    std::error_code ec;
    std::filesystem::create_directories(options.dataDir, ec);
    engine::SqliteSettingsStore seed(options.dataDir / "settings.sqlite3");
    seed.setInt("Velmar.Gdpr.Consent.Age", 1);
  }
  ~SettingsPictureTest() override {
    if (oldLocale) {
      setenv("LC_ALL", oldLocale->c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
    tween::resetDefaultManager();
    std::error_code ec;
    if (const char* keep = std::getenv("TWINSPOT_KEEP_PICTURES"))
      std::filesystem::copy_file(dir / GetParam().picture, std::filesystem::path(keep) / GetParam().picture,
                                 std::filesystem::copy_options::overwrite_existing, ec);
    std::filesystem::remove_all(dir, ec);
  }
  void Frames(AppRun& run, int count) {
    for (int i = 0; i < count; ++i) {
      clock->advance(1.0 / 60);
      run.engine().frame();
    }
  }
  // Taps the centre of a UI object once it is the top of the UI there.
  void Tap(AppRun& run, engine::SceneObject& object) {
    const math::Vec2 at = ui::rectOf(object)->screenRect().center();
    auto* events = ui::EventSystem::find(run.engine().scene());
    ASSERT_NE(events, nullptr);
    for (int i = 0; i < 30 && (!events->raycast(at) || events->raycast(at)->object != &object); ++i) Frames(run, 1);
    ASSERT_TRUE(events->raycast(at).has_value());
    ASSERT_EQ(events->raycast(at)->object, &object) << "something covers " << object.name();
    run.engine().input().feedClick(at);
    Frames(run, 1);
  }

  std::filesystem::path dir;
  std::optional<std::string> oldLocale;
  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  AppOptions options;
};

TEST_P(SettingsPictureTest, TheMenusSettingsButtonOpensTheSettingsInTheDevicesLanguage) {
  ASSERT_FALSE(dir.empty());
  {
    AppRun run(options);
    GameContext& game = run.contexts().game();
    for (int i = 0; i < 600 && !run.contexts().app().isGameReady(); ++i) Frames(run, 1);
    ASSERT_TRUE(run.contexts().app().isGameReady());
    MainMenuView* menu = nullptr;
    for (GameEntity* e : game.GetGroup(GameMatcher::ModalCategory()).GetEntities())
      if (e->hasView()) menu = dynamic_cast<MainMenuView*>(e->view().Value.get());
    ASSERT_NE(menu, nullptr);
    Tap(run, menu->SettingsButton->sceneObject());
    Frames(run, 90);  // the screen and its rows slide in
    SettingsScreenView* settings = nullptr;
    for (GameEntity* e : game.GetGroup(GameMatcher::ModalCategory()).GetEntities())
      if (e->hasView() && !e->isDestroyed())
        if (auto* view = dynamic_cast<SettingsScreenView*>(e->view().Value.get())) settings = view;
    ASSERT_NE(settings, nullptr) << "the settings screen is open";
    ASSERT_NE(settings->SoundButton->Label, nullptr);
    EXPECT_EQ(settings->SoundButton->Label->Text(), GetParam().sound);
    EXPECT_TRUE(settings->SoundSwitch->IsToggled()) << "sound is on in a fresh install";
    EXPECT_FLOAT_EQ(ui::rectOf(settings->SoundButton->sceneObject())->anchorMin().x, 0.5f) << "the rows are in";
    const auto* title = settings->sceneObject()->findChild("Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getComponent<ui::Label>()->text(), GetParam().title);
    // A row without a switch gives its caption the row's width: "Datenschutzeinstellungen"
    // once shrank to leave room for a switch that row does not have.
    for (UiButton* row : {settings->RateButton, settings->GdprButton}) {
      ASSERT_TRUE(row != nullptr && row->Label != nullptr && row->Label->Label != nullptr);
      const ui::Label& caption = *row->Label->Label;
      EXPECT_GE(caption.layout().fontSize, caption.fontSizeMax() - 0.05f)
          << caption.text() << " shrinks in its row of " << ui::rectOf(row->sceneObject())->rect().width;
    }
  }
  render::Image image;
  ASSERT_TRUE(render::readPng(options.screen.screenshot.value(), image));
  ASSERT_EQ(image.width, 1080);
  auto pixel = [&image](int x, int yFromTop) {
    const std::uint8_t* p =
        &image.pixels[(static_cast<std::size_t>(yFromTop) * 1080u + static_cast<std::size_t>(x)) * 4];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // The cream backdrop at the edge, a white row in the middle of the screen.
  const auto edge = pixel(20, 960);
  EXPECT_GT(edge[0], 230);
  EXPECT_LT(edge[2], edge[0]) << "cream, not white";
  const auto row = pixel(650, 1920 / 2 - 360);  // between the label and the switch
  EXPECT_GT(row[0], 245);
  EXPECT_GT(row[2], 245) << "the sound row is white";
}

INSTANTIATE_TEST_SUITE_P(Languages, SettingsPictureTest,
                         ::testing::Values(LanguageCase{"en_US.UTF-8", "settings-en.png", "Settings", "Sound"},
                                           LanguageCase{"de_DE.UTF-8", "settings-de.png", "Einstellungen", "Ton"}),
                         [](const ::testing::TestParamInfo<LanguageCase>& c) {
                           return std::string(c.param.locale, 2);  // "en", "de"
                         });

struct ScreenShape {
  int width, height, safeTop, safeBottom;
};
void PrintTo(const ScreenShape& s, std::ostream* os) {
  *os << s.width << " x " << s.height << ", insets " << s.safeTop << "," << s.safeBottom;
}
std::string ShapeName(const ::testing::TestParamInfo<ScreenShape>& c) {
  return fmt::format("w{}h{}t{}b{}", c.param.width, c.param.height, c.param.safeTop, c.param.safeBottom);
}

// The app on the screen shape of the case, with no network.
class ShapedRunTest : public test_support::AppRunFixture, public ::testing::WithParamInterface<ScreenShape> {
 protected:
  ShapedRunTest() {
    options.regionLookupUrl = "http://127.0.0.1:9/";  // a closed local port: no network
    options.screen.width = GetParam().width;
    options.screen.height = GetParam().height;
    options.screen.safeTop = GetParam().safeTop;
    options.screen.safeBottom = GetParam().safeBottom;
  }
};

class MenuLayoutTest : public ShapedRunTest {};

// The layouts are authored for 1080 x 1920: a wider screen (a tablet) once pushed the icon row
// off the bottom, under the banner, where no tap reached it.
TEST_P(MenuLayoutTest, EveryMenuButtonIsOnScreenClearOfTheBannerAndTakesItsTaps) {
  ASSERT_FALSE(dir.empty());
  const ScreenShape shape = GetParam();
  AppRun run(options);
  GameContext& game = run.contexts().game();
  for (int i = 0; i < 600 && !run.contexts().app().isGameReady(); ++i) Frames(run, 1);
  ASSERT_TRUE(run.contexts().app().isGameReady());
  Frames(run, 60);  // the menu's entrance is over
  MainMenuView* menu = nullptr;
  for (GameEntity* e : game.GetGroup(GameMatcher::ModalCategory()).GetEntities())
    if (e->hasView()) menu = dynamic_cast<MainMenuView*>(e->view().Value.get());
  ASSERT_NE(menu, nullptr);
  auto* skin = run.engine().scene().findComponent<SkinButton>();
  ASSERT_NE(skin, nullptr);
  ASSERT_NE(skin->_button, nullptr);
  const std::vector<std::pair<const char*, engine::SceneObject*>> buttons = {
      {"play", &menu->PlayButton->sceneObject()},
      {"settings", &menu->SettingsButton->sceneObject()},
      {"rate", &menu->RateButton->sceneObject()},
      {"instagram", &menu->InstagramButton->sceneObject()},
      {"skin", &skin->_button->sceneObject()}};
  // Screen pixels, origin at the bottom left: the banner covers the foot of the screen.
  // The banner stands on the bottom inset.
  const float floor = static_cast<float>(shape.safeBottom) +
                      sdk::BannerState::HeightFraction(shape.width, shape.height) * static_cast<float>(shape.height);
  const float ceiling = static_cast<float>(shape.height - shape.safeTop);
  auto* events = ui::EventSystem::find(run.engine().scene());
  ASSERT_NE(events, nullptr);
  for (const auto& [name, object] : buttons) {
    const math::Rect r = ui::rectOf(*object)->screenRect();
    const std::string where = fmt::format("{} at ({:.0f}, {:.0f}) {:.0f} x {:.0f} on {} x {}", name, r.xMin(), r.yMin(),
                                          r.width, r.height, shape.width, shape.height);
    EXPECT_GE(r.xMin(), 0.f) << where;
    EXPECT_LE(r.xMax(), static_cast<float>(shape.width)) << where;
    EXPECT_GE(r.yMin(), floor) << where << ": under the banner or the bottom inset";
    EXPECT_LE(r.yMax(), ceiling) << where << ": under the top inset";
    const auto hit = events->raycast(r.center());
    ASSERT_TRUE(hit.has_value()) << where;
    EXPECT_EQ(hit->object, object) << where << ": something covers it";
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, MenuLayoutTest,
                         ::testing::Values(ScreenShape{1080, 1920, 0, 0}, ScreenShape{540, 960, 0, 0},
                                           ScreenShape{720, 1280, 0, 0}, ScreenShape{1080, 2400, 120, 60},
                                           ScreenShape{1536, 2048, 0, 0}, ScreenShape{2048, 1536, 0, 0}),
                         ShapeName);

class BannerSlotTest : public ShapedRunTest {
 protected:
  BannerSlotTest() { options.offline = true; }
};

// The skin screen keeps a slot at its foot for the banner advert. The advert once stood
// 7 % of the screen tall whatever the slot's size: a strip of the page showed between the
// two on some screens, and on tall ones the advert covered the foot of the bottom bar.
TEST_P(BannerSlotTest, TheSkinScreensBannerSlotMeetsTheBannerAdvert) {
  const ScreenShape shape = GetParam();
  AppRun run(options);
  for (int i = 0; i < 600 && !run.contexts().app().isGameReady(); ++i) Frames(run, 1);
  ASSERT_TRUE(run.contexts().app().isGameReady());
  Frames(run, 60);
  auto* skinButton = run.engine().scene().findComponent<SkinButton>();
  ASSERT_TRUE(skinButton && skinButton->_button);
  skinButton->_button->onClick().invoke("click");
  Frames(run, 60);
  auto* screen = run.engine().scene().findComponent<SkinScreenView>();
  ASSERT_NE(screen, nullptr);
  for (ui::Canvas* canvas : ui::rootCanvases(run.engine().scene())) canvas->updateLayout();
  engine::SceneObject* slot = screen->sceneObject()->findChild("Column/Banner");
  ASSERT_NE(slot, nullptr);
  ASSERT_TRUE(slot->activeInHierarchy()) << "adverts are on: the slot shows";
  const sdk::BannerState banner = run.sdks().ads().banner();
  ASSERT_TRUE(banner.visible);
  ASSERT_EQ(banner.position, sdk::AdViewPosition::BottomCenter);
  const float h = static_cast<float>(shape.height);
  // Screen pixels from the bottom edge.
  const float advertTop =
      h * sdk::BannerState::ReachFraction(static_cast<float>(shape.safeBottom) / h, shape.width, shape.height);
  const math::Rect r = ui::rectOf(*slot)->screenRect();
  EXPECT_NEAR(r.yMax(), advertTop, 1.5f) << "slot " << r.yMin() << ".." << r.yMax() << ", advert up to " << advertTop
                                         << " on " << shape.width << " x " << shape.height;
}

INSTANTIATE_TEST_SUITE_P(Shapes, BannerSlotTest,
                         ::testing::Values(ScreenShape{1080, 1920, 0, 0}, ScreenShape{540, 960, 0, 0},
                                           ScreenShape{720, 1280, 0, 0}, ScreenShape{1440, 3200, 0, 0},
                                           ScreenShape{1280, 720, 0, 0}, ScreenShape{1536, 2048, 0, 0}),
                         ShapeName);

class PopupPanelTest : public ShapedRunTest {};

// Every popup's panel (its "Panel", the privacy settings', the consent's, the level ends'...)
// lies on screen between the top inset and the banner advert, which is drawn over the app:
// the privacy settings' panel once ran under the banner, its foot and corners cut off.
TEST_P(PopupPanelTest, EveryPopupsPanelStaysClearOfTheBanner) {
  const ScreenShape shape = GetParam();
  const float h = static_cast<float>(shape.height);
  AppRun run(options);
  Frames(run, 5);
  engine::Engine& engine = run.engine();
  engine::SceneObject* canvas = engine.resources().instantiate("Safe App Canvas", engine.scene());
  ASSERT_NE(canvas, nullptr);
  const float floor =
      static_cast<float>(shape.safeBottom) + sdk::BannerState::HeightFraction(shape.width, shape.height) * h;
  const float ceiling = h - static_cast<float>(shape.safeTop);
  int panels = 0;
  for (const std::string& name : engine.resources().namesOf<engine::Template>()) {
    engine::SceneObject* root = engine.resources().instantiate(name, engine.scene(), canvas);
    ASSERT_NE(root, nullptr) << name;
    if (engine::SceneObject* panel = root->findChild("Panel")) {
      // At rest, as it stands once its entrance (a scale from below 1) is over.
      for (engine::SceneObject* o = panel; o != nullptr && o != canvas; o = o->parent()) o->setLocalScale({1, 1, 1});
      ui::runLayouts(*root);
      const math::Rect r = ui::rectOf(*panel)->screenRect();
      EXPECT_GE(r.yMin(), floor - 0.5f) << name << ": its panel's foot at " << r.yMin() << " is under the banner";
      EXPECT_LE(r.yMax(), ceiling + 0.5f) << name << ": its panel's top at " << r.yMax() << " is under the top inset";
      EXPECT_GE(r.xMin(), -0.5f) << name;
      EXPECT_LE(r.xMax(), static_cast<float>(shape.width) + 0.5f) << name;
      ++panels;
    }
    root->setActive(false);
    engine.scene().destroy(root);
    Frames(run, 1);
  }
  EXPECT_GE(panels, 10) << "the popups are found by their panels";
}

INSTANTIATE_TEST_SUITE_P(Shapes, PopupPanelTest,
                         ::testing::Values(ScreenShape{1080, 1920, 0, 0}, ScreenShape{540, 960, 0, 0},
                                           ScreenShape{1280, 720, 0, 0}, ScreenShape{1536, 2048, 0, 0},
                                           ScreenShape{1080, 2400, 120, 100}),
                         ShapeName);

class BoardLayoutTest : public ShapedRunTest {
 protected:
  BoardLayoutTest() {
    options.offline = true;
    options.seed = 7;
  }

  // The lowest edge of the level HUD's graphics in the upper half of the screen (origin
  // bottom left).
  static std::optional<float> HudBottom(GameContext& game, float height) {
    std::optional<float> bottom;
    for (GameEntity* e : game.GetGroup(GameMatcher::Asset()).GetEntities()) {
      if (e->isDestroyed() || e->asset().Value.find(" GameUi") == std::string::npos || !e->hasView() ||
          !e->view().Value || !e->view().Value->sceneObject())
        continue;
      for (ui::Graphic* g : e->view().Value->sceneObject()->getComponentsInChildren<ui::Graphic>()) {
        if (!g->enabled() || g->alpha() <= 0.f || !g->rectTransform()) continue;
        const math::Rect r = g->rectTransform()->screenRect();
        if (r.width <= 0.f || r.height <= 0.f || r.center().y < height * 0.5f) continue;
        bottom = bottom ? std::min(*bottom, r.yMin()) : r.yMin();
      }
    }
    return bottom;
  }
};

// The HUD is scaled by the height on a wide screen, but the camera once measured its bands by
// the width: on a landscape window they met in the middle and the box shrank to a speck.
TEST_P(BoardLayoutTest, TheBoxFillsTheRoomBetweenHudAndBannerAndATapPicksTheBlockAimedAt) {
  ASSERT_FALSE(dir.empty());
  const ScreenShape shape = GetParam();
  const float w = static_cast<float>(shape.width), h = static_cast<float>(shape.height);
  AppRun run(options);
  GameContext& game = run.contexts().game();
  for (int i = 0; i < 600 && !run.contexts().app().isGameReady(); ++i) Frames(run, 1);
  ASSERT_TRUE(run.contexts().app().isGameReady());
  Frames(run, 60);  // the splash has lifted
  bool tapped = false;
  for (int i = 0; i < 300 && !tapped; ++i) {
    if (const auto play = modal_buttons::FindButton(run.contexts(), {"play"}); play && play->responds) {
      run.engine().input().feedClick(play->screenPoint);
      tapped = true;
    }
    Frames(run, 1);
  }
  ASSERT_TRUE(tapped) << "the main menu's play button";
  Frames(run, 240);  // the menu has gone and the box's doors are open
  ASSERT_TRUE(game.hasCamera() && game.camera().Value);
  const engine::Camera& camera = *game.camera().Value;

  const auto hud = HudBottom(game, h);
  ASSERT_TRUE(hud.has_value()) << "the HUD shows";
  const float banner =
      static_cast<float>(shape.safeBottom) + sdk::BannerState::HeightFraction(shape.width, shape.height) * h;
  BoxView* box = run.engine().scene().findComponent<BoxView>();
  ASSERT_TRUE(box && box->LeftWall && box->RightWall);
  const math::Vec3 leftFace = box->LeftWall->sceneObject().position() - math::Vec3(0.5f, 0.f, 0.f);
  const math::Vec3 rightFace = box->RightWall->sceneObject().position() + math::Vec3(0.5f, 0.f, 0.f);
  const float left = camera.WorldToScreenPoint({leftFace.x, 0.f, BoxView::kWallTopZ}).x;
  const float right = camera.WorldToScreenPoint({rightFace.x, 0.f, BoxView::kWallTopZ}).x;
  const float top = camera.WorldToScreenPoint({-0.5f, BoxView::kRimTopY, BoxView::kWallTopZ}).y;
  const float bottom = camera.WorldToScreenPoint({-0.5f, BoxView::kBoardBottomY, BoxView::kBoardBottomZ}).y;
  const std::string where = fmt::format("box x {:.0f}..{:.0f}, y {:.0f}..{:.0f}; HUD above {:.0f}, banner under {:.0f}",
                                        left, right, bottom, top, *hud, banner);
  EXPECT_GE(left, -1.f) << where;
  EXPECT_LE(right, w + 1.f) << where;
  EXPECT_LE(top, *hud + 1.f) << where << ": the box runs under the HUD";
  EXPECT_GE(bottom, banner - 1.f) << where << ": the boost buttons run under the banner";
  // As large as the screen lets it be: it fills the width or most of the height between.
  EXPECT_TRUE(right - left >= 0.95f * w || top - bottom >= 0.8f * (*hud - banner)) << where << ": the box is small";

  // A tap at a block's centre as the camera shows it picks that block.
  std::vector<GameEntity*> blocks = BoardBlocks(game);
  ASSERT_FALSE(blocks.empty());
  GameEntity* aimed = blocks.back();
  ASSERT_TRUE(aimed->hasView() && aimed->view().Value && aimed->view().Value->sceneObject());
  const math::Vec3 at = camera.WorldToScreenPoint(aimed->view().Value->sceneObject()->position());
  run.engine().input().feedClick({at.x, at.y});
  Frames(run, 5);
  EXPECT_TRUE(aimed->isPicked()) << "a tap at (" << at.x << ", " << at.y << ") missed the block there";
  EXPECT_EQ(BoardBlocks(game).size(), blocks.size() - 1) << "and no other";
}

INSTANTIATE_TEST_SUITE_P(Shapes, BoardLayoutTest,
                         ::testing::Values(ScreenShape{1080, 1920, 0, 0}, ScreenShape{1080, 2400, 120, 60},
                                           ScreenShape{1440, 3200, 0, 0}, ScreenShape{480, 800, 0, 0},
                                           ScreenShape{1536, 2048, 0, 0}, ScreenShape{800, 600, 0, 0},
                                           ScreenShape{1280, 720, 0, 0}, ScreenShape{1920, 1080, 0, 0}),
                         ShapeName);

class BackKeyTest : public test_support::AppRunFixture {
 protected:
  BackKeyTest() {
    options.regionLookupUrl = "http://127.0.0.1:9/";  // a closed local port: no network
    options.offline = true;
    options.seed = 7;
  }
  // The back key, then time for whatever it opened or closed to slide.
  void Back(AppRun& run) {
    run.engine().input().feedKeyPress(engine::kBackKey);
    Frames(run, 90);
  }
  // Taps a button of the top modal by its script name once it takes taps.
  void TapButton(AppRun& run, const char* name) {
    for (int i = 0; i < 300; ++i) {
      if (const auto found = modal_buttons::FindButton(run.contexts(), {name}); found && found->responds) {
        run.engine().input().feedClick(found->screenPoint);
        Frames(run, 90);
        return;
      }
      Frames(run, 1);
    }
    ADD_FAILURE() << "no " << name << " button takes a tap";
  }
  // The templates of the open screens and popups, sorted.
  static std::vector<std::string> OpenModals(GameContext& game) {
    std::vector<std::string> out;
    for (GameEntity* e : game.GetGroup(GameMatcher::ModalCategory()).GetEntities())
      if (!e->isDestroyed() && e->hasAsset()) out.push_back(e->asset().Value);
    std::sort(out.begin(), out.end());
    return out;
  }
};

// The HUD once registered no back action: in play the back key did nothing, where a phone's
// back button opens the pause menu.
TEST_F(BackKeyTest, InPlayItPausesAsThePauseButtonDoesAndScreensOverTheLevelKeepItForThemselves) {
  ASSERT_FALSE(dir.empty());
  AppRun run(options);
  GameContext& game = run.contexts().game();
  GameStateContext& state = run.contexts().gameState();
  for (int i = 0; i < 600 && !run.contexts().app().isGameReady(); ++i) Frames(run, 1);
  ASSERT_TRUE(run.contexts().app().isGameReady());
  const std::vector<std::string> menu = {"Twinspot MainMenu"};
  Back(run);
  EXPECT_EQ(OpenModals(game), menu) << "on the first menu it does nothing";
  EXPECT_FALSE(state.isPause());

  TapButton(run, "play");
  Frames(run, 120);
  ASSERT_TRUE(OpenModals(game).empty()) << "in play";
  Back(run);
  EXPECT_TRUE(state.isPause()) << "the back key pauses the level";
  EXPECT_EQ(OpenModals(game), menu) << "and brings the menu back";
  Back(run);
  EXPECT_EQ(OpenModals(game), menu) << "a second press opens no second menu";

  TapButton(run, "settings");
  ASSERT_EQ(OpenModals(game).size(), 2u) << "the settings over the menu";
  Back(run);
  EXPECT_EQ(OpenModals(game), menu) << "the back key closes the screen on top, not the level's entry";
  EXPECT_TRUE(state.isPause());

  TapButton(run, "play");
  EXPECT_FALSE(state.isPause()) << "play resumes";
  EXPECT_TRUE(OpenModals(game).empty());
  Back(run);
  EXPECT_TRUE(state.isPause()) << "and the back key pauses again";
  EXPECT_EQ(OpenModals(game), menu);
}

}  // namespace
