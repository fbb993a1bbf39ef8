// The cross-promotion card: its clip player, and the card on the main menu of the running
// app (first session, the fly-in, the cycle through the entries, press and click, adverts
// disabled).
#include "services/misc/xpromo_view.h"

#include "app/wiring.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/ui/ui_labels.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "support/app_run_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// --- VideoPlayer -----------------------------------------------------------------------------

class VideoPlayerTest : public ::testing::Test {
 protected:
  // The engine's scene owns the image and the player, so the raw pointers stay valid as long as
  // the fixture does. The screen is assigned before any clip, because setting a clip puts its
  // picture on that image.
  VideoPlayerTest() {
    ui::RectTransform& rect = ui::createUiObject(engine.scene(), "Clip", nullptr);
    image = &rect.sceneObject().addComponent<ui::Image>();
    player = &rect.sceneObject().addComponent<VideoPlayer>();
    player->Screen = image;
    player->OnLoopPointReached([this] { ++ends; });
  }
  // Three frames at 10 per second; every drawing is recorded.
  std::shared_ptr<VideoClip> Clip() {
    // The draw callback only notes the frame number and leaves the pixels alone, so the tests
    // count draws and do not look at pictures. It captures the fixture, so the clip must not be
    // drawn after the fixture is gone. One loop lasts 3 / 10 = 0.3 seconds.
    auto clip = std::make_shared<VideoClip>();
    clip->name = "Test/Clip";
    clip->width = clip->height = 4;
    clip->frameCount = 3;
    clip->framesPerSecond = 10.f;
    clip->draw = [this](int frame, ui::Texture&) { drawn.push_back(frame); };
    return clip;
  }

  engine::Engine engine;
  ui::Image* image = nullptr;
  VideoPlayer* player = nullptr;
  std::vector<int> drawn;
  int ends = 0;
};

TEST_F(VideoPlayerTest, PlaysEveryFrameInTurnAndReportsEachEnd) {
  player->Clip(Clip());
  ASSERT_NE(image->sprite(), nullptr) << "the clip's picture is on the screen";
  ASSERT_NE(image->sprite()->sourceTexture, nullptr);
  const ui::Texture& texture = *image->sprite()->sourceTexture;
  // Taken before the first read, so that the comparison after the steps shows that drawing raised
  // it.
  const unsigned revision = texture.revision;
  // What a renderer does before it uploads the texture.
  const auto read = [&texture] { texture.ensurePixels(); };
  // The first read draws frame 0 without Play. The 0.25 seconds that follow would reach frame 2 in
  // a running clip, but here the second read finds nothing new to draw.
  read();
  player->Advance(0.25f);
  read();
  EXPECT_EQ(drawn, (std::vector<int>{0})) << "nothing moves before Play";

  player->Play();
  // Each row gives the seconds to add and the state after them. The first four rows add up to
  // 0.05, 0.15, 0.25 and 0.35 seconds: frames 0, 1 and 2, then past the end at 0.3, which gives
  // frame 0 and one end.
  const struct {
    float seconds;
    int frame;
    int ends;
  } steps[] = {{0.05f, 0, 0}, {0.1f, 1, 0}, {0.1f, 2, 0}, {0.1f, 0, 1}, {0.15f, 1, 1}, {0.2f, 0, 2}};
  for (const auto& step : steps) {
    player->Advance(step.seconds);
    // Reading twice shows that a second read of an unchanged frame does not draw. The first row
    // stays on frame 0, already drawn before Play, so six rows add only five draws to the initial
    // one.
    read();
    read();
    EXPECT_EQ(player->Frame(), step.frame);
    EXPECT_EQ(ends, step.ends);
  }
  EXPECT_EQ(drawn, (std::vector<int>{0, 1, 2, 0, 1, 0})) << "each frame drawn once when it is read";
  EXPECT_GT(texture.revision, revision) << "the renderer sees the new pixels";

  // Unread frames cost nothing: the frames the clip passes unseen are never drawn, and the
  // next read draws only the frame it shows.
  drawn.clear();
  player->Advance(0.1f);
  player->Advance(0.1f);
  EXPECT_TRUE(drawn.empty()) << "drawn though no one read the texture";
  read();
  // Two frame changes went by unread, yet there is one draw, and it is for the frame now showing.
  EXPECT_EQ(drawn, (std::vector<int>{player->Frame()}));

  // The last row left the clip within frame 0, and 0.1 + 0.1 + 0.15 seconds have been added since.
  // That puts it between 0.35 and 0.45 seconds, past the end at 0.3 but short of the next at 0.6.
  player->Advance(0.15f);
  EXPECT_EQ(ends, 3) << "the unread run passed one more end";
  player->Stop();
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_EQ(player->Frame(), 0) << "a stop rewinds";
  // A full second is more than three loops, so a clip that was still running would raise the
  // count.
  player->Advance(1.f);
  EXPECT_EQ(ends, 3) << "a stopped clip reports no end";
}

