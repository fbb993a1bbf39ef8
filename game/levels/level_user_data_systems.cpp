/*
 * Keeps the player's level progress, the running level's statistics, the level counters and the
 * hint marker in step between the ECS contexts and the settings store. At start each Initialize
 * loads a stored row into its component; later the reactive systems write a component back when it
 * changes. Separate counting systems turn StartLevel and LevelComplete into GameState counters,
 * and replacing a counter is what wakes the system that stores it. The migration fills the keys
 * that the progress systems load, so its Initialize has to run before theirs. A win is stored
 * ahead of the components, which still hold the old progress while the popup shows.
 */
#include "game/levels/level_user_data_systems.h"

#include "entity/app/generated/App.h"
#include "entity/game/contexts.h"
#include "frame/config/user_settings.h"
#include "frame/facades/level_meta_data.h"
#include "frame/util/int_extensions.h"
#include "game/levels/level_service.h"
#include "platform/ecs/logging.h"
#include "platform/engine/json_reader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

constexpr const char* kNormalType = "Normal";
constexpr const char* kMetaDataSuffix = ".Level.Normal.MetaData";

engine::SettingsStore& Store() { return UserSettings::Store(); }

// Gates the statistics record and the highest level: while another level type runs, neither of the
// two is touched by it.
bool IsNormalTypeOrAbsent(GameContext& game) { return !game.hasLevelType() || game.levelType().Value == kNormalType; }

// An absent component reads as 0 in these three, so the comparisons below need no separate case
// for it.
int CompletedLevels(GameContext& game) { return game.hasCompletedLevels() ? game.completedLevels().Value : 0; }
int HighestLevel(GameContext& game) { return game.hasHighestLevel() ? game.highestLevel().Value : 0; }
int LevelCount(GameContext& game) { return game.hasLevelCount() ? game.levelCount().Value : 0; }

// The progress after the won level, held at the level service's largest.
int NextProgress(int progress) { return std::min(progress, LevelService::kMaxProgress - 1) + 1; }

// Whether the level just won still stands (the complete popup shows): LevelComplete is set and
// the progress is the one it was won at. Going on to the next level raises the progress a
// little before LevelComplete is cleared; from then on the stored values follow the components
// again. `wonAt` remembers the progress of the win.
bool WinStands(GameContext& game, std::optional<int>& wonAt) {
  if (!game.isLevelComplete()) {
    // Forgetting the old win lets the next LevelComplete remember its own progress.
    wonAt.reset();
    return false;
  }
  // The first call during a win fixes its progress, so it has to come before the progress is
  // raised. Later calls leave the remembered number alone.
  if (!wonAt) wonAt = CompletedLevels(game);
  // A win at progress 7 stands while CompletedLevels is 7. Once it becomes 8 the answer is false
  // even though LevelComplete is still set; otherwise the callers would add one again and store 9.
  return *wonAt == CompletedLevels(game);
}

// A stored progress counter: a value outside 0 to the level service's largest (a damaged or
// hand-edited store) is read as the nearest one it allows.
int StoredProgress(const std::string& key) {
  const int stored = Store().getInt(key);
  const int valid = std::clamp(stored, 0, LevelService::kMaxProgress);
  if (valid != stored)
    ecs::GetLogger("LevelUserData")
        .Errorf("The stored {} of {} lies outside 0 to {}; it is read as {}", key, stored, LevelService::kMaxProgress,
                valid);
  return valid;
}

// A row that is there but cannot be read as a whole number (a text, an unknown type tag): the
// store gives the caller's default for it, whichever default is asked for.
bool Unreadable(const std::string& key) {
  // Two different defaults tell a bad row from a real number: a stored -1 answers -1 both times
  // and so counts as readable, while a text answers -1 and then -2. The hasKey test comes first
  // because a missing row would echo the defaults too.
  return Store().hasKey(key) && Store().getInt(key, -1) == -1 && Store().getInt(key, -2) == -2;
}

