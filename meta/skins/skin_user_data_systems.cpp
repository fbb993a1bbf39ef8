/*
 * Carries skin state between the settings store and the Game context. At start, Initialize reads
 * stored text or numbers into components; later changes reach ExecuteEntities through collectors
 * made in the constructors, and are written under the same keys. The order of the Initialize calls
 * matters: migration comes first, the skin entities must exist before ids are looked up, unlocked
 * flags must be loaded before the selection, and the selection before the previous selection. The
 * systems share no fields, only the store, the contexts and the key rule in SkinKey.
 */
#include "meta/skins/skin_user_data_systems.h"

#include "entity/app/generated/App.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/config/user_settings.h"
#include "frame/core/date_time.h"
#include "frame/core/time_service.h"
#include "meta/skins/skin_service.h"
#include "platform/ecs/logging.h"

#include <algorithm>
#include <charconv>
#include <chrono>

namespace {

constexpr const char* kOldPrefix = "Game";

engine::SettingsStore& Store() { return UserSettings::Store(); }

ecs::Logger& SkinUserDataSystemsLog() {
  static ecs::Logger& logger = ecs::GetLogger("SkinUserData");
  return logger;
}

// Strips blanks at both ends and keeps those inside, so " a b " becomes "a b". Text made only of
// blanks gives an empty string; without that early return, substr would be called with npos and
// throw.
std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n\f\v");
  return text.substr(first, last - first + 1);
}

std::vector<std::string> ReadSet(const std::string& key) { return SkinIdSet::Read(Store().getString(key)); }

// The skin entities in catalogue (creation) order.
std::vector<GameEntity*> CatalogueSkins(GameContext& game) {
  // Entities lacking an id or a type are left out because the callers read both without checking.
  // The sort makes "first skin of a type" depend on creation order and not on the order of the
  // group.
  std::vector<GameEntity*> skins;
  for (GameEntity* e : game.GetGroup(GameMatcher::SkinData()))
    if (e->hasSkinId() && e->hasSkinType()) skins.push_back(e);
  std::stable_sort(skins.begin(), skins.end(),
                   [](GameEntity* a, GameEntity* b) { return a->creationIndex() < b->creationIndex(); });
  return skins;
}

}  // namespace

// --- id sets -------------------------------------------------------------------------------

std::vector<std::string> SkinIdSet::Read(const std::string& text) {
  // For "a,,b" the pieces start at 0, 2 and 3: "a" is kept, the empty middle piece is skipped, and
  // "b" runs to the end of the text. The last step moves start to 5, past the size of 4, which
  // ends the loop. Repeated ids are kept.
  std::vector<std::string> ids;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    if (comma > start) ids.push_back(Trim(text.substr(start, comma - start)));
    start = comma + 1;
  }
  return ids;
}

// An id must not contain a comma, since Read would split it into several ids.
std::string SkinIdSet::Write(const std::vector<std::string>& ids) {
  std::string text;
  for (const auto& id : ids) {
    if (id.empty()) continue;
    const std::string trimmed = Trim(id);
    // The separator depends on the text so far and not on the position in the list, so a skipped
    // first id leaves no leading comma: "", "a", "b" gives "a, b".
    if (!text.empty()) text += ", ";
    text += trimmed;
  }
  return text;
}

// The active game is looked up on every call, so a key always follows the game that is active at
// that moment and should not be kept across a change of game.
std::string SkinKey(Contexts& contexts, const std::string& suffix) {
  AppEntity* game = contexts.app().activeGameEntity();
  return game && game->hasGame() ? game->game().GameName + suffix : suffix;
}

// --- migration -----------------------------------------------------------------------------

