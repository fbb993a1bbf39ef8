// The generator's patterns that the shipped catalogues do not use, on a test-only context:
// own-entity added and removed events, a shared class with events, a class without the
// Component ending, declaration order of events, priorities, and remove-flag cleanup.

#include "tests/entity/app/generated/Probe.h"

#include "entity/app/generated/Audio.h"  // meets the Probe layer's GameTag in one TU

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Runs the Probe context through the steps of a frame and reads back what listeners heard. Tests
// change entities, call Execute on the event systems so that changes become callbacks, and in the
// cleanup test call Cleanup afterwards; a removal made there is reported by the next Execute. This
// recorder implements several listener interfaces at once and turns callbacks into lines of one
// shared log, so a comparison covers content, order and unwanted extra calls. The second half
// checks field types at compile time, then values and defaults on a live component.
struct ProbeRecorder : IMarkerListener,
                       IMarkerRemovedListener,
                       IProbeGameTagListener,
                       IProbeGameTagRemovedListener,
                       IAnyProbeTapListener,
                       IAnyBoostListener,
                       IAnyBoostRemovedListener {
  // Logs the creation index, which tells entities apart: the first entity a test creates is 0 and
  // the second is 1.
  void OnMarker(ProbeEntity* e, std::int32_t value, const std::string& label) override {
    log.push_back("OnMarker " + std::to_string(e->creationIndex()) + " " + std::to_string(value) + " " + label);
  }
  void OnMarkerRemoved(ProbeEntity* e) override {
    log.push_back("OnMarkerRemoved " + std::to_string(e->creationIndex()));
  }
  // The callback is plain OnGameTag although the interface is IProbeGameTagListener; the context
  // name goes into the interface, not into the method.
  void OnGameTag(ProbeEntity*, const std::string& value) override { log.push_back("OnGameTag " + value); }
  void OnGameTagRemoved(ProbeEntity*) override { log.push_back("OnGameTagRemoved"); }
  // The cast to int makes 3.0 log as "3"; std::to_string on the float would give "3.000000".
  void OnAnyProbeTap(ProbeEntity*, const math::Vec3& value) override {
    log.push_back("OnAnyProbeTap " + std::to_string(static_cast<int>(value.x)));
  }
  void OnAnyBoost(ProbeEntity*) override { log.push_back("OnAnyBoost"); }
  void OnAnyBoostRemoved(ProbeEntity*) override { log.push_back("OnAnyBoostRemoved"); }
  std::vector<std::string> log;
};

// GoogleTest builds a new fixture per test, so creation indices and the log start afresh. The
// context is declared first because both system lists are constructed on it, and members are
// destroyed in reverse order, which lets the lists go before the context.
class ProbeEvents : public ::testing::Test {
 protected:
  ProbeContext probe;
  ProbeEventSystems events{probe};
  ProbeCleanupSystems cleanup{probe};
  ProbeRecorder recorder;
};

// Entity 0 has listeners and entity 1 has none, yet both get the same changes. A line for 1 would
// mean the event had been sent context-wide.
TEST_F(ProbeEvents, OwnEntityEventsReachOnlyTheEntitysOwnListeners) {
  ProbeEntity* watched = probe.CreateEntity();
  ProbeEntity* other = probe.CreateEntity();
  watched->AddMarkerListener(&recorder);
  watched->AddMarkerRemovedListener(&recorder);
  watched->AddMarker(7, "seven");
  other->AddMarker(8, "eight");
  // Both additions happen before this one call, so a missing line for entity 1 comes from
  // filtering and not from timing.
  events.Execute();
  EXPECT_THAT(recorder.log, ElementsAre("OnMarker 0 7 seven"));

  // Cleared between steps so that the next expectation lists only what the following Execute
  // produced.
  recorder.log.clear();
  watched->RemoveMarker();
  other->RemoveMarker();
  events.Execute();
  EXPECT_THAT(recorder.log, ElementsAre("OnMarkerRemoved 0"));

  recorder.log.clear();
  // The marker is added and the entity destroyed within one frame, so at Execute neither an added
  // nor a removed event may surface.
  watched->AddMarker(1, "one");
  watched->Destroy();  // destroying removes the listener components too: no own-entity event
  events.Execute();
  EXPECT_THAT(recorder.log, IsEmpty());
}

