/*
 * Supplies a seven-component world for ECS tests, held together by the integer indices in
 * TestComponentsLookup. An index selects the same component in the name table, the type table, the
 * entity accessors and the matcher cache, so these must change together. Value setters on the
 * entity fill a new component before passing it to the base class, so the value is final before
 * anything can react to it. GroupRecorder listens to a group's events and turns them into log
 * lines that tests can compare.
 */
#pragma once
// A small context in the shape the generated layer gives: components, lookup tables, an entity
// class with typed accessors, a context class and per-component matchers.

#include "platform/ecs/ecs.h"

#include <string>
#include <vector>

namespace ecstest {

enum class Category { Screen = 0, Popup = 1, ModalPopup = 2 };

// Has no fields of its own: being present on the entity is the whole value.
struct ActiveGameComponent final : ecs::Component<ActiveGameComponent> {};
struct AdIdComponent final : ecs::Component<AdIdComponent> {
  std::string Value;
};
struct DestroyedComponent final : ecs::Component<DestroyedComponent> {};
struct GameTagComponent final : ecs::Component<GameTagComponent> {
  std::string Value;
};
struct ModalStackComponent final : ecs::Component<ModalStackComponent> {
  Category Value = Category::Screen;
};
struct PendingComponent final : ecs::Component<PendingComponent> {
  // Only the address is stored; the component neither reads nor frees what it points to.
  const void* Value = nullptr;
};
struct ScoreComponent final : ecs::Component<ScoreComponent> {
  int Value = 0;
};

class TestEntity;

struct TestComponentsLookup {
  static constexpr int ActiveGame = 0;
  static constexpr int AdId = 1;
  static constexpr int Destroyed = 2;
  static constexpr int GameTag = 3;
  static constexpr int ModalStack = 4;
  static constexpr int Pending = 5;
  static constexpr int Score = 6;
  // Must stay one above the highest index, here 6 + 1 = 7, because it is passed to the context and
  // bounds the loop that fills the matcher cache.
  static constexpr int TotalComponents = 7;
  static const std::vector<std::string> componentNames;
  static const std::vector<ecs::ComponentType> componentTypes;
};

using L = TestComponentsLookup;

// Typed layer over the index-based ecs::Entity. The static_casts are unchecked, so an index must
// only ever hold the component type that belongs to it.
class TestEntity : public ecs::Entity {
 public:
  bool hasAdId() const { return HasComponent(L::AdId); }
  // Writing through the returned reference alters the component without going through
  // ReplaceComponent.
  AdIdComponent& adId() const { return static_cast<AdIdComponent&>(GetComponent(L::AdId)); }
  void AddAdId(std::string newValue) {
    auto* c = CreateComponent<AdIdComponent>(L::AdId);
    c->Value = std::move(newValue);
    AddComponent(L::AdId, c);
  }
  void ReplaceAdId(std::string newValue) {
    // Fills a component obtained for the new value rather than editing the held one, so the old
    // and new values can be reported side by side.
    auto* c = CreateComponent<AdIdComponent>(L::AdId);
    c->Value = std::move(newValue);
    ReplaceComponent(L::AdId, c);
  }
  void RemoveAdId() { RemoveComponent(L::AdId); }

  bool hasScore() const { return HasComponent(L::Score); }
  ScoreComponent& score() const { return static_cast<ScoreComponent&>(GetComponent(L::Score)); }
  void AddScore(int newValue) {
    auto* c = CreateComponent<ScoreComponent>(L::Score);
    c->Value = newValue;
    AddComponent(L::Score, c);
  }
  void ReplaceScore(int newValue) {
    auto* c = CreateComponent<ScoreComponent>(L::Score);
    c->Value = newValue;
    ReplaceComponent(L::Score, c);
  }
  void RemoveScore() { RemoveComponent(L::Score); }

  GameTagComponent& gameTag() const { return static_cast<GameTagComponent&>(GetComponent(L::GameTag)); }
  void ReplaceGameTag(std::string newValue) {
    auto* c = CreateComponent<GameTagComponent>(L::GameTag);
    c->Value = std::move(newValue);
    ReplaceComponent(L::GameTag, c);
  }
  void ReplaceModalStack(Category newValue) {
    auto* c = CreateComponent<ModalStackComponent>(L::ModalStack);
    c->Value = newValue;
    ReplaceComponent(L::ModalStack, c);
  }
  void ReplacePending(const void* newValue) {
    auto* c = CreateComponent<PendingComponent>(L::Pending);
    c->Value = newValue;
    ReplaceComponent(L::Pending, c);
  }

  bool isActiveGame() const { return HasComponent(L::ActiveGame); }
  void isActiveGame(bool value) { SetFlag<ActiveGameComponent>(L::ActiveGame, value); }
  bool isDestroyed() const { return HasComponent(L::Destroyed); }
  void isDestroyed(bool value) { SetFlag<DestroyedComponent>(L::Destroyed, value); }