bool SkinUserDataMigrationSystem::CombineCSVsMigration(const std::string& oldKey, const std::string& newKey) {
  // The result reports that the old key existed, even if its set was empty; Initialize bases a
  // later step on it.
  if (!Store().hasKey(oldKey)) return false;
  // With old "a, b, a" and new "c, b", the first loop appends only "c", giving a, b, a, c. The
  // second loop then removes the repeat that came from the old set, and "a, b, c" is stored.
  std::vector<std::string> merged = ReadSet(oldKey);
  for (const auto& id : ReadSet(newKey))
    if (std::find(merged.begin(), merged.end(), id) == merged.end()) merged.push_back(id);
  // Each id once, old ones first.
  std::vector<std::string> unique;
  for (const auto& id : merged)
    if (std::find(unique.begin(), unique.end(), id) == unique.end()) unique.push_back(id);
  // The merged set is written before the old key is deleted, so stopping between the two loses
  // nothing, and merging again gives the same set.
  Store().setString(newKey, SkinIdSet::Write(unique));
  Store().deleteKey(oldKey);
  return true;
}

void SkinUserDataMigrationSystem::MigrateSkinProgress(const std::string& oldKey, const std::string& newKey) {
  if (!Store().hasKey(oldKey)) return;
  const int oldValue = Store().getInt(oldKey, 0);
  // An old 40 and a new 25 give 40. The new key is tested first because its default of 0 would
  // otherwise win over a negative old value. The range is not limited here;
  // SkinProgressUserDataSystem does that on loading.
  const int value = Store().hasKey(newKey) ? std::max(oldValue, Store().getInt(newKey, 0)) : oldValue;
  Store().setInt(newKey, value);
  Store().deleteKey(oldKey);
}

void SkinUserDataMigrationSystem::MigrateProgressSkin(const std::string& oldKey, const std::string& newKey,
                                                      const std::vector<std::string>& exclusions) {
  if (Store().hasKey(oldKey)) {
    // A value already under the new key wins, and the old text is then discarded.
    if (!Store().hasKey(newKey)) Store().setString(newKey, Store().getString(oldKey));
    Store().deleteKey(oldKey);
  }
  // This check also runs when there was no old key, so it can remove a value that was under the
  // new key all along. The id is compared exactly as stored, without trimming.
  if (Store().hasKey(newKey)) {
    const std::string id = Store().getString(newKey);
    if (std::find(exclusions.begin(), exclusions.end(), id) != exclusions.end()) Store().deleteKey(newKey);
  }
}

void SkinUserDataMigrationSystem::MigrateSelectedSkin(const std::string& oldKey, const std::string& newKey) {
  // As the old key stays, this runs again at later starts, but it changes nothing once the new key
  // exists.
  if (Store().hasKey(oldKey) && !Store().hasKey(newKey)) Store().setString(newKey, Store().getString(oldKey));
}

void SkinUserDataMigrationSystem::Initialize() {
  AppEntity* game = contexts_.app().activeGameEntity();
  // Without a game name the new keys would have no prefix, so nothing is moved and the old keys
  // wait for a later start.
  if (!game || !game->hasGame()) return;
  const std::string g = game->game().GameName;
  const std::string o = kOldPrefix;
  // The merge deletes the old key, so the fact that it existed must be remembered here for the
  // test below.
  const bool hadUnlockable = CombineCSVsMigration(o + ".Skin.Unlockable", g + ".Skin.Unlockable");
  CombineCSVsMigration(o + ".Skin.Unlocked", g + ".Skin.Unlocked");
  CombineCSVsMigration(o + ".Skin.Seen", g + ".Skin.Seen");
  MigrateSkinProgress(o + ".Skin.Progress", g + ".Skin.Progress");
  if (hadUnlockable) {
    // Read after the unlocked sets were merged, so that ids from both layouts count. A progress
    // skin that is already unlocked is thereby dropped.
    const std::vector<std::string> exclusions = ReadSet(g + ".Skin.Unlocked");
    MigrateProgressSkin(o + ".Skin.Progress.PreviousSkin", g + ".Skin.Progress.PreviousSkin", exclusions);
    MigrateProgressSkin(o + ".Skin.Progress.CurrentSkin", g + ".Skin.Progress.CurrentSkin", exclusions);
  }
  // Selections are stored per skin type, so both keys are moved once for each type the service
  // lists.
  for (const auto& type : SkinService::GetSkinTypes()) {
    MigrateSelectedSkin(o + ".Skin.PreviousSelected." + type, g + ".Skin.PreviousSelected." + type);
    MigrateSelectedSkin(o + ".Skin.Selected." + type, g + ".Skin.Selected." + type);
  }
}

