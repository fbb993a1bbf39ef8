#pragma once
// The stored skin state: one system per stored value loads it into the Game context when the
// hosted game starts (Initialize) and writes it back whenever it changes (reactive Execute),
// and SkinUserDataMigrationSystem first moves values from the older "Game." key layout.
//
// Keys begin with the active game's name (G): G + ".Skin.Seen", ".Skin.Unlocked",
// ".Skin.Unlockable" (id sets), ".Skin.UnlockTime.<id>" (ticks), ".Skin.Selected.<type>",
// ".Skin.PreviousSelected.<type>" (ids), ".Skin.Progress" (int), ".Skin.Progress.CurrentSkin"
// and ".Skin.Progress.PreviousSkin" (ids). Values go to UserSettings::Store().
#include "entity/game/generated/GameContext.h"
#include "platform/ecs/systems.h"

#include <string>
#include <vector>

class Contexts;

// The stored id-set text.
namespace SkinIdSet {
// Split at every comma, pieces of length zero dropped, the rest trimmed (a piece of blanks
// becomes an empty id, which names no skin).
std::vector<std::string> Read(const std::string& text);
// Empty ids dropped, the rest trimmed, joined with ", ".
std::string Write(const std::vector<std::string>& ids);
}  // namespace SkinIdSet

// The active game's name followed by `suffix`; the bare suffix while no game is active.
std::string SkinKey(Contexts& contexts, const std::string& suffix);

// Moves the older key layout ("Game.Skin...") into the current one; nothing without an active
// game. See the merge rules at each step in the source.
class SkinUserDataMigrationSystem final : public ecs::IInitializeSystem {
 public:
  explicit SkinUserDataMigrationSystem(Contexts& contexts) : contexts_(contexts) {}
  void Initialize() override;

  // Merges the old id set into the new one (old ids first, then new ids not among them) and
  // deletes the old key; true when the old key existed.
  static bool CombineCSVsMigration(const std::string& oldKey, const std::string& newKey);
  // The new key becomes the larger of the two integers; the old key goes.
  static void MigrateSkinProgress(const std::string& oldKey, const std::string& newKey);
  // Copies the old text when the new key is absent and deletes the old key; then drops the
  // new key when it names one of the exclusions.
  static void MigrateProgressSkin(const std::string& oldKey, const std::string& newKey,
                                  const std::vector<std::string>& exclusions);
  // Copies the old text when the new key is absent; the old key stays.
  static void MigrateSelectedSkin(const std::string& oldKey, const std::string& newKey);

 private:
  Contexts& contexts_;
};

// A flag on skin entities stored as an id set: loaded by setting the flag on every stored id
// that names a skin; stored by re-reading the set and applying only the collected entities.
class SkinFlagUserDataSystem : public ecs::IInitializeSystem, public ecs::ReactiveSystem<GameEntity> {
 public:
  std::string Key() const;
  void Initialize() override;
  bool Filter(GameEntity* entity) override { return entity->hasSkinId(); }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 protected:
  using Has = bool (GameEntity::*)() const;
  using Set = void (GameEntity::*)(bool);
  SkinFlagUserDataSystem(Contexts& contexts, const ecs::Matcher& flag, std::string suffix, Has has, Set set);

 private:
  Contexts& contexts_;
  std::string suffix_;
  Has has_;
  Set set_;
};

class SkinSeenUserDataSystem final : public SkinFlagUserDataSystem {
 public:
  static constexpr const char* Suffix = ".Skin.Seen";
  explicit SkinSeenUserDataSystem(Contexts& contexts);
};
class SkinUnlockedUserDataSystem final : public SkinFlagUserDataSystem {
 public:
  static constexpr const char* Suffix = ".Skin.Unlocked";
  explicit SkinUnlockedUserDataSystem(Contexts& contexts);
};
class SkinUnlockableUserDataSystem final : public SkinFlagUserDataSystem {
 public:
  static constexpr const char* Suffix = ".Skin.Unlockable";
  explicit SkinUnlockableUserDataSystem(Contexts& contexts);
};