 private:
  template <class C>
  void SetFlag(int index, bool value) {
    // Makes the setter idempotent: calling isDestroyed(true) twice adds the component once, and
    // clearing an absent flag never reaches RemoveComponent.
    if (value == HasComponent(index)) return;
    if (value)
      AddComponent(index, CreateFlag<C, TestEntity>(index));
    else
      RemoveComponent(index);
  }
};

inline const std::vector<std::string> TestComponentsLookup::componentNames = {
    "ActiveGame", "AdId", "Destroyed", "GameTag", "ModalStack", "Pending", "Score"};

// Position is the index: entry 2 must describe DestroyedComponent because L::Destroyed is 2. Flag
// entries name the same component and entity types that SetFlag gives to CreateFlag.
inline const std::vector<ecs::ComponentType> TestComponentsLookup::componentTypes = {
    ecs::ComponentType::Flag<ActiveGameComponent, TestEntity>("ActiveGameComponent"),
    ecs::ComponentType::Of<AdIdComponent>("AdIdComponent"),
    ecs::ComponentType::Flag<DestroyedComponent, TestEntity>("DestroyedComponent"),
    ecs::ComponentType::Of<GameTagComponent>("GameTagComponent"),
    ecs::ComponentType::Of<ModalStackComponent>("ModalStackComponent"),
    ecs::ComponentType::Of<PendingComponent>("PendingComponent"),
    ecs::ComponentType::Of<ScoreComponent>("ScoreComponent"),
};

class TestContext : public ecs::Context<TestEntity> {
 public:
  // Both tables have static storage duration, so the addresses passed here stay valid for contexts
  // created inside tests.
  TestContext() : Context(L::TotalComponents, 0, ecs::ContextInfo{"Test", &L::componentNames, &L::componentTypes}) {}
};

struct TestMatcher {
  static const ecs::Matcher& Of(int index) {
    // Filled once, on the first call, and never resized afterwards, so returned references stay
    // valid and repeated calls with one index give the same object.
    static std::vector<ecs::Matcher> cache = [] {
      std::vector<ecs::Matcher> all;
      for (int i = 0; i < L::TotalComponents; ++i) {
        all.push_back(ecs::Matcher::AllOf({i}));
        all.back().componentNames(&L::componentNames);
      }
      return all;
    }();
    // There is no range check: index must lie between 0 and 6.
    return cache[static_cast<std::size_t>(index)];
  }
  static const ecs::Matcher& ActiveGame() { return Of(L::ActiveGame); }
  static const ecs::Matcher& AdId() { return Of(L::AdId); }
  static const ecs::Matcher& Destroyed() { return Of(L::Destroyed); }
  static const ecs::Matcher& GameTag() { return Of(L::GameTag); }
  static const ecs::Matcher& ModalStack() { return Of(L::ModalStack); }
  static const ecs::Matcher& Pending() { return Of(L::Pending); }
  static const ecs::Matcher& Score() { return Of(L::Score); }
};

// Records group announcements as text, e.g. "added Entity_0 AdId=a".
class GroupRecorder {
 public:
  // The handlers capture this, so the recorder must stay at its address while subscribed, and both
  // group and log must outlive it. Several recorders can write to one log, told apart by tag.
  GroupRecorder(ecs::Group<TestEntity>& group, std::string tag, std::vector<std::string>& log)
      : group_(group), tag_(std::move(tag)), log_(log) {
    added_ = group_.OnEntityAdded.Add(
        [this](auto&, TestEntity* e, int i, ecs::IComponent* c) { log_.push_back(tag_ + " added " + Text(e, i, c)); });
    removed_ = group_.OnEntityRemoved.Add([this](auto&, TestEntity* e, int i, ecs::IComponent* c) {
      log_.push_back(tag_ + " removed " + Text(e, i, c));
    });
    // With tag "g", a Score going from 1 to 2 on entity 0 is logged as "g updated Entity_0 Score=1
    // -> 2".
    updated_ =
        group_.OnEntityUpdated.Add([this](auto&, TestEntity* e, int i, ecs::IComponent* prev, ecs::IComponent* next) {
          log_.push_back(tag_ + " updated " + Text(e, i, prev) + " -> " + Value(i, next));
        });
  }
  // Without these removals the group would go on calling handlers whose recorder is gone.
  ~GroupRecorder() {
    group_.OnEntityAdded.Remove(added_);
    group_.OnEntityRemoved.Remove(removed_);
    group_.OnEntityUpdated.Remove(updated_);
  }

  // The index picks the cast, so c must really be of that type. Other indices, GameTag included,
  // give "-" and leave c untouched.
  static std::string Value(int index, ecs::IComponent* c) {
    if (index == L::AdId) return static_cast<AdIdComponent*>(c)->Value;
    if (index == L::Score) return std::to_string(static_cast<ScoreComponent*>(c)->Value);
    return "-";
  }
  static std::string Text(TestEntity* e, int index, ecs::IComponent* c) {
    return "Entity_" + std::to_string(e->creationIndex()) + " " + L::componentNames[static_cast<std::size_t>(index)] +
           "=" + Value(index, c);
  }

 private:
  ecs::Group<TestEntity>& group_;
  std::string tag_;
  std::vector<std::string>& log_;
  ecs::SubscriptionId added_, removed_, updated_;
};

}  // namespace ecstest