// The progress index the stored running-level record belongs to, when it is readable.
std::optional<int> RecordedProgress(Contexts& contexts) {
  const auto record = LevelUserData::ReadMetaData(Store().getString(LevelUserData::Key(contexts, kMetaDataSuffix)));
  // An index outside the range is refused here and not clamped as in StoredProgress: this record
  // replaces a lost value, and a damaged one gives no progress to go by.
  if (!record || record->Level < 0 || record->Level > LevelService::kMaxProgress) return std::nullopt;
  return record->Level;
}

// Gives the JSON value as an int, or nothing when it is not an integer or does not fit. A number
// written as 3.0 is a float to the JSON library and is refused as well.
std::optional<int> ToInt32(const nlohmann::json& value) {
  if (!value.is_number_integer()) return std::nullopt;
  // The library keeps parsed non-negative integers as unsigned, so they are compared in that type
  // before the cast. 3000000000 is above 2147483647 and gives nothing, where a bare cast would
  // change the number.
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<int>(v);
  }
  const auto v = value.get<std::int64_t>();
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(v);
}

}  // namespace

// --- helpers -------------------------------------------------------------------------------

std::string LevelUserData::Key(Contexts& contexts, const std::string& suffix) {
  std::string key;
  Key(contexts, suffix, key);
  return key;
}

// `out` is cleared before the suffix is added, so `suffix` must not be a view into it.
void LevelUserData::Key(Contexts& contexts, std::string_view suffix, std::string& out) {
  AppEntity* game = contexts.app().activeGameEntity();
  out.clear();
  if (game && game->hasGame()) out += game->game().GameName;
  out += suffix;
}

void LevelUserData::SetUserProperty(const std::string& name, const std::string& value) {
  // Calling an empty std::function throws, hence the test.
  if (UserPropertySink) UserPropertySink(name, value);
}

