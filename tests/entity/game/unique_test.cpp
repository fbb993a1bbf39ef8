// The unique components of the Game context: each has its context-level accessors, a second
// Set is refused with a message naming the component and its exact class, and a unique flag
// written twice keeps one holder. The request components that are unique by declaration but
// written once per request on new entities keep working that way.
#include "entity/app/entity_support.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// One row of the table that drives the test below. UNIQUE_DATA fills it from a component's name
// and class: both texts come from stringised macro arguments, so the views stay valid for the
// whole run, and the setter is a lambda without captures, which lets it decay to the plain
// function pointer stored here.
struct UniqueData {
  std::string_view name;
  std::string_view className;
  void (*set)(GameContext&);
  // Held as a function and called inside the test, so no matcher is asked for while the table
  // itself is being initialised.
  const ecs::Matcher& (*matcher)();
};

// clang-format off
#define UNIQUE_DATA(Name, Class, ...) \
  UniqueData{#Name, #Class, [](GameContext& c) { c.Set##Name(__VA_ARGS__); }, &GameMatcher::Name}
// clang-format on

const UniqueData kUniqueData[] = {
    UNIQUE_DATA(BlockSameBoostTimeRemaining, BlockSameBoostTimeRemainingComponent, 7.f),
    UNIQUE_DATA(BonusTileRemainingTime, BonusTileRemainingTimeComponent, 30.f),
    UNIQUE_DATA(Camera, CameraComponent, nullptr),
    UNIQUE_DATA(CompletedLevels, CompletedLevelsComponent, 3),
    UNIQUE_DATA(Currency, CurrencyComponent, 100),
    UNIQUE_DATA(CurrentBlocks, CurrentBlocksComponent, nullptr),
    UNIQUE_DATA(CurrentLevel, CurrentLevelComponent, 2),
    UNIQUE_DATA(CurrentLevelMetaData, CurrentLevelMetaData, 2, "Normal", nullptr),
    UNIQUE_DATA(DefaultGameUiBlockers, DefaultGameUiBlockersComponent, nullptr),
    UNIQUE_DATA(GameUiBlockers, GameUiBlockersComponent, nullptr),
    UNIQUE_DATA(HighestLevel, HighestLevelComponent, 4),
    UNIQUE_DATA(InputData, InputDataComponent, nullptr),
    UNIQUE_DATA(LevelBounds, LevelBoundsComponent, Bounds{}),
    UNIQUE_DATA(LevelCompletePopupDelay, LevelCompletePopupDelayComponent, 1.5f),
    UNIQUE_DATA(LevelCount, LevelCountComponent, 50),
    UNIQUE_DATA(LevelEndCurrency, LevelEndCurrencyComponent, 10),
    UNIQUE_DATA(LevelEndResult, LevelEndResultComponent, "complete"),
    UNIQUE_DATA(LevelHint, LevelHintComponent, 3),
    UNIQUE_DATA(LevelProgress, LevelProgressComponent, 0.5f),
    UNIQUE_DATA(LevelProvider, LevelProviderComponent, nullptr),
    UNIQUE_DATA(LevelStartTimestamp, LevelStartTimestampComponent, {}),
    UNIQUE_DATA(LevelTrackingMetaData1, LevelTrackingMetaData1, 1),
    UNIQUE_DATA(LevelTrackingMetaData2, LevelTrackingMetaData2, 2),
    UNIQUE_DATA(LevelTrackingMetaData3, LevelTrackingMetaData3, 3),
    UNIQUE_DATA(LevelType, LevelTypeComponent, "Normal"),
    UNIQUE_DATA(MatchCount, MatchCountComponent, 0),
    UNIQUE_DATA(ModalHistory, ModalHistoryComponent, nullptr),
    UNIQUE_DATA(RecordInput, RecordInputComponent, false),
    UNIQUE_DATA(RecordStartTime, RecordStartTimeComponent, 0.f),
    UNIQUE_DATA(RequiredMatch, RequiredMatchComponent, 10),
    UNIQUE_DATA(SkinProgress, SkinProgressComponent, 40),
    UNIQUE_DATA(SkinProgressCurrentSkin, SkinProgressCurrentSkinComponent, "neon"),
    UNIQUE_DATA(SkinProgressPreviousSkin, SkinProgressPreviousSkinComponent, "classic"),
    UNIQUE_DATA(StartFlyingParticles, StartFlyingParticlesComponent, FlyingParticleType::Currency, math::Vec2(1.f, 2.f),
                5),
    UNIQUE_DATA(StartLevel, StartLevelComponent, 1),
    UNIQUE_DATA(StartNextLevel, StartNextLevelComponent, 2),
    UNIQUE_DATA(TotalCurrencySpent, TotalCurrencySpentComponent, 0),
    UNIQUE_DATA(TotalLevels, TotalLevelsComponent, 9),
    UNIQUE_DATA(TutorialTap, TutorialTap, math::Vec3(0.f)),
};

#undef UNIQUE_DATA

// Turns "MatchCount" into "matchCount", the spelling the error message uses for the entity
// accessor. The cast to unsigned char is needed because std::tolower is undefined for negative
// char values.
std::string LowerFirst(std::string_view s) {
  std::string out(s);
  out[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[0])));
  return out;
}