// The unlock moment of each Time skin, stored as decimal ticks. The first load stores now
// plus the skin's unlock order in seconds, so the moment is fixed at the first start. Text
// that is not a number, is negative or lies beyond the largest date reads as moment 0 (the
// skin unlocks at once).
class SkinTimeUnlockUserDataSystem final : public ecs::IInitializeSystem, public ecs::ReactiveSystem<GameEntity> {
 public:
  static constexpr const char* KeyPattern = ".Skin.UnlockTime.";
  static constexpr long long MaxTicks = 3'155'378'975'999'999'999LL;  // 9999-12-31 23:59:59.9999999
  explicit SkinTimeUnlockUserDataSystem(Contexts& contexts);
  void Initialize() override;
  bool Filter(GameEntity* entity) override { return entity->hasSkinId() && entity->hasSkinUnlockTime(); }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

  // The stored text as ticks: 0 for anything but a decimal count from 0 to MaxTicks.
  static long long ParseTicks(const std::string& text);

 private:
  Contexts& contexts_;
};

// The selected skin of each skin type. A stored id that names no skin, or a Disabled one,
// falls back to the first unlocked skin of the type in catalogue order; with none unlocked,
// to the type's first catalogue skin (logged). Locked skins and skins of another type that
// are stored stay selected.
class SelectedSkinUserDataSystem final : public ecs::IInitializeSystem, public ecs::ReactiveSystem<GameEntity> {
 public:
  static constexpr const char* Suffix = ".Skin.Selected.";
  explicit SelectedSkinUserDataSystem(Contexts& contexts);
  void Initialize() override;
  bool Filter(GameEntity* entity) override { return entity->hasSkinSelected(); }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

// The selection last reported to analytics, per skin type; falls back to the selection.
class PreviousSelectedSkinUserDataSystem final : public ecs::IInitializeSystem, public ecs::ReactiveSystem<GameEntity> {
 public:
  static constexpr const char* Suffix = ".Skin.PreviousSelected.";
  explicit PreviousSelectedSkinUserDataSystem(Contexts& contexts);
  void Initialize() override;
  bool Filter(GameEntity* entity) override { return entity->hasSkinPreviousSelected(); }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

// The progress percentage of the progress skin (integer setting, default 0).
class SkinProgressUserDataSystem final : public ecs::IInitializeSystem, public ecs::ReactiveSystem<GameEntity> {
 public:
  static constexpr const char* Suffix = ".Skin.Progress";
  explicit SkinProgressUserDataSystem(Contexts& contexts);
  void Initialize() override;
  bool Filter(GameEntity* entity) override { return entity->hasSkinProgress(); }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

// The skin being filled and the skin of the last full bar: loaded only when the stored text
// names a skin; every change is written back (empty text too).
class SkinProgressCurrentSkinUserDataSystem final : public ecs::IInitializeSystem,
                                                    public ecs::ReactiveSystem<GameEntity> {
 public:
  static constexpr const char* Suffix = ".Skin.Progress.CurrentSkin";
  explicit SkinProgressCurrentSkinUserDataSystem(Contexts& contexts);
  void Initialize() override;
  bool Filter(GameEntity* entity) override { return entity->hasSkinProgressCurrentSkin(); }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};
class SkinProgressPreviousSkinUserDataSystem final : public ecs::IInitializeSystem,
                                                     public ecs::ReactiveSystem<GameEntity> {
 public:
  static constexpr const char* Suffix = ".Skin.Progress.PreviousSkin";
  explicit SkinProgressPreviousSkinUserDataSystem(Contexts& contexts);
  void Initialize() override;
  bool Filter(GameEntity* entity) override { return entity->hasSkinProgressPreviousSkin(); }
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  Contexts& contexts_;
};