// std::clamp is undefined when its lower bound exceeds the upper one, which can happen with the
// bounds the callers compute. Here a value under `low` gives `low` even then: 2 with bounds 5 and
// 3 gives 5.
int LevelUserData::ClampLowFirst(int value, int low, int high) {
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

std::string LevelUserData::WriteMetaData(int level, const std::string& type, const LevelMetaData& data) {
  std::string out;
  WriteMetaData(level, type, data, out);
  return out;
}

// Builds the text by hand into the caller's buffer instead of through a JSON object. ReadMetaData
// must be able to read whatever is written here, so the member names and kinds in the two have to
// change together.
void LevelUserData::WriteMetaData(int level, const std::string& type, const LevelMetaData& data, std::string& out) {
  char number[32];
  // to_chars ignores the locale, so 95.5 keeps its point where a comma is customary, and a
  // floating-point value gets the shortest text that reads back the same. If a conversion fails,
  // the range is empty and nothing is appended.
  const auto append = [&](auto value) {
    const auto [end, ec] = std::to_chars(number, number + sizeof number, value);
    out.append(number, ec == std::errc() ? end : number);
  };
  out.clear();
  out += "{\"Level\":";
  append(level);
  out += ",\"Type\":";
  // Plain printable ASCII needs no escapes; anything else is quoted by the JSON library.
  const bool plain =
      std::all_of(type.begin(), type.end(), [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
  if (plain) {
    out += '"';
    out += type;
    out += '"';
  } else {
    // dump() supplies the surrounding quotes itself, which is why this branch adds none.
    out += nlohmann::json(type).dump();
  }
  out += ",\"Data\":{\"Fails\":";
  append(data.Fails);
  out += ",\"Duration\":";
  // The length before the number shows afterwards whether anything was written. A non-finite
  // duration, or a failed conversion, leaves it unchanged and a 0 goes in; an empty place after
  // the colon would make the whole record invalid JSON.
  const std::size_t durationAt = out.size();
  if (std::isfinite(data.Duration)) append(data.Duration);  // JSON has no infinity or NaN
  if (out.size() == durationAt) out += '0';
  out += ",\"Retries\":";
  append(data.Retries);
  out += ",\"Skipped\":";
  out += data.Skipped ? "true" : "false";
  out += ",\"Hint\":";
  out += data.Hint ? "true" : "false";
  out += "}}";
}

// Fills a local record and returns it only when each member present has passed its check, so a
// caller sees a whole record or nothing, not a half-read one.
std::optional<LevelUserData::ParsedMetaData> LevelUserData::ReadMetaData(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const std::optional<nlohmann::json> read = engine::readJson(text);
  if (!read || !read->is_object()) return std::nullopt;
  const nlohmann::json& j = *read;
  ParsedMetaData parsed;
  // A missing "Level" keeps 0 and a missing "Type" stays empty; a member that is there with the
  // wrong kind rejects the record.
  if (auto it = j.find("Level"); it != j.end()) {
    auto level = ToInt32(*it);
    if (!level) return std::nullopt;
    parsed.Level = *level;
  }
  if (auto it = j.find("Type"); it != j.end()) {
    if (!it->is_string()) return std::nullopt;
    parsed.Type = it->get<std::string>();
  }
  // A record without its statistics is unreadable: a null record would reach the counters.
  auto data = j.find("Data");
  if (data == j.end() || !data->is_object()) return std::nullopt;
  auto record = std::make_shared<LevelMetaData>();
  // Pairs each member name with the address of its field, so both integers pass the same check. A
  // name that is absent leaves its field at the value the new record started with.
  for (auto [key, field] : {std::pair{"Fails", &record->Fails}, std::pair{"Retries", &record->Retries}}) {
    if (auto it = data->find(key); it != data->end()) {
      auto value = ToInt32(*it);
      if (!value) return std::nullopt;
      *field = *value;
    }
  }
  if (auto it = data->find("Duration"); it != data->end()) {
    const std::optional<float> duration = engine::jsonNumber<float>(*it);
    if (!duration) return std::nullopt;
    record->Duration = *duration;
  }
  // Flags have to be JSON true or false; a 0 or 1 is refused.
  for (auto [key, field] : {std::pair{"Skipped", &record->Skipped}, std::pair{"Hint", &record->Hint}}) {
    if (auto it = data->find(key); it != data->end()) {
      if (!it->is_boolean()) return std::nullopt;
      *field = it->get<bool>();
    }
  }
  parsed.Data = std::move(record);
  return parsed;
}

// --- migration -----------------------------------------------------------------------------

void LevelUserDataMigrationSystem::Migrate(const std::string& oldKey, const std::string& newKey) {
  // Makes a repeated run harmless: once the old key has been deleted, nothing more is moved.
  if (!Store().hasKey(oldKey)) return;
  const int old = Store().getInt(oldKey);
  // The old value is also the default for the new key, so a missing new key takes it over. Old 12
  // and new 9 give 12; old 12 and new 15 keep 15, so progress made under the new key is not
  // lowered.
  Store().setInt(newKey, std::max(old, Store().getInt(newKey, old)));
  // Deleted after the write: a run that ends between the two steps still has the old value, and
  // taking the larger again gives the same result.
  Store().deleteKey(oldKey);
}

void LevelUserDataMigrationSystem::Initialize() {
  AppEntity* game = contexts_.app().activeGameEntity();
  // Without a game name Key returns the bare suffix, and the old progress would move to a row that
  // no named game reads. Leaving early keeps the old keys for a later start.
  if (!contexts_.app().isActiveGame() || game == nullptr || !game->hasGame()) return;
  Migrate(LevelUserData::kOldCompletedLevelsKey, LevelUserData::Key(contexts_, ".CompletedLevels"));
  Migrate(LevelUserData::kOldHighestLevelKey, LevelUserData::Key(contexts_, ".HighestLevel"));
}

// --- progress ------------------------------------------------------------------------------

CompletedLevelsUserDataSystem::CompletedLevelsUserDataSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(
          contexts.game().CreateCollector({GameMatcher::CompletedLevels().Added(), GameMatcher::LevelComplete().Added(),
                                           GameMatcher::LevelComplete().Removed()})),
      contexts_(contexts) {}

void CompletedLevelsUserDataSystem::Initialize() {
  const std::string key = LevelUserData::Key(contexts_, ".CompletedLevels");
  // A row the store cannot read as a whole number (another program wrote a text or an unknown
  // type there) reads as the default, and storing that back would send the player to the first
  // level. The running level's record names the progress it belongs to: that is the last
  // progress known, and it is taken instead.
  if (Unreadable(key)) {
    // The record is used only when its own level index is valid; otherwise the second message is
    // logged and the normal read below supplies the value.
    if (const auto recorded = RecordedProgress(contexts_)) {
      ecs::GetLogger("LevelUserData")
          .Errorf("The stored {} cannot be read; the running level's record belongs to progress {}, which is taken",
                  key, *recorded);
      contexts_.game().ReplaceCompletedLevels(*recorded);
      return;
    }
    ecs::GetLogger("LevelUserData")
        .Errorf("The stored {} cannot be read and no level record names the progress; it starts at 0", key);
  }
  contexts_.game().ReplaceCompletedLevels(StoredProgress(key));
}

// Also runs when LevelComplete is removed. WinStands then forgets the win, and the row is written
// from the component again. For a win at 7 the row becomes 8 while the component stays 7, and once
// the component itself reaches 8 the row is 8 from the second branch.
void CompletedLevelsUserDataSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  GameContext& game = contexts_.game();
  // A won level stores the next level's progress at once, as the tear-down does: a run that
  // ends without one (killed on the complete popup, a crash) must not lose the win.
  if (WinStands(game, wonAt_))
    TearDown();
  else if (game.hasCompletedLevels())
    Store().setInt(LevelUserData::Key(contexts_, ".CompletedLevels"), game.completedLevels().Value);
}

// Writes to the store alone and leaves the component unchanged, so ExecuteEntities can call it
// repeatedly during one win and store the same number. With no standing win the row is left as
// ExecuteEntities wrote it.
void CompletedLevelsUserDataSystem::TearDown() {
  GameContext& game = contexts_.game();
  if (!WinStands(game, wonAt_)) return;
  Store().setInt(LevelUserData::Key(contexts_, ".CompletedLevels"), NextProgress(CompletedLevels(game)));
}

// LevelComplete is watched in both directions: its arrival stores the next level ahead, its
// removal brings the row back to the component. A change of CompletedLevels alone does not wake
// this system.
HighestLevelUserDataSystem::HighestLevelUserDataSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(
          contexts.game().CreateCollector({GameMatcher::HighestLevel().Added(), GameMatcher::LevelComplete().Added(),
                                           GameMatcher::LevelComplete().Removed()})),
      contexts_(contexts) {}

void HighestLevelUserDataSystem::Initialize() {
  const std::string key = LevelUserData::Key(contexts_, ".HighestLevel");
  // The highest level picks the board a restart builds: read as 0 from a damaged row, a player
  // far on would play the first boards again. It follows the progress (held at the last
  // configured level, which the level bookkeeping applies at the next start), so the stored
  // progress, or the running level's record, stands in for it.
  if (Unreadable(key)) {
    const std::string progressKey = LevelUserData::Key(contexts_, ".CompletedLevels");
    // Two sources are tried in order: the stored progress if it is readable, then the index in the
    // running level's record. If neither gives a number, the ordinary read at the end of the
    // method decides.
    std::optional<int> progress;
    // Clamped directly and not through StoredProgress, whose range message
    // CompletedLevelsUserDataSystem already logs for this same row.
    if (!Unreadable(progressKey)) progress = std::clamp(Store().getInt(progressKey), 0, LevelService::kMaxProgress);
    if (!progress) progress = RecordedProgress(contexts_);
    if (progress) {
      ecs::GetLogger("LevelUserData").Errorf("The stored {} cannot be read; the progress {} is taken", key, *progress);
      contexts_.game().ReplaceHighestLevel(*progress);
      return;
    }
  }
  contexts_.game().ReplaceHighestLevel(StoredProgress(key));
}

void HighestLevelUserDataSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  GameContext& game = contexts_.game();
  // As the progress: a won level stores the next level's at once.
  if (WinStands(game, wonAt_))
    TearDown();
  else if (game.hasHighestLevel())
    Store().setInt(LevelUserData::Key(contexts_, ".HighestLevel"), game.highestLevel().Value);
}

void HighestLevelUserDataSystem::TearDown() {
  GameContext& game = contexts_.game();
  if (!WinStands(game, wonAt_)) return;
  const int highest = HighestLevel(game);
  const int completed = NextProgress(CompletedLevels(game));
  const int count = LevelCount(game);
  // Below the last configured level the win moves one level up; from the last one on, the raised
  // progress is taken and the clamp holds it. With 10 levels, highest 4 and progress 4 store 5.
  // Highest 9 and progress 12 give 13, which the upper bound 9 brings back to 9.
  const int next = highest < count - 1 ? highest + 1 : completed;
  Store().setInt(LevelUserData::Key(contexts_, ".HighestLevel"),
                 LevelUserData::ClampLowFirst(next, std::min(highest, completed), count - 1));
}

// --- statistics record ---------------------------------------------------------------------

CurrentLevelMetaDataUserDataSystem::CurrentLevelMetaDataUserDataSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::CurrentLevelMetaData().Added())),
      contexts_(contexts) {
  // Static, so the system constructed last decides which contexts LoadMetaData uses. The pointer
  // does not own them: ForgetContexts has to be called before they are destroyed, or a later load
  // would follow a dangling pointer.
  recorded_ = &contexts;
}

