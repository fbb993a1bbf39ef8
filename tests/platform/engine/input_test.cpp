#include "engine_test_util.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using engine::Input;
using engine::Key;
using engine::PointerPhase;
using ::testing::ElementsAre;

namespace {

std::vector<PointerPhase> phases(const Input& input) {
  std::vector<PointerPhase> out;
  for (const auto& e : input.events()) out.push_back(e.phase);
  return out;
}

TEST(InputTest, FedEventsCountFromTheNextFrameOnly) {
  Input input;
  input.feedPointerDown(0, {10, 20});
  input.feedKeyDown(engine::kBackKey);
  EXPECT_FALSE(input.pointerWentDown());
  EXPECT_FALSE(input.keyWentDown(engine::kBackKey));

  input.beginFrame();
  EXPECT_TRUE(input.pointerWentDown());
  EXPECT_TRUE(input.pointerHeld());
  EXPECT_TRUE(input.keyWentDown(engine::kBackKey));
  EXPECT_TRUE(input.keyHeld(engine::kBackKey));

  input.beginFrame();  // still held, but no longer "this frame"
  EXPECT_FALSE(input.pointerWentDown());
  EXPECT_TRUE(input.pointerHeld());
  EXPECT_FALSE(input.keyWentDown(engine::kBackKey));
  EXPECT_TRUE(input.keyHeld(engine::kBackKey));

  input.feedKeyDown(engine::kBackKey);  // key repeat while held
  input.beginFrame();
  EXPECT_FALSE(input.keyWentDown(engine::kBackKey));

  input.feedKeyUp(engine::kBackKey);
  input.feedPointerUp(0, {10, 20});
  input.beginFrame();
  EXPECT_TRUE(input.keyWentUp(engine::kBackKey));
  EXPECT_FALSE(input.keyHeld(engine::kBackKey));
  EXPECT_TRUE(input.pointerWentUp());
  EXPECT_TRUE(input.pointerClicked());
  EXPECT_FALSE(input.pointerHeld());
}

TEST(InputTest, PressWithinOneFrameIsBothDownAndUp) {
  Input input;
  input.feedClick({5, 5});
  input.feedKeyPress(Key::Return);
  input.beginFrame();
  EXPECT_THAT(phases(input), ElementsAre(PointerPhase::Down, PointerPhase::Up, PointerPhase::Click));
  EXPECT_TRUE(input.keyWentDown(Key::Return));
  EXPECT_TRUE(input.keyWentUp(Key::Return));
  EXPECT_FALSE(input.keyHeld(Key::Return));
  EXPECT_EQ(*input.pointerPosition(), math::Vec2(5, 5));
}

struct MoveCase {
  const char* what;
  math::Vec2 to;
  bool drags;
};

TEST(InputTest, MovingPastTheThresholdDragsInsteadOfClicking) {
  const MoveCase cases[] = {
      {"jitter", {104, 103}, false},
      {"just below", {109.9f, 100}, false},
      {"at the threshold", {110, 100}, true},
      {"far", {100, 300}, true},
  };
  for (const auto& c : cases) {
    Input input;
    input.feedPointerDown(1, {100, 100});
    input.beginFrame();
    input.feedPointerMove(1, c.to);
    input.beginFrame();
    EXPECT_EQ(input.pointerDragging(1), c.drags) << c.what;
    input.feedPointerUp(1, c.to);
    input.beginFrame();
    EXPECT_EQ(input.pointerClicked(1), !c.drags) << c.what;
    EXPECT_THAT(phases(input), ElementsAre(PointerPhase::Up, c.drags ? PointerPhase::DragEnd : PointerPhase::Click))
        << c.what;
  }
}

TEST(InputTest, DragEventsCarryPressPositionAndDelta) {
  Input input;
  input.feedPointerDown(0, {0, 0});
  input.feedPointerMove(0, {0, 20});
  input.feedPointerMove(0, {0, 25});
  input.beginFrame();
  ASSERT_THAT(phases(input), ElementsAre(PointerPhase::Down, PointerPhase::Move, PointerPhase::DragBegin,
                                         PointerPhase::Drag, PointerPhase::Move, PointerPhase::Drag));
  const auto& last = input.events()[5];
  EXPECT_EQ(last.delta, math::Vec2(0, 5));
  EXPECT_EQ(last.pressPosition, math::Vec2(0, 0));
  EXPECT_EQ(last.position, math::Vec2(0, 25));
  EXPECT_TRUE(last.pressed);
}

TEST(InputTest, StrayEventsAreIgnoredAndPointersAreSeparate) {
  Input input;
  input.feedPointerUp(3, {1, 1});    // never went down
  input.feedPointerMove(4, {2, 2});  // hover
  input.feedPointerDown(0, {0, 0});
  input.feedPointerDown(0, {9, 9});  // already down
  input.feedPointerDown(1, {50, 50});
  input.beginFrame();
  EXPECT_THAT(phases(input), ElementsAre(PointerPhase::Move, PointerPhase::Down, PointerPhase::Down));
  EXPECT_FALSE(input.events()[0].pressed) << "a hovering move";
  EXPECT_TRUE(input.pointerWentDown(1));
  EXPECT_FALSE(input.pointerWentUp(3));
  EXPECT_EQ(*input.pointerPosition(4), math::Vec2(2, 2));
  EXPECT_FALSE(input.pointerPosition(7).has_value());

  input.releaseAll();
  input.beginFrame();
  EXPECT_FALSE(input.pointerHeld(0));
}

// A filter that takes the presses left of x = 100 (an overlay's area) and notes each it was
// asked about.
struct FilterCase {
  const char* what;
  std::function<void(Input&)> feed;
  std::vector<PointerPhase> expected;  // the frame's pointer events
  std::vector<float> asked;            // the x of every press the filter saw
  bool held;                           // pointer 0 is held after the frame
};

TEST(InputTest, APressTheFilterTakesNeverReachesThePointerState) {
  const FilterCase cases[] = {
      {"taken tap",
       [](Input& in) {
         in.feedClick({50, 50});
       },
       {},
       {50},
       false},
      {"free tap",
       [](Input& in) {
         in.feedClick({150, 50});
       },
       {PointerPhase::Down, PointerPhase::Up, PointerPhase::Click},
       {150},
       false},
      {"a taken press's drag out of the area and its release",
       [](Input& in) {
         in.feedPointerDown(0, {50, 50});
         in.feedPointerMove(0, {300, 50});
         in.feedPointerUp(0, {300, 50});
       },
       {},
       {50},
       false},
      {"a taken press still held, pressed again elsewhere",
       [](Input& in) {
         in.feedPointerDown(0, {50, 50});
         in.feedPointerDown(0, {150, 50});
         in.feedPointerMove(0, {160, 50});
       },
       {},
       {50},
       false},
      {"a free press dragged into the area stays the app's",
       [](Input& in) {
         in.feedPointerDown(0, {150, 50});
         in.feedPointerMove(0, {50, 50});
       },
       {PointerPhase::Down, PointerPhase::Move, PointerPhase::DragBegin, PointerPhase::Drag},
       {150},
       true},
      {"a repeated down of a held pointer is not asked about",
       [](Input& in) {
         in.feedPointerDown(0, {150, 50});
         in.feedPointerDown(0, {50, 50});
         in.feedPointerUp(0, {150, 50});
       },
       {PointerPhase::Down, PointerPhase::Up, PointerPhase::Click},
       {150},
       false},
      {"after a taken release the next press is asked again",
       [](Input& in) {
         in.feedClick({50, 50});
         in.feedClick({150, 50});
       },
       {PointerPhase::Down, PointerPhase::Up, PointerPhase::Click},
       {50, 150},
       false},
      {"pointers are taken one by one",
       [](Input& in) {
         in.feedPointerDown(1, {50, 50});
         in.feedPointerDown(0, {150, 50});
         in.feedPointerUp(1, {50, 50});
       },
       {PointerPhase::Down},
       {50, 150},
       true},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.what);
    Input input;
    std::vector<float> asked;
    input.setPressFilter([&](math::Vec2 p) {
      asked.push_back(p.x);
      return p.x < 100.f;
    });
    c.feed(input);
    input.beginFrame();
    EXPECT_EQ(phases(input), c.expected);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(input.pointerHeld(0), c.held);
    EXPECT_FALSE(input.pointerHeld(1));
  }
}