// Runs each row through the same steps: set once, set again, expect a UniqueComponentError with
// the exact text, then check that the refused call left nothing behind.
TEST(GameUniqueData, SecondSetIsRefusedNamingTheClass) {
  // Pins the table size, so adding or dropping a row has to be matched here; on a mismatch the
  // test stops before the loop.
  ASSERT_EQ(std::size(kUniqueData), 39u);
  for (const UniqueData& u : kUniqueData) {
    SCOPED_TRACE(std::string(u.name));
    // Fresh contexts for each row keep the counts at the end meaningful: one entity in total can
    // then come from this row's first Set alone.
    Contexts contexts;
    GameContext& game = contexts.game();
    u.set(game);
    // For MatchCount this yields "Could not set MatchCount!", then MatchCountComponent,
    // matchCountEntity and context.ReplaceMatchCount(). The class is its own column because it
    // cannot be derived from the name: CurrentLevelMetaData and TutorialTap carry no Component
    // suffix.
    const std::string expected = "Could not set " + std::string(u.name) + "!\nGame already has an entity with " +
                                 std::string(u.className) + "!\nYou should check if the context already has a " +
                                 LowerFirst(u.name) + "Entity before setting it or use context.Replace" +
                                 std::string(u.name) + "().";
    try {
      // Must throw. If it returns, the next line records the failure; an exception of another type
      // is not caught here, and GoogleTest reports it as a failure.
      u.set(game);
      ADD_FAILURE() << "second Set accepted";
    } catch (const UniqueComponentError& e) {
      EXPECT_EQ(std::string(e.what()), expected);
    }
    EXPECT_EQ(game.GetGroup(u.matcher()).count(), 1);
    // The group count alone would miss an empty entity created before the refusal, so the whole
    // context is counted as well.
    EXPECT_EQ(game.count(), 1);
  }
}

// One row for a component without data. The accessor is overloaded, with the bool version writing
// and the empty one reading, so the macro wraps both in lambdas instead of taking an ambiguous
// member address.
struct UniqueFlag {
  std::string_view name;
  void (*write)(GameContext&, bool);
  bool (*read)(GameContext&);
  const ecs::Matcher& (*matcher)();
};