// Only the type names carry the Probe prefix. The tag is set and removed through IGameTagEntity,
// so the test also shows that changes made through the interface raise the events.
TEST_F(ProbeEvents, SharedClassEventsCarryTheContextNameButPlainCallbacks) {
  ProbeEntity* e = probe.CreateEntity();
  e->AddProbeGameTagListener(&recorder);
  e->AddProbeGameTagRemovedListener(&recorder);
  IGameTagEntity& tagged = *e;  // the same interface as the shipped contexts'
  tagged.AddGameTag("Twinspot");
  events.Execute();
  // Removed only after the first Execute. The two log lines therefore come from separate passes
  // and their order is fixed.
  tagged.RemoveGameTag();
  events.Execute();
  EXPECT_THAT(recorder.log, ElementsAre("OnGameTag Twinspot", "OnGameTagRemoved"));
  // Only the type's name is needed, to prove that both layers' headers compile together. The
  // pointer stays null and is not dereferenced; the cast to void quiets the unused-variable
  // warning.
  AudioEntity* audio = nullptr;
  static_cast<void>(audio);
}

// ProbeTap is the name in the setter, getter, listener, class table and error text alike, with no
// ending added or cut.
TEST_F(ProbeEvents, AClassWithoutTheEndingKeepsItsNameInAccessorsAndMessages) {
  ProbeEntity* listener = probe.CreateEntity();
  listener->AddAnyProbeTapListener(&recorder);
  // Set on the context and not on an entity. The listener sits on another entity and still hears
  // it, because this is an Any event.
  probe.SetProbeTap(math::Vec3(3, 0, 0));
  EXPECT_EQ(probe.probeTap().Value.x, 3);
  EXPECT_EQ(ProbeComponentsLookup::componentTypes()[ProbeComponentsLookup::ProbeTap].name, "ProbeTap");
  try {
    // A second Set while one exists must throw. FAIL is reached only if it did not, and it returns
    // from the test at once.
    probe.SetProbeTap(math::Vec3(4, 0, 0));
    FAIL();
  } catch (const UniqueComponentError& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("Probe already has an entity with ProbeTap!"));
  }
  events.Execute();
  // One line with 3: the rejected value 4 neither replaced the first nor raised an event of its
  // own.
  EXPECT_THAT(recorder.log, ElementsAre("OnAnyProbeTap 3"));
}