TEST(InputTest, APressTakenBeforeTheFilterGoesOrTheAppResumesIsForgotten) {
  Input input;
  input.setPressFilter([](math::Vec2) { return true; });
  input.feedPointerDown(0, {5, 5});
  input.setPressFilter({});
  input.feedPointerMove(0, {40, 5});
  input.feedPointerUp(0, {40, 5});
  input.beginFrame();
  EXPECT_TRUE(input.events().empty()) << "taken when pressed: its moves and release stay taken";
  input.feedClick({5, 5});
  input.beginFrame();
  EXPECT_TRUE(input.pointerClicked()) << "without a filter every press reaches the app";

  // A release lost while the app was away does not keep the pointer taken.
  input.setPressFilter([](math::Vec2 p) { return p.x < 100.f; });
  input.feedPointerDown(0, {5, 5});
  input.releaseAll();
  input.feedClick({150, 5});
  input.beginFrame();
  EXPECT_TRUE(input.pointerClicked());
}

TEST(InputTest, ResumeForgetsWhatWasHeld) {
  enginetest::ManualEngine m;
  m.engine.input().feedKeyDown(Key::Space);
  m.frame();
  EXPECT_TRUE(m.engine.input().keyHeld(Key::Space));
  m.engine.pause();
  m.engine.resume();
  m.frame();
  EXPECT_FALSE(m.engine.input().keyHeld(Key::Space));
}

}  // namespace
