#pragma once
// The puzzle's board builder behind ILevelProvider: lays out the tray, the box and the ground,
// spawns a level's blocks layer by layer, adds the next level's blocks onto the board that
// remains, cleans a level away, and opens the win or loss popup after its delay.
#include "entity/game/contexts.h"
#include "entity/game/generated/GameContext.h"
#include "entity/game/level_provider.h"
#include "platform/math/math.h"
#include "platform/tween/tween.h"

#include <string>
#include <vector>

class ITwinspotConfig;

class AbstractDefaultLevelProvider : public ILevelProvider {
 public:
  explicit AbstractDefaultLevelProvider(Contexts& contexts);
  ~AbstractDefaultLevelProvider() override;

  void CleanUp() override;
  void OnLevelStart(int level) override;
  void OnLevelComplete(int level) override;
  void OnLevelFailed(int level) override;

 protected:
  // A level entity: flagged CleanUpWithLevel, so CleanUp destroys it.
  virtual GameEntity* CreateGameEntity();
  virtual void PlayLevelCompleteParticles();
  virtual void OpenDefaultCompletePopup(const std::string& popup);
  virtual void OpenDefaultFailPopup(const std::string& popup);

  // The active game's name ("Twinspot"), the prefix of its popup names.
  std::string GameName();
  void KillPendingTweens();
  // Requests the game popup after `delay` seconds of game time, with a haptic and a sound.
  void OpenPopupAfter(float delay, const std::string& popup, bool success, const std::string& sound);

  Contexts& _contexts;
  ecs::Group<GameEntity>& _gameEntities;
  tween::Tween _delayedParticles;
  tween::Tween _levelEndTween;
};

namespace Twinspot {

class CustomLevelProvider : public AbstractDefaultLevelProvider {
 public:
  static constexpr float kTrayY = -7.5f;
  static constexpr float kTrayZ = 1.25f;
  static constexpr float kBoundsTopY = -2.f;
  static constexpr float kTutorialHeight = 1.24f;
  static constexpr float kBoardHeight = -1.f;
  static constexpr int kBonusSlot = 7;

  explicit CustomLevelProvider(Contexts& contexts) : AbstractDefaultLevelProvider(contexts) {}

  void Initialize() override;
  void CreateLevel(int level) override;
  void CreateNextLevel(int level) override;
  void OnLevelComplete(int level) override;

  // Slot `index` of the tray at `position`; with ignoreView it gets no "TileView".
  GameEntity* CreateTiles(math::Vec3 position, int index, bool ignoreView);
  // Places ids[currentIndex..] layer by layer, xSize x ySize per layer, `height` the first
  // layer's z, each next one BlockHeight lower, until the ids run out. A layer at a height
  // above 0 is the tutorial grid; lower ones are random. Returns how many blocks it made.
  int SpawnObjects(const std::vector<std::int32_t>& ids, int currentIndex, float xSize, float ySize, float height);
  GameEntity* CreateBlock(int id, math::Vec3 position);

  // The tray slot x positions and LevelBounds for `tileCount` slots with a view.
  static float SlotX(int index, int tileCount) { return static_cast<float>(index - tileCount / 2); }
  static Bounds TrayBounds(int tileCount);

 private:
  const ITwinspotConfig* Config();
  void ResetSameBoost();
};

}  // namespace Twinspot