// Static so that a reload needs no system instance; Initialize uses the same path.
void CurrentLevelMetaDataUserDataSystem::LoadMetaData() {
  Contexts& contexts = recorded_ ? *recorded_ : Contexts::sharedInstance();
  const std::string key = LevelUserData::Key(contexts, kMetaDataSuffix);
  const std::string stored = Store().getString(key);
  auto parsed = LevelUserData::ReadMetaData(stored);
  if (!parsed) {
    // An empty text means that no record was stored, which is ordinary and passes silently; text
    // that is there but fails to parse is logged. Either way the component stays untouched.
    if (!stored.empty())
      ecs::GetLogger("LevelUserData")
          .Errorf("The stored {} is not a level record; the running level's statistics start afresh", key);
    return;
  }
  contexts.game().ReplaceCurrentLevelMetaData(parsed->Level, kNormalType, parsed->Data);
}

void CurrentLevelMetaDataUserDataSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  GameContext& game = contexts_.game();
  // There is one statistics row per game, so storing a level of another type would overwrite the
  // normal level's record.
  if (!game.hasCurrentLevelMetaData() || !IsNormalTypeOrAbsent(game)) return;
  const CurrentLevelMetaData& meta = game.currentLevelMetaData();
  // The component may hold a null record, and the write below dereferences it.
  if (!meta.Data) return;
  LevelUserData::Key(contexts_, kMetaDataSuffix, key_);
  LevelUserData::WriteMetaData(meta.Level, meta.Type, *meta.Data, record_);
  Store().setString(key_, record_);
}