TEST_F(ProbeEvents, EventListOrderFollowsPriorityNameAndDeclaration) {
  // Boost a, ar; GameTag s, sr (as ProbeGameTag); Marker s, sr; Match s before a; ProbeTap a, ar;
  // then Late at priority 5.
  const auto& members = events.executeSystems();
  // Fatal, because the checks below index up to 10. Single lines are used in place of a loop so
  // that a failure points at its own position.
  ASSERT_EQ(members.size(), 11u);
  EXPECT_NE(dynamic_cast<AnyBoostEventSystem*>(members[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<AnyBoostRemovedEventSystem*>(members[1].get()), nullptr);
  // Placed by the name GameTag, between Boost and Marker. Sorted as ProbeGameTag it would come
  // after Match.
  EXPECT_NE(dynamic_cast<ProbeGameTagEventSystem*>(members[2].get()), nullptr);
  EXPECT_NE(dynamic_cast<ProbeGameTagRemovedEventSystem*>(members[3].get()), nullptr);
  EXPECT_NE(dynamic_cast<MarkerEventSystem*>(members[4].get()), nullptr);
  EXPECT_NE(dynamic_cast<MarkerRemovedEventSystem*>(members[5].get()), nullptr);
  // Match puts its own-entity system before the Any one because the declaration order decides
  // within a component.
  EXPECT_NE(dynamic_cast<MatchEventSystem*>(members[6].get()), nullptr);
  EXPECT_NE(dynamic_cast<AnyMatchEventSystem*>(members[7].get()), nullptr);
  EXPECT_NE(dynamic_cast<AnyProbeTapEventSystem*>(members[8].get()), nullptr);
  EXPECT_NE(dynamic_cast<AnyProbeTapRemovedEventSystem*>(members[9].get()), nullptr);
  // By name Late would stand between GameTag and Marker, at index 4; its priority moves it behind
  // the others to index 10.
  EXPECT_NE(dynamic_cast<AnyLateEventSystem*>(members[10].get()), nullptr);
}

// Covers the cleanup that removes a flag, as opposed to the one that destroys the entity holding
// it.
TEST_F(ProbeEvents, RemoveFlagCleanupClearsTheFlagAndKeepsTheEntity) {
  ProbeEntity* listener = probe.CreateEntity();
  listener->AddAnyBoostListener(&recorder);
  listener->AddAnyBoostRemovedListener(&recorder);
  ProbeEntity* boost = probe.CreateEntity();
  boost->isBoost(true);
  // Events run before cleanup, while the flag is still set. The order matters for the expected
  // log, in which the addition comes first.
  events.Execute();
  cleanup.Cleanup();
  EXPECT_TRUE(boost->isEnabled());
  EXPECT_FALSE(boost->isBoost());
  events.Execute();  // the removal is heard in the next frame
  EXPECT_THAT(recorder.log, ElementsAre("OnAnyBoost", "OnAnyBoostRemoved"));
}

}  // namespace

namespace {

// True only for identical types, so a merely convertible one, such as int for bool, fails the
// build. The decltype operands below are not evaluated, so no component object is needed.
template <class A, class B>
constexpr bool Same = std::is_same_v<A, B>;

// The documented C++ type of each catalogue field type.
static_assert(Same<decltype(VocabularyComponent::B), bool>);
static_assert(Same<decltype(VocabularyComponent::I), std::int32_t>);
static_assert(Same<decltype(VocabularyComponent::L), std::int64_t>);
static_assert(Same<decltype(VocabularyComponent::F), float>);
static_assert(Same<decltype(VocabularyComponent::D), double>);
static_assert(Same<decltype(VocabularyComponent::S), std::string>);
static_assert(Same<decltype(VocabularyComponent::V2), math::Vec2>);
static_assert(Same<decltype(VocabularyComponent::V3), math::Vec3>);
static_assert(Same<decltype(VocabularyComponent::Q), math::Quat>);
static_assert(Same<decltype(VocabularyComponent::C), math::Color>);
static_assert(Same<decltype(VocabularyComponent::R), math::Rect>);
static_assert(Same<decltype(VocabularyComponent::T), std::chrono::system_clock::time_point>);
static_assert(Same<decltype(VocabularyComponent::Span), std::chrono::milliseconds>);
static_assert(Same<decltype(VocabularyComponent::E), ProbeKind>);
// ProbeObject is only declared, not defined, in the probe types header; a shared_ptr member
// accepts such an incomplete type.
static_assert(Same<decltype(VocabularyComponent::Ref), std::shared_ptr<ProbeObject>>);
static_assert(Same<decltype(VocabularyComponent::O), const void*>);
// A raw pointer to the entity, which the component does not own.
static_assert(Same<decltype(VocabularyComponent::Owner), ProbeEntity*>);
static_assert(Same<decltype(VocabularyComponent::Act), std::function<void()>>);
// The list is held through a shared_ptr, so copying the field shares one vector and null is
// possible, unlike an empty list held by value.
static_assert(Same<decltype(VocabularyComponent::List), std::shared_ptr<std::vector<std::int32_t>>>);
static_assert(Same<decltype(VocabularyComponent::Set), std::shared_ptr<std::unordered_set<std::string>>>);
static_assert(Same<decltype(VocabularyComponent::Raw), std::pair<int, int>>);

// The 21 arguments follow the order of the assertions above. Several numbers equal their place: 13
// milliseconds is the 13th argument and the vector holding 19 is the 19th, so a swapped parameter
// shows up as a wrong value.
TEST(ProbeVocabulary, EveryFieldStartsAtZeroAndTakesItsArgumentInOrder) {
  ProbeContext probe;
  ProbeEntity* e = probe.CreateEntity();
  e->AddVocabulary(true, 1, 2, 3.0f, 4.0, "five", {}, {}, {}, {}, {}, {}, std::chrono::milliseconds(13),
                   ProbeKind::Second, nullptr, e, e, [] {}, std::make_shared<std::vector<std::int32_t>>(1, 19), nullptr,
                   {20, 21});
  const VocabularyComponent& v = e->vocabulary();
  EXPECT_TRUE(v.B);
  EXPECT_EQ(v.I, 1);
  EXPECT_EQ(v.L, 2);
  EXPECT_EQ(v.S, "five");
  EXPECT_EQ(v.Span.count(), 13);
  EXPECT_EQ(v.E, ProbeKind::Second);
  EXPECT_EQ(v.O, e);
  EXPECT_EQ(v.Owner, e);
  // The vector was built with a count of 1 and a value of 19, so it has one element. at() would
  // throw on an empty list instead of reading outside it.
  EXPECT_EQ(v.List->at(0), 19);
  EXPECT_EQ(v.Raw.second, 21);
  VocabularyComponent fresh;  // a new object holds the zero value of every field
  EXPECT_FALSE(fresh.B);
  EXPECT_EQ(fresh.L, 0);
  EXPECT_EQ(fresh.Owner, nullptr);
  EXPECT_EQ(fresh.List, nullptr);
  // An empty std::function converts to false; calling it would throw std::bad_function_call.
  EXPECT_FALSE(fresh.Act);
}

}  // namespace