TEST_F(VideoPlayerTest, AMissingClipShowsNothingButStillEnds) {
  player->Clip(nullptr);
  EXPECT_EQ(image->sprite(), nullptr);
  player->Play();
  // With no clip there are no frames to count, so a fixed length takes their place. The first step
  // stops half a second short of it and the second passes it by 0.1 seconds.
  player->Advance(VideoPlayer::MissingClipSeconds - 0.5f);
  EXPECT_EQ(ends, 0);
  player->Advance(0.6f);
  EXPECT_EQ(ends, 1) << "a cycle through entries goes on past a missing clip";
}

TEST(XpromoClipsTest, TheShippedClipsDrawChangingPictures) {
  engine::Engine engine;
  // Registration has to come before the loads below, which find the clips by name.
  RegisterXpromoClips(engine.resources());
  for (const char* name : {"Xpromo/Cubelore", "Xpromo/Driftway"}) {
    SCOPED_TRACE(name);
    auto clip = engine.resources().load<VideoClip>(name);
    ASSERT_NE(clip, nullptr);
    EXPECT_GE(clip->Length(), 2.f);
    auto first = ui::Texture::make("a", clip->width, clip->height);
    auto later = ui::Texture::make("b", clip->width, clip->height);
    clip->draw(0, *first);
    // The first and last frames are drawn straight into two separate textures, without a player,
    // so they can be compared pixel by pixel.
    clip->draw(clip->frameCount - 1, *later);
    int opaque = 0, changed = 0;
    for (int y = 0; y < first->height; ++y) {
      for (int x = 0; x < first->width; ++x) {
        const math::Color a = first->at(x, y);
        const math::Color b = later->at(x, y);
        // Each comparison adds 0 or 1. Alpha must be exactly 1, so a single translucent pixel
        // makes the total fall short.
        opaque += a.a == 1.f;
        // The three channel differences are summed before the comparison, so a pixel counts as
        // changed only when the sum exceeds 0.05.
        changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 0.05f;
      }
    }
    const int count = first->width * first->height;
    EXPECT_EQ(opaque, count) << "every pixel is painted";
    // More than a twentieth of the pixels must differ: for a 100 by 100 picture, more than 500.
    EXPECT_GT(changed, count / 20) << "the picture moves";
  }
}

// --- the card in the app ---------------------------------------------------------------------

class XpromoViewTest : public test_support::AppRunFixture {
 protected:
  XpromoViewTest() {
    options.offline = true;  // the click's attribution ping ends at once
    options.seed = 5;
  }
  // Gives null both when the scene has no slot and when the slot holds no card, so callers assert
  // on the result before using it.
  static XpromoView* Card(AppRun& run) {
    auto* slot = run.engine().scene().findComponent<XpromoSlot>();
    return slot != nullptr ? slot->Card : nullptr;
  }
  static math::Vec2 Position(XpromoView& view) { return ui::requireRect(view.sceneObject()).anchoredPosition(); }
  // A missing group gives -1, which lies outside the alpha range and so fails a check for 0 as
  // well as one for 1.
  static float Alpha(XpromoView& view) { return view.Group != nullptr ? view.Group->alpha() : -1.f; }
};

