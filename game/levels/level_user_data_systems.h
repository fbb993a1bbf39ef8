#pragma once
// The stored level state, the level counters and the highest-level bookkeeping.
//
// Keys begin with the active game's name (G): G + ".CompletedLevels", ".HighestLevel",
// ".Level.Normal.MetaData" (the statistics record as JSON), ".TotalLevelStart" (singular),
// ".TotalLevelStartsFirstSession", ".TotalLevelCompletes", ".TotalLevelCompletesFirstSession",
// ".TotalLevelRetries", ".Level.TotalLevels", ".HighScore"; the hint marker is app-wide,
// "Game.Level.Hint". Each ...UserDataSystem loads its component in Initialize (a missing key
// reads 0) and stores it whenever it is added or replaced. Values go to UserSettings::Store().
// Main thread only.
#include "entity/app/generated/GameState.h"
#include "entity/game/generated.h"
#include "platform/ecs/systems.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class Contexts;
class LevelMetaData;

namespace LevelUserData {

inline constexpr const char* kHintKey = "Game.Level.Hint";
inline constexpr const char* kOldCompletedLevelsKey = "Game.CompletedLevels";
inline constexpr const char* kOldHighestLevelKey = "Game.HighestLevel";

// The active game's name followed by `suffix`; the bare suffix while no game is active.
std::string Key(Contexts& contexts, const std::string& suffix);
// The same into `out`, which keeps its buffer (a store made every few seconds allocates nothing).
void Key(Contexts& contexts, std::string_view suffix, std::string& out);

// Where the two level user properties ("highest_level", "total_levels") go: the analytics
// SDK directly, not the tracking facade. The app sets it; unset, they are dropped.
inline std::function<void(const std::string& name, const std::string& value)> UserPropertySink;
void SetUserProperty(const std::string& name, const std::string& value);

// The stored record: {"Level":12,"Type":"Normal","Data":{"Fails":2,"Duration":95.5,
// "Retries":1,"Skipped":false,"Hint":false}}, members in this order, no white space.
std::string WriteMetaData(int level, const std::string& type, const LevelMetaData& data);
// The same into `out`, which keeps its buffer.
void WriteMetaData(int level, const std::string& type, const LevelMetaData& data, std::string& out);
// The stored record, or nothing when the text is empty, not JSON, or its "Data" is missing
// or not an object, or a member has the wrong kind. Missing members of "Data" read as 0/false.
struct ParsedMetaData {
  int Level = 0;
  std::string Type;
  std::shared_ptr<LevelMetaData> Data;
};
std::optional<ParsedMetaData> ReadMetaData(const std::string& text);

// clamp(value, low, high) testing the lower bound first: low when below it, else high when
// above that, else the value (so low wins when low > high).
int ClampLowFirst(int value, int low, int high);

}  // namespace LevelUserData

// Moves "Game.CompletedLevels" and "Game.HighestLevel" to the active game's keys: the new key
// becomes the larger of the two values, and the old key goes. Nothing without an active game.
class LevelUserDataMigrationSystem final : public ecs::IInitializeSystem {
 public:
  explicit LevelUserDataMigrationSystem(Contexts& contexts) : contexts_(contexts) {}
  void Initialize() override;
  static void Migrate(const std::string& oldKey, const std::string& newKey);

 private:
  Contexts& contexts_;
};

// CompletedLevels and HighestLevel; once a level is won (and again at tear-down), each stores
// the value the next level would have given it, so a player who leaves on the complete popup,
// or whose run ends there without a tear-down, goes on there.
class CompletedLevelsUserDataSystem final : public ecs::IInitializeSystem,
                                            public ecs::ReactiveSystem<GameEntity>,
                                            public ecs::ITearDownSystem {
 public:
  explicit CompletedLevelsUserDataSystem(Contexts& contexts);
  void Initialize() override;
  bool Filter(GameEntity*) override { return true; }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;
  void TearDown() override;

 private:
  Contexts& contexts_;
  std::optional<int> wonAt_;  // the progress the standing win was won at
};

class HighestLevelUserDataSystem final : public ecs::IInitializeSystem,
                                         public ecs::ReactiveSystem<GameEntity>,
                                         public ecs::ITearDownSystem {
 public:
  explicit HighestLevelUserDataSystem(Contexts& contexts);
  void Initialize() override;
  bool Filter(GameEntity*) override { return true; }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;
  void TearDown() override;

 private:
  Contexts& contexts_;
  std::optional<int> wonAt_;
};