// --- flags as id sets ----------------------------------------------------------------------

SkinFlagUserDataSystem::SkinFlagUserDataSystem(Contexts& contexts, const ecs::Matcher& flag, std::string suffix,
                                               Has has, Set set)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(flag.AddedOrRemoved())),
      contexts_(contexts),
      suffix_(std::move(suffix)),
      has_(has),
      set_(set) {}

std::string SkinFlagUserDataSystem::Key() const { return SkinKey(contexts_, suffix_); }

void SkinFlagUserDataSystem::Initialize() {
  // Ids that name no skin are passed over but not removed from the store; ExecuteEntities keeps
  // them when it rewrites the set.
  for (const auto& id : ReadSet(Key()))
    if (GameEntity* e = ContextsExtensions::GetEntityWithSkinId(contexts_.game(), id)) (e->*set_)(true);
}

void SkinFlagUserDataSystem::ExecuteEntities(std::vector<GameEntity*>& entities) {
  const std::string key = Key();
  // Starting from the stored set, and not from the entities, preserves ids that have no entity
  // now. With "a, b" stored, setting the flag on c and clearing it on a stores "b, c".
  std::vector<std::string> ids = ReadSet(key);
  for (GameEntity* e : entities) {
    const std::string& id = e->skinId().Value;
    const bool present = std::find(ids.begin(), ids.end(), id) != ids.end();
    if ((e->*has_)()) {
      // The flag may be collected again for an id already in the set, for example after loading,
      // so the test prevents duplicates.
      if (!present) ids.push_back(id);
    } else {
      ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
    }
  }
  Store().setString(key, SkinIdSet::Write(ids));
}

// The getter and the setter of a flag share one name, and the casts to Has and Set pick the right
// overload. Suffix can be passed to the base constructor because it is a static constant of the
// derived class. A new flag system needs a class declaring Suffix and one line below.
#define SKIN_FLAG_SYSTEM(System, Flag)                                                                         \
  System::System(Contexts& contexts)                                                                           \
      : SkinFlagUserDataSystem(contexts, GameMatcher::Flag(), Suffix, static_cast<Has>(&GameEntity::is##Flag), \
                               static_cast<Set>(&GameEntity::is##Flag)) {}
SKIN_FLAG_SYSTEM(SkinSeenUserDataSystem, SkinSeen)
SKIN_FLAG_SYSTEM(SkinUnlockedUserDataSystem, SkinUnlocked)
SKIN_FLAG_SYSTEM(SkinUnlockableUserDataSystem, SkinUnlockable)
#undef SKIN_FLAG_SYSTEM

// --- unlock times --------------------------------------------------------------------------

SkinTimeUnlockUserDataSystem::SkinTimeUnlockUserDataSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::SkinUnlockTime().Added())),
      contexts_(contexts) {}

long long SkinTimeUnlockUserDataSystem::ParseTicks(const std::string& text) {
  long long ticks = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, ticks);
  // The whole text must be consumed: "12x" stops early, " 12" fails at the blank, and a number too
  // large for long long sets an error. All of these give 0.
  if (ec != std::errc() || ptr != end || text.empty()) return 0;
  // A leading minus does parse, so "-5" is only rejected here.
  if (ticks < 0 || ticks > MaxTicks) return 0;
  return ticks;
}