// --- counters ------------------------------------------------------------------------------

TotalLevelUserDataSystem::TotalLevelUserDataSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::TotalLevels().Added())),
      contexts_(contexts) {}

// Puts the component in place even when the row is missing, with the value 0.
void TotalLevelUserDataSystem::Initialize() {
  contexts_.game().ReplaceTotalLevels(Store().getInt(LevelUserData::Key(contexts_, ".Level.TotalLevels")));
}

void TotalLevelUserDataSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  GameContext& game = contexts_.game();
  // The component can be gone by the time the collected batch runs; the row then keeps its last
  // value.
  if (!game.hasTotalLevels()) return;
  Store().setInt(LevelUserData::Key(contexts_, ".Level.TotalLevels"), game.totalLevels().Value);
  LevelUserData::SetUserProperty("total_levels", std::to_string(game.totalLevels().Value));
}

// `component` and `access` must name the same counter: the first decides when the system wakes,
// the second what it loads and stores. The suffix is kept without the game's name, and the full
// key is built anew at each load and store.
GameStateCounterUserDataSystem::GameStateCounterUserDataSystem(Contexts& contexts, const ecs::Matcher& component,
                                                               std::string suffix, Access access)
    : ecs::ReactiveSystem<GameStateEntity>(contexts.gameState().CreateCollector(component.Added())),
      contexts_(contexts),
      suffix_(std::move(suffix)),
      access_(std::move(access)) {}