TEST_F(XpromoViewTest, TheFirstSessionPlacesTheCardTransparentAndLaterSessionsFlyItIn) {
  math::Vec2 rest{0.f, 0.f};
  {
    // The inner scope destroys the first run before the second starts. Only the rest position is
    // carried out of it, as a plain value.
    AppRun run(options);
    Frames(run, 30);
    XpromoView* view = Card(run);
    ASSERT_NE(view, nullptr) << "the main menu holds the card";
    ASSERT_TRUE(view->sceneObject().activeInHierarchy());
    EXPECT_FALSE(view->ShowTween().isActive());
    EXPECT_EQ(Alpha(*view), 0.f);
    const math::Vec2 at = Position(*view);
    // In the first session the card stays at the start of its fly-in, so its resting place is
    // found by taking the offset away. At (0, -150) with an offset of (0, -200), the rest is (0,
    // 50).
    rest = at - math::Vec2{view->ShowAnimationPositionOffset.x, view->ShowAnimationPositionOffset.y};
    EXPECT_TRUE(view->VideoPlayer->IsPlaying());
    run.Finish();
  }
  AppRun run(options);
  // Ten frames are few enough to catch the tween still running; the 90 after that let it finish.
  Frames(run, 10);
  XpromoView* view = Card(run);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->ShowTween().isActive()) << "not the first session: it animates in";
  Frames(run, 90);
  EXPECT_NEAR(Position(*view).x, rest.x, 1.f);
  EXPECT_NEAR(Position(*view).y, rest.y, 1.f);
  EXPECT_NEAR(Alpha(*view), 1.f, 1e-4f);
  // A quaternion and its negative describe the same rotation, so the sign of w is dropped. A
  // magnitude of 1 means no rotation is left.
  const math::Quat rotation = view->sceneObject().localRotation();
  EXPECT_NEAR(std::abs(rotation.w), 1.f, 1e-3f) << "back to its own rotation";
}

TEST_F(XpromoViewTest, ClipsCycleThroughTheEntriesAndAClickOpensTheStorePage) {
  AppRun run(options);
  Frames(run, 30);
  XpromoView* view = Card(run);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->Card(), nullptr);
  ASSERT_EQ(view->Card()->entries().size(), 2u) << "the shipped entries";
  std::vector<std::string> titles = {view->Title->Text()};
  for (int i = 0; i < 2; ++i) {
    // The length is read again on each pass because it belongs to the clip now playing. At 60
    // frames per second a clip of 2 seconds takes 120 frames, and two more leave room for the
    // switch.
    Frames(run, static_cast<int>(view->VideoPlayer->Clip()->Length() * 60.f) + 2);
    titles.push_back(view->Title->Text());
  }
  EXPECT_NE(titles[0], titles[1]) << "the end of a clip shows the next entry";
  EXPECT_EQ(titles[0], titles[2]) << "after the last entry the first";
  EXPECT_EQ(view->VideoPlayer->Clip()->name, view->Card()->currentEntry()->VideoClip);

  ui::PointerEventData e;
  // Kept by value before the press, so that the release can be checked against the original scale
  // and not the pressed one.
  const math::Vec3 scale = view->sceneObject().localScale();
  view->onPointerDown(e);
  EXPECT_NEAR(view->sceneObject().localScale().x, scale.x * XpromoView::PressedScale, 1e-5f);
  view->onPointerUp(e);
  EXPECT_NEAR(view->sceneObject().localScale().x, scale.x, 1e-5f);
  view->onPointerClick(e);
  Frames(run, 5);
  const auto& opened = run.engine().device().openedUrls();
  // This must stop the test on an empty list, since taking the last element of one is undefined.
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.back(), "market://details?id=" + view->Card()->currentEntry()->GooglePlayAppId);
}

TEST_F(XpromoViewTest, WithAdvertsDisabledTheCardHidesAndLeavesItsLayout) {
  AppRun run(options);
  Frames(run, 20);
  auto* menuCard = Card(run);
  ASSERT_NE(menuCard, nullptr);
  // A card whose slot is one entry of a layout group.
  ui::RectTransform& holder = ui::createUiObject(run.engine().scene(), "Holder", menuCard->sceneObject().parent());
  // The holder is inactive while the card is built, so the layout element can be added to the
  // card's parent before the card first becomes active and looks for it.
  holder.sceneObject().setActive(false);
  XpromoView& view = BuildXpromoCard(holder.sceneObject(), {0.f, 0.f});
  auto& entry = view.sceneObject().parent()->addComponent<ui::LayoutElement>();
  holder.sceneObject().setActive(true);
  Frames(run, 2);
  EXPECT_EQ(view.LayoutElement(), &entry);
  EXPECT_TRUE(view.sceneObject().activeSelf());
  EXPECT_FALSE(entry.ignoreLayout);

  // The flag changes while the card is showing. Switching the holder off and on then takes the
  // card through being shown again with the flag set.
  run.contexts().app().areAdsDisabled(true);
  holder.sceneObject().setActive(false);
  holder.sceneObject().setActive(true);  // shown again
  Frames(run, 2);
  // The holder is active again here, so the card's own flag shows that the card itself was
  // switched off.
  EXPECT_FALSE(view.sceneObject().activeSelf()) << "no promotion without adverts";
  EXPECT_TRUE(entry.ignoreLayout);
  EXPECT_FALSE(view.VideoPlayer->IsPlaying());
}

}  // namespace