// The running level's statistics record, stored while LevelType is absent or "Normal".
class CurrentLevelMetaDataUserDataSystem final : public ecs::IInitializeSystem, public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit CurrentLevelMetaDataUserDataSystem(Contexts& contexts);
  void Initialize() override { LoadMetaData(); }
  bool Filter(GameEntity*) override { return true; }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

  // Replaces CurrentLevelMetaData with the stored record (type "Normal" whatever it says);
  // an absent or unreadable record leaves the component as it is. Reads through the contexts
  // the last constructed system recorded (the shared ones before that).
  static void LoadMetaData();
  // Drops the recorded contexts (the run that owned them has ended).
  static void ForgetContexts() { recorded_ = nullptr; }
  static bool HasRecordedContexts() { return recorded_ != nullptr; }

 private:
  Contexts& contexts_;
  std::string key_;     // kept between stores, with
  std::string record_;  // the record's text
  static inline Contexts* recorded_ = nullptr;
};

// TotalLevels under ".Level.TotalLevels"; each store also sets the user property
// "total_levels".
class TotalLevelUserDataSystem final : public ecs::IInitializeSystem, public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit TotalLevelUserDataSystem(Contexts& contexts);
  void Initialize() override;
  bool Filter(GameEntity*) override { return true; }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

// One GameState counter under one key.
class GameStateCounterUserDataSystem : public ecs::IInitializeSystem, public ecs::ReactiveSystem<GameStateEntity> {
 public:
  // Reads the counter (nothing when absent) and replaces it.
  struct Access {
    std::function<std::optional<int>(GameStateContext&)> get;
    std::function<void(GameStateContext&, int)> replace;
  };
  GameStateCounterUserDataSystem(Contexts& contexts, const ecs::Matcher& component, std::string suffix, Access access);
  void Initialize() override;
  bool Filter(GameStateEntity*) override;
  void ExecuteEntities(std::vector<GameStateEntity*>& entities) override;

 protected:
  Contexts& contexts_;
  std::string suffix_;
  Access access_;
};

class TotalLevelStartsUserDataSystem final : public GameStateCounterUserDataSystem {
 public:
  explicit TotalLevelStartsUserDataSystem(Contexts& contexts);
};
class TotalLevelStartsFirstSessionUserDataSystem final : public GameStateCounterUserDataSystem {
 public:
  explicit TotalLevelStartsFirstSessionUserDataSystem(Contexts& contexts);
};
class TotalLevelCompletesUserDataSystem final : public GameStateCounterUserDataSystem {
 public:
  explicit TotalLevelCompletesUserDataSystem(Contexts& contexts);
};
class TotalLevelCompletesFirstSessionUserDataSystem final : public GameStateCounterUserDataSystem {
 public:
  explicit TotalLevelCompletesFirstSessionUserDataSystem(Contexts& contexts);
};
class TotalLevelRetriesUserDataSystem final : public GameStateCounterUserDataSystem {
 public:
  explicit TotalLevelRetriesUserDataSystem(Contexts& contexts);
};
// Loads with a set rather than a replace; nothing in the app creates it.
class HighScoreUserDataSystem final : public GameStateCounterUserDataSystem {
 public:
  explicit HighScoreUserDataSystem(Contexts& contexts);
  void Initialize() override;
};

// The hint marker under "Game.Level.Hint", present only while LevelHint exists.
class LevelHintUserDataSystem final : public ecs::IInitializeSystem, public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit LevelHintUserDataSystem(Contexts& contexts);
  void Initialize() override;
  bool Filter(GameEntity*) override { return true; }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

// A hint stays only for the progress index it was bought at.
class RemoveLevelHintSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit RemoveLevelHintSystem(Contexts& contexts);
  bool Filter(GameEntity* entity) override;
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

// Counters, once per batch: fresh-board starts (and those of the first session), wins (and
// those of the first session), and fresh starts of a level already failed or retried.
class TotalLevelStartsSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit TotalLevelStartsSystem(Contexts& contexts);
  bool Filter(GameEntity* entity) override { return entity->hasStartLevel(); }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};
class TotalLevelCompletesSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit TotalLevelCompletesSystem(Contexts& contexts);
  bool Filter(GameEntity* entity) override { return entity->isLevelComplete(); }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};
class TotalLevelRetriesSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit TotalLevelRetriesSystem(Contexts& contexts);
  bool Filter(GameEntity* entity) override { return entity->hasStartLevel(); }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

// After each level start: HighestLevel = clamp(CurrentLevel, min(HighestLevel,
// CompletedLevels), LevelCount - 1), lower bound first; then the user property
// "highest_level" (HighestLevel + 1).
class HighestLevelSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit HighestLevelSystem(Contexts& contexts);
  bool Filter(GameEntity* entity) override { return entity->hasCurrentLevel(); }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

// HighScore follows a higher Score; nothing in the app creates it.
class HighScoreSystem final : public ecs::ReactiveSystem<GameStateEntity> {
 public:
  explicit HighScoreSystem(Contexts& contexts);
  bool Filter(GameStateEntity* entity) override { return entity->hasScore(); }
  void ExecuteEntities(std::vector<GameStateEntity*>& entities) override;

 private:
  Contexts& contexts_;
};