void SkinTimeUnlockUserDataSystem::Initialize() {
  // The time service's clock is preferred; the system clock stands in when no service instance
  // exists.
  const DateTime now = TimeService::Instance ? TimeService::Instance->UtcNow() : std::chrono::system_clock::now();
  for (GameEntity* e : CatalogueSkins(contexts_.game())) {
    const auto& skin = e->skinData().Value;
    if (!skin || skin->UnlockType != SkinUnlockType::Time) continue;
    // For Time skins the unlock order is a delay in seconds: 3600 means one hour after this start.
    const DateTime fallback = now + std::chrono::seconds(skin->UnlockOrder);
    const std::string key = SkinKey(contexts_, KeyPattern + e->skinId().Value);
    // The fallback is turned into text so that stored and new values take the same path through
    // ParseTicks. Nothing is stored here: adding the component below triggers the collector, and
    // ExecuteEntities writes the moment, which later starts then read instead of computing a new
    // one.
    const std::string text = Store().getString(key, std::to_string(DateTimeTicks::ToTicks(fallback)));
    const long long ticks = ParseTicks(text);
    // ParseTicks returns 0 both for a stored "0" and for bad text, so the text itself decides
    // whether to warn.
    if (ticks == 0 && text != "0")
      SkinUserDataSystemsLog().Warn("The stored unlock time of skin " + e->skinId().Value +
                                    " is unreadable; it unlocks now");
    e->AddSkinUnlockTime(DateTimeTicks::FromTicks(ticks));
  }
}

void SkinTimeUnlockUserDataSystem::ExecuteEntities(std::vector<GameEntity*>& entities) {
  for (GameEntity* e : entities)
    Store().setString(SkinKey(contexts_, KeyPattern + e->skinId().Value),
                      std::to_string(DateTimeTicks::ToTicks(e->skinUnlockTime().Value)));
}

// --- selection -----------------------------------------------------------------------------

SelectedSkinUserDataSystem::SelectedSkinUserDataSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::SkinSelected().Added())),
      contexts_(contexts) {}

void SelectedSkinUserDataSystem::Initialize() {
  GameContext& game = contexts_.game();
  for (const auto& type : SkinService::GetSkinTypes()) {
    std::string id = Store().getString(SkinKey(contexts_, Suffix + type));
    GameEntity* stored = ContextsExtensions::GetEntityWithSkinId(game, id);
    // The stored id is checked for existence and for not being Disabled. An entity without an
    // unlock type is treated like a missing skin.
    if (!stored || !stored->hasSkinUnlockType() || stored->skinUnlockType().Value == SkinUnlockType::Disabled) {
      const auto skins = CatalogueSkins(game);
      // This reads the unlocked flags, so SkinUnlockedUserDataSystem must have been initialized
      // before; otherwise stored unlocks are not seen and the fallback may pick another skin.
      auto first = std::find_if(skins.begin(), skins.end(),
                                [&](GameEntity* e) { return e->isSkinUnlocked() && e->skinType().Value == type; });
      if (first == skins.end()) {
        // The catalogue should give every type a default-unlocked skin; without one the
        // type's first skin is worn rather than none.
        first = std::find_if(skins.begin(), skins.end(), [&](GameEntity* e) { return e->skinType().Value == type; });
        SkinUserDataSystemsLog().Error("No skin of type " + type + " is unlocked; selecting its first catalogue skin");
      }
      // A type without skins gets no selection entity, so code looking one up must cope with null,
      // as PreviousSelectedSkinUserDataSystem does.
      if (first == skins.end()) continue;
      id = (*first)->skinId().Value;
    }
    // One entity is made per skin type. Adding the component also makes the collector pick it up,
    // so an id chosen as a fallback gets stored too.
    game.CreateEntity()->AddSkinSelected(type, id);
  }
}

void SelectedSkinUserDataSystem::ExecuteEntities(std::vector<GameEntity*>& entities) {
  for (GameEntity* e : entities) {
    const auto& selected = e->skinSelected();
    // The type is part of the key, so several types changed in one batch do not overwrite each
    // other.
    Store().setString(SkinKey(contexts_, Suffix + selected.Type), selected.Id);
  }
}