// clang-format off
#define UNIQUE_FLAG(Name)                                                   \
  UniqueFlag{#Name, [](GameContext& c, bool v) { c.is##Name(v); },          \
             [](GameContext& c) { return c.is##Name(); }, &GameMatcher::Name}
// clang-format on

const UniqueFlag kUniqueFlags[] = {
    UNIQUE_FLAG(AppCanvas),
    UNIQUE_FLAG(AppUnsafeBackgroundCanvas),
    UNIQUE_FLAG(AppUnsafeForegroundCanvas),
    UNIQUE_FLAG(BlockSameBoost),
    UNIQUE_FLAG(BonusTileAvailable),
    UNIQUE_FLAG(BoostActive),
    UNIQUE_FLAG(ChestReady),
    UNIQUE_FLAG(DirectionalLight),
    UNIQUE_FLAG(GameCanvas),
    UNIQUE_FLAG(InputAllowed),
    UNIQUE_FLAG(LevelComplete),
    UNIQUE_FLAG(LevelFailed),
    UNIQUE_FLAG(LevelReused),
    UNIQUE_FLAG(ReviveActivate),
    UNIQUE_FLAG(ScrollLock),
    UNIQUE_FLAG(SkinSelectorOpen),
    UNIQUE_FLAG(StartSameBoost),
    UNIQUE_FLAG(TutorialComplete),
    UNIQUE_FLAG(Tutorial),
};

#undef UNIQUE_FLAG

// Takes each flag through false, true, true, false on a fresh context and watches the number of
// entities go 0, 1, 1, 0.
TEST(GameUniqueFlags, WrittenTwiceKeepOneHolderAndFalseDestroysIt) {
  ASSERT_EQ(std::size(kUniqueFlags), 19u);
  for (const UniqueFlag& u : kUniqueFlags) {
    SCOPED_TRACE(std::string(u.name));
    Contexts contexts;
    GameContext& game = contexts.game();
    u.write(game, false);  // no holder: nothing to do
    EXPECT_EQ(game.count(), 0);
    u.write(game, true);
    // Repeating true is accepted, unlike a second Set of a data component, and must reuse the
    // holder.
    u.write(game, true);
    EXPECT_TRUE(u.read(game));
    EXPECT_EQ(game.GetGroup(u.matcher()).count(), 1);
    EXPECT_EQ(game.count(), 1);
    u.write(game, false);
    EXPECT_FALSE(u.read(game));
    // Zero entities, not just a cleared flag: writing false removes the holder itself.
    EXPECT_EQ(game.count(), 0);
  }
}

// Records the requests an any-entity listener hears.
class Requests : public IAnyStartFlyingParticlesListener, public IAnyStartLevelListener {
 public:
  // Kept in the order heard, so the test can check sequence as well as number.
  std::vector<int> amounts;
  std::vector<int> levels;
  void OnAnyStartFlyingParticles(GameEntity*, FlyingParticleType, const math::Vec2&, std::int32_t amount) override {
    amounts.push_back(amount);
  }
  void OnAnyStartLevel(GameEntity*, std::int32_t value) override { levels.push_back(value); }
};

// Adds the components directly to new entities instead of going through the context's Set, which
// is how two of a unique kind can be pending together.
TEST(GameRequests, SeveralPendingInOneFrameAreAllHeard) {
  Contexts contexts;
  GameContext& game = contexts.game();
  GameEventSystems events(game);
  GameCleanupSystems cleanup(game);
  Requests requests;
  GameEntity* listener = game.CreateEntity();
  listener->AddAnyStartFlyingParticlesListener(&requests);
  // The same object listens through two interfaces, both registered on one entity.
  listener->AddAnyStartLevelListener(&requests);

  for (int amount : {3, 10}) game.CreateEntity()->AddStartFlyingParticles(FlyingParticleType::Currency, {}, amount);
  for (int level : {4, 5}) game.CreateEntity()->AddStartLevel(level);
  // Events run before cleanup, in frame order, so listeners hear the flights before the cleanup
  // phase ends them.
  events.Execute();
  cleanup.Cleanup();

  // Creation order is preserved: 3 was requested before 10.
  EXPECT_EQ(requests.amounts, (std::vector<int>{3, 10}));
  EXPECT_EQ(requests.levels, (std::vector<int>{4, 5}));
  // Flights last until the end of their frame; level requests wait for their start system.
  EXPECT_EQ(game.GetGroup(GameMatcher::StartFlyingParticles()).count(), 0);
  EXPECT_EQ(game.GetGroup(GameMatcher::StartLevel()).count(), 2);
}

}  // namespace
