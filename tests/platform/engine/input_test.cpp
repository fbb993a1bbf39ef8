#include "engine_test_util.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