void GameStateCounterUserDataSystem::Initialize() {
  access_.replace(contexts_.gameState(), Store().getInt(LevelUserData::Key(contexts_, suffix_)));
}

// Asks the context and ignores the entity, because the accessors work on the context's single
// counter. If the counter has been removed since it was collected, the entities are dropped.
bool GameStateCounterUserDataSystem::Filter(GameStateEntity*) { return access_.get(contexts_.gameState()).has_value(); }

void GameStateCounterUserDataSystem::ExecuteEntities(std::vector<GameStateEntity*>&) {
  if (auto value = access_.get(contexts_.gameState())) Store().setInt(LevelUserData::Key(contexts_, suffix_), *value);
}

// Builds the reader and writer for one counter. The name is passed in two spellings because the
// generated members differ in their first letter: (HighScore, highScore) expands to hasHighScore,
// highScore and ReplaceHighScore.
#define LEVEL_COUNTER_ACCESS(Name, name)                               \
  GameStateCounterUserDataSystem::Access {                             \
    [](GameStateContext& state) -> std::optional<int> {                \
      if (!state.has##Name()) return std::nullopt;                     \
      return state.name().Value;                                       \
    },                                                                 \
        [](GameStateContext& state, int v) { state.Replace##Name(v); } \
  }

// This and the following constructors differ only in matcher, key suffix and accessors; loading
// and storing stay in the base class.
TotalLevelStartsUserDataSystem::TotalLevelStartsUserDataSystem(Contexts& c)
    : GameStateCounterUserDataSystem(c, GameStateMatcher::TotalLevelStarts(), ".TotalLevelStart",
                                     LEVEL_COUNTER_ACCESS(TotalLevelStarts, totalLevelStarts)) {}
// Loaded in later sessions too, so the count is kept, though TotalLevelStartsSystem raises it only
// during the first session.
TotalLevelStartsFirstSessionUserDataSystem::TotalLevelStartsFirstSessionUserDataSystem(Contexts& c)
    : GameStateCounterUserDataSystem(c, GameStateMatcher::TotalLevelStartsFirstSession(),
                                     ".TotalLevelStartsFirstSession",
                                     LEVEL_COUNTER_ACCESS(TotalLevelStartsFirstSession, totalLevelStartsFirstSession)) {
}
TotalLevelCompletesUserDataSystem::TotalLevelCompletesUserDataSystem(Contexts& c)
    : GameStateCounterUserDataSystem(c, GameStateMatcher::TotalLevelCompletes(), ".TotalLevelCompletes",
                                     LEVEL_COUNTER_ACCESS(TotalLevelCompletes, totalLevelCompletes)) {}
TotalLevelCompletesFirstSessionUserDataSystem::TotalLevelCompletesFirstSessionUserDataSystem(Contexts& c)
    : GameStateCounterUserDataSystem(
          c, GameStateMatcher::TotalLevelCompletesFirstSession(), ".TotalLevelCompletesFirstSession",
          LEVEL_COUNTER_ACCESS(TotalLevelCompletesFirstSession, totalLevelCompletesFirstSession)) {}
TotalLevelRetriesUserDataSystem::TotalLevelRetriesUserDataSystem(Contexts& c)
    : GameStateCounterUserDataSystem(c, GameStateMatcher::TotalLevelRetries(), ".TotalLevelRetries",
                                     LEVEL_COUNTER_ACCESS(TotalLevelRetries, totalLevelRetries)) {}
HighScoreUserDataSystem::HighScoreUserDataSystem(Contexts& c)
    : GameStateCounterUserDataSystem(c, GameStateMatcher::HighScore(), ".HighScore",
                                     LEVEL_COUNTER_ACCESS(HighScore, highScore)) {}

#undef LEVEL_COUNTER_ACCESS

void HighScoreUserDataSystem::Initialize() {
  GameStateContext& state = contexts_.gameState();
  const int stored = Store().getInt(LevelUserData::Key(contexts_, suffix_));
  if (state.hasHighScore())
    state.ReplaceHighScore(stored);
  else
    state.SetHighScore(stored);
}

// --- hint ----------------------------------------------------------------------------------

LevelHintUserDataSystem::LevelHintUserDataSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::LevelHint().AddedOrRemoved())),
      contexts_(contexts) {}