PreviousSelectedSkinUserDataSystem::PreviousSelectedSkinUserDataSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::SkinPreviousSelected().Added())),
      contexts_(contexts) {}

void PreviousSelectedSkinUserDataSystem::Initialize() {
  GameContext& game = contexts_.game();
  for (const auto& type : SkinService::GetSkinTypes()) {
    std::string id = Store().getString(SkinKey(contexts_, Suffix + type));
    // Only existence is checked here, so a stored skin that is Disabled is kept, unlike in the
    // selection.
    if (!ContextsExtensions::GetEntityWithSkinId(game, id)) {
      // This needs the entities made by SelectedSkinUserDataSystem::Initialize, so that system has
      // to run first.
      GameEntity* selected = ContextsExtensions::GetEntityWithSkinSelected(game, type);
      id = selected ? selected->skinSelected().Id : std::string();
    }
    // The entity is made even if no selection was found; its id is then empty.
    game.CreateEntity()->AddSkinPreviousSelected(type, id);
  }
}

void PreviousSelectedSkinUserDataSystem::ExecuteEntities(std::vector<GameEntity*>& entities) {
  for (GameEntity* e : entities) {
    const auto& previous = e->skinPreviousSelected();
    Store().setString(SkinKey(contexts_, Suffix + previous.Type), previous.Id);
  }
}

// --- progress skin -------------------------------------------------------------------------

SkinProgressUserDataSystem::SkinProgressUserDataSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::SkinProgress().Added())),
      contexts_(contexts) {}

void SkinProgressUserDataSystem::Initialize() {
  // A percentage: a stored value outside 0 to 100 is read as the nearest one.
  const std::string key = SkinKey(contexts_, Suffix);
  const int stored = Store().getInt(key, 0);
  // A stored 130 is read as 100 and a stored -5 as 0. The limited value is the one that enters the
  // context.
  const int progress = std::clamp(stored, 0, 100);
  if (progress != stored)
    SkinUserDataSystemsLog().Warn("The stored " + key + " of " + std::to_string(stored) +
                                  " lies outside 0 to 100; it is read as " + std::to_string(progress));
  contexts_.game().ReplaceSkinProgress(progress);
}

void SkinProgressUserDataSystem::ExecuteEntities(std::vector<GameEntity*>& entities) {
  // There is one progress value for the whole game, so only the last collected entity counts. The
  // list must not be empty, since back() would then be undefined.
  Store().setInt(SkinKey(contexts_, Suffix), entities.back()->skinProgress().Value);
}

// Defines constructor, loading and storing for a system that keeps a single skin id. An id that is
// empty or names no skin leaves the component unset, and the stored text stays until the next
// change. The accessor is a separate argument because the preprocessor cannot turn the first
// letter of Component into lower case.
#define SKIN_PROGRESS_SKIN_SYSTEM(System, Component, accessor)                                              \
  System::System(Contexts& contexts)                                                                        \
      : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::Component().Added())), \
        contexts_(contexts) {}                                                                              \
  void System::Initialize() {                                                                               \
    const std::string id = Store().getString(SkinKey(contexts_, Suffix));                                   \
    if (!id.empty() && ContextsExtensions::GetEntityWithSkinId(contexts_.game(), id))                       \
      contexts_.game().Replace##Component(id);                                                              \
  }                                                                                                         \
  void System::ExecuteEntities(std::vector<GameEntity*>& entities) {                                        \
    Store().setString(SkinKey(contexts_, Suffix), entities.back()->accessor().Value);                       \
  }
SKIN_PROGRESS_SKIN_SYSTEM(SkinProgressCurrentSkinUserDataSystem, SkinProgressCurrentSkin, skinProgressCurrentSkin)
SKIN_PROGRESS_SKIN_SYSTEM(SkinProgressPreviousSkinUserDataSystem, SkinProgressPreviousSkin, skinProgressPreviousSkin)
#undef SKIN_PROGRESS_SKIN_SYSTEM