void LevelHintUserDataSystem::Initialize() {
  // A missing key leaves LevelHint absent instead of setting it to 0, because 0 is a valid
  // progress index and would mean a hint for the first level.
  if (Store().hasKey(LevelUserData::kHintKey))
    contexts_.game().ReplaceLevelHint(Store().getInt(LevelUserData::kHintKey));
}

// Handles both directions: a removed hint takes its row with it, or the next start would load the
// hint again.
void LevelHintUserDataSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  GameContext& game = contexts_.game();
  if (game.hasLevelHint())
    Store().setInt(LevelUserData::kHintKey, game.levelHint().Value);
  else
    Store().deleteKey(LevelUserData::kHintKey);
}

RemoveLevelHintSystem::RemoveLevelHintSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::CompletedLevels().Added())),
      contexts_(contexts) {}

bool RemoveLevelHintSystem::Filter(GameEntity* entity) {
  return entity->hasCompletedLevels() && contexts_.game().hasLevelHint();
}

void RemoveLevelHintSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  GameContext& game = contexts_.game();
  // A hint with value 7 survives CompletedLevels being replaced by 7 again and goes when it
  // becomes 8. The removal wakes LevelHintUserDataSystem, which deletes the stored row.
  if (game.hasLevelHint() && game.levelHint().Value != CompletedLevels(game)) game.RemoveLevelHint();
}

// --- counting systems ----------------------------------------------------------------------

namespace {

// Raises one counter by one, starting from 0 when it is absent, and goes through SaturatingAdd
// because plain signed overflow is undefined. Callers must guard the read of `value` themselves:
// arguments are evaluated before this body runs, so the check of `has` here comes too late to
// protect it.
void Increment(GameStateContext& state, bool (GameStateContext::*has)(), int value,
               void (GameStateContext::*replace)(std::int32_t)) {
  (state.*replace)(IntExtensions::SaturatingAdd((state.*has)() ? value : 0, 1));
}

}  // namespace

TotalLevelStartsSystem::TotalLevelStartsSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::StartLevel().Added())),
      contexts_(contexts) {}

void TotalLevelStartsSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  GameStateContext& s = contexts_.gameState();
  Increment(s, &GameStateContext::hasTotalLevelStarts, s.hasTotalLevelStarts() ? s.totalLevelStarts().Value : 0,
            &GameStateContext::ReplaceTotalLevelStarts);
  // The total above is raised in any session, so the first-session counter counts a part of it and
  // not a separate group.
  if (contexts_.app().isFirstSession())
    Increment(s, &GameStateContext::hasTotalLevelStartsFirstSession,
              s.hasTotalLevelStartsFirstSession() ? s.totalLevelStartsFirstSession().Value : 0,
              &GameStateContext::ReplaceTotalLevelStartsFirstSession);
}

TotalLevelCompletesSystem::TotalLevelCompletesSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::LevelComplete().Added())),
      contexts_(contexts) {}

void TotalLevelCompletesSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  GameStateContext& s = contexts_.gameState();
  Increment(s, &GameStateContext::hasTotalLevelCompletes,
            s.hasTotalLevelCompletes() ? s.totalLevelCompletes().Value : 0,
            &GameStateContext::ReplaceTotalLevelCompletes);
  if (contexts_.app().isFirstSession())
    Increment(s, &GameStateContext::hasTotalLevelCompletesFirstSession,
              s.hasTotalLevelCompletesFirstSession() ? s.totalLevelCompletesFirstSession().Value : 0,
              &GameStateContext::ReplaceTotalLevelCompletesFirstSession);
}

TotalLevelRetriesSystem::TotalLevelRetriesSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::StartLevel().Added())),
      contexts_(contexts) {}

void TotalLevelRetriesSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  GameContext& game = contexts_.game();
  if (!game.hasCurrentLevelMetaData() || !game.currentLevelMetaData().Data) return;
  const LevelMetaData& data = *game.currentLevelMetaData().Data;
  // No fails and no retries mean a first attempt, which is not a retry. The size of the numbers
  // does not matter: 2 fails and 1 retry still add one, for this start.
  if (data.Retries <= 0 && data.Fails <= 0) return;
  GameStateContext& s = contexts_.gameState();
  Increment(s, &GameStateContext::hasTotalLevelRetries, s.hasTotalLevelRetries() ? s.totalLevelRetries().Value : 0,
            &GameStateContext::ReplaceTotalLevelRetries);
}

// --- highest level, high score -------------------------------------------------------------

HighestLevelSystem::HighestLevelSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::CurrentLevel().Added())),
      contexts_(contexts) {}

void HighestLevelSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  GameContext& game = contexts_.game();
  if (!IsNormalTypeOrAbsent(game) || !game.hasCurrentLevel()) return;
  // The lower bound lets the highest level fall, but not below the smaller of itself and the
  // progress. With highest 6, progress 4 and 20 levels, current level 5 gives 5, current level 2
  // gives 4 and current level 25 gives 19.
  const int low = std::min(HighestLevel(game), CompletedLevels(game));
  game.ReplaceHighestLevel(LevelUserData::ClampLowFirst(game.currentLevel().Value, low, LevelCount(game) - 1));
  // Read back after the replace, so the property carries the clamped level, counted from 1: a
  // HighestLevel of 5 is sent as "6".
  LevelUserData::SetUserProperty("highest_level",
                                 std::to_string(IntExtensions::SaturatingAdd(game.highestLevel().Value, 1)));
}

HighScoreSystem::HighScoreSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameStateEntity>(contexts.gameState().CreateCollector(GameStateMatcher::Score().Added())),
      contexts_(contexts) {}

void HighScoreSystem::ExecuteEntities(std::vector<GameStateEntity*>&) {
  GameStateContext& s = contexts_.gameState();
  if (!s.hasScore()) return;
  // An equal score writes nothing, so the component is not replaced needlessly. An absent high
  // score counts as 0, and a score of 0 or less therefore does not create one.
  if (s.score().Value > (s.hasHighScore() ? s.highScore().Value : 0)) s.ReplaceHighScore(s.score().Value);
}
