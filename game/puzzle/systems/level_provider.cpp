/*
 * Builds a level's board from the config and runs what follows a win or a loss. Board entities
 * come from CreateGameEntity, whose CleanUpWithLevel mark is how CleanUp finds them again.
 * Particles and popups wait in two delayed calls, which a cleanup or a new start kills so that an
 * old level's popup cannot open over the next one. In CreateLevel the slots and bounds come before
 * the blocks, because SpawnObjects centres random blocks on the bounds; the boosts and counters
 * are reset last. CreateNextLevel adds blocks to a board that already stands.
 */
#include "game/puzzle/systems/level_provider.h"

#include "entity/app/generated/App.h"
#include "entity/app/generated/Audio.h"
#include "entity/app/generated/Config.h"
#include "frame/audio/audio_requests.h"
#include "frame/core/time_service.h"
#include "frame/view/camera_view.h"
#include "frame/view/view_game_context_extension.h"
#include "game/puzzle/config/level_data.h"
#include "game/puzzle/systems/boost_systems.h"
#include "platform/audio/audio_backend.h"
#include "platform/ecs/logging.h"
#include "platform/engine/engine.h"

#include <algorithm>
#include <cmath>

namespace {

// The clip of that name, or null when there is none (or no engine).
std::shared_ptr<audio::AudioClip> Clip(const std::string& name) {
  engine::Engine* engine = engine::Engine::current();
  if (name.empty() || !engine) return nullptr;
  return audio::AudioBackend::of(engine).loadClip(name);
}

// A sound without a clip is skipped silently, so callers need not check their names first. Volume
// is added only when it differs from 1.
void PlayGameSound(Contexts& contexts, const std::string& name, float volume = 1.f) {
  auto clip = Clip(name);
  if (!clip) return;
  AudioEntity* request = GameAudioContextExtenstion::CreateGameAudio(contexts.audio(), clip);
  if (request && volume != 1.f) request->AddVolume(volume);
}

// The view of the game camera, the parent of screen-wide effects; null when there is none.
std::shared_ptr<IView> GameCameraView(GameContext& game) {
  if (!game.hasCamera()) return nullptr;
  for (GameEntity* e : game.GetGroup(GameMatcher::View())) {
    auto* view = dynamic_cast<CameraView*>(e->view().Value.get());
    // Matched by camera pointer, so the view of some other camera is never taken as the parent.
    if (view && view->Camera == game.camera().Value.get()) return e->view().Value;
  }
  return nullptr;
}

}  // namespace

// --- AbstractDefaultLevelProvider -------------------------------------------------------------------

AbstractDefaultLevelProvider::AbstractDefaultLevelProvider(Contexts& contexts)
    : _contexts(contexts), _gameEntities(contexts.game().GetGroup(GameMatcher::CleanUpWithLevel())) {}

// The delayed calls hold a pointer to the contexts, so neither may stay pending once the provider
// is gone.
AbstractDefaultLevelProvider::~AbstractDefaultLevelProvider() { KillPendingTweens(); }

GameEntity* AbstractDefaultLevelProvider::CreateGameEntity() {
  GameEntity* e = _contexts.game().CreateEntity();
  e->isCleanUpWithLevel(true);
  return e;
}

std::string AbstractDefaultLevelProvider::GameName() {
  AppContext& app = _contexts.app();
  if (app.isActiveGame() && app.activeGameEntity()->hasGame()) return app.activeGameEntity()->game().GameName;
  return "Twinspot";
}

void AbstractDefaultLevelProvider::KillPendingTweens() {
  if (_delayedParticles.isActive()) _delayedParticles.kill();
  if (_levelEndTween.isActive()) _levelEndTween.kill();
  _delayedParticles = {};
  _levelEndTween = {};
}

void AbstractDefaultLevelProvider::CleanUp() {
  GameContext& game = _contexts.game();
  // These flags must fall before the new board can be played: GetUserInputSystem takes no taps
  // while LevelComplete or LevelFailed is set.
  game.isLevelReused(false);
  game.isLevelComplete(false);
  game.isLevelFailed(false);
  KillPendingTweens();
  // The entities are only flagged here, so for a while they can exist beside those of a board
  // built right after.
  for (GameEntity* e : _gameEntities.GetEntities()) e->isDestroyed(true);
}

void AbstractDefaultLevelProvider::OnLevelStart(int) {
  KillPendingTweens();
  // Without a time service the timestamp of the previous start, if there is one, stays in place.
  if (TimeService::Instance) _contexts.game().ReplaceLevelStartTimestamp(TimeService::Instance->UtcNow());
}

void AbstractDefaultLevelProvider::OnLevelComplete(int) {
  PlayLevelCompleteParticles();
  OpenDefaultCompletePopup(GameName() + " LevelCompletePopup");
}

void AbstractDefaultLevelProvider::OnLevelFailed(int) { OpenDefaultFailPopup(GameName() + " LevelFailPopup"); }

void AbstractDefaultLevelProvider::PlayLevelCompleteParticles() {
  if (_delayedParticles.isActive()) _delayedParticles.kill();
  ConfigContext& config = _contexts.config();
  const float delay =
      config.hasLevelConfig() && config.levelConfig().value ? config.levelConfig().value->WinParticlesDelay() : 0.f;
  Contexts* contexts = &_contexts;
  _delayedParticles = tween::delayedCall(
      delay,
      [contexts] {
        GameContext& game = contexts->game();
        // Made directly in the context and not through CreateGameEntity, so the effect lacks the
        // CleanUpWithLevel mark and CleanUp does not flag it.
        GameEntity* effect = game.CreateEntity();
        effect->AddAsset("LevelCompleteParticles");
        if (auto parent = GameCameraView(game)) effect->AddParent(parent);
        effect->isPooled(true);
        contexts->app().CreateEntity()->AddTapticImpactFeedback(ImpactFeedback::Medium);
        // Looked up again when the call fires, since the config may have changed during the delay.
        ConfigContext& configs = contexts->config();
        if (configs.hasLevelConfig() && configs.levelConfig().value)
          PlayGameSound(*contexts, configs.levelConfig().value->LevelCompleteConfettiSfx(), 0.3f);
      },
      tween::Clock::Scaled);
}

void AbstractDefaultLevelProvider::OpenPopupAfter(float delay, const std::string& popup, bool success,
                                                  const std::string& sound) {
  // Win and loss share this one tween, so the latest request replaces a popup that is still
  // waiting.
  if (_levelEndTween.isActive()) _levelEndTween.kill();
  Contexts* contexts = &_contexts;
  // The popup and sound names are captured by value, because the caller's strings are gone by the
  // time the delay ends.
  _levelEndTween = tween::delayedCall(
      delay,
      [contexts, popup, success, sound] {
        AppEntity* haptic = contexts->app().CreateEntity();
        if (success)
          haptic->AddTapticNotificationFeedback(NotificationFeedback::Success);
        else
          haptic->AddTapticImpactFeedback(ImpactFeedback::Medium);
        PlayGameSound(*contexts, sound);
        ViewGameContextExtension::CreateGamePopup(contexts->game(), popup, true);
      },
      tween::Clock::Scaled);
}

void AbstractDefaultLevelProvider::OpenDefaultCompletePopup(const std::string& popup) {
  GameContext& game = _contexts.game();
  ConfigContext& config = _contexts.config();
  const float delay = game.hasLevelCompletePopupDelay() ? game.levelCompletePopupDelay().Value : 0.f;
  const std::string sound =
      config.hasLevelConfig() && config.levelConfig().value ? config.levelConfig().value->LevelCompleteSfx() : "";
  OpenPopupAfter(delay, popup, true, sound);
}

void AbstractDefaultLevelProvider::OpenDefaultFailPopup(const std::string& popup) {
  ConfigContext& config = _contexts.config();
  const bool has = config.hasLevelConfig() && config.levelConfig().value;
  OpenPopupAfter(has ? config.levelConfig().value->FailAnimationDuration() : 0.f, popup, false,
                 has ? config.levelConfig().value->LevelFailedSfx() : "");
}

// --- CustomLevelProvider ----------------------------------------------------------------------------

namespace Twinspot {

// Returns a borrowed pointer: the config component keeps ownership, and callers must handle null.
const ITwinspotConfig* CustomLevelProvider::Config() {
  ConfigContext& config = _contexts.config();
  return config.hasTwinspotConfig() ? config.twinspotConfig().value.get() : nullptr;
}

void CustomLevelProvider::Initialize() {
  const ITwinspotConfig* config = Config();
  // Without a config the count is 0, in line with CreateLevel, which then refuses every index.
  _contexts.game().ReplaceLevelCount(config ? static_cast<int>(config->Levels().size()) : 0);
}

// Encloses the slots' positions, not their full size, and leaves out the extra slots CreateLevel
// adds past `tileCount`. The result is flat in z.
Bounds CustomLevelProvider::TrayBounds(int tileCount) {
  math::Vec3 min{0.f}, max{0.f};
  bool first = true;
  const auto add = [&](float x, float y) {
    const math::Vec3 p{x, y, 0.f};
    // The first point replaces the zero start values; otherwise the origin would always be part of
    // the bounds.
    if (first) {
      min = max = p;
      first = false;
    }
    min = glm::min(min, p);
    max = glm::max(max, p);
  };
  for (int i = 0; i < tileCount; ++i) add(SlotX(i, tileCount), kTrayY);
  // With two or more tiles, both points share their x with slots added above, so they change only
  // the height of the bounds.
  add(SlotX(0, tileCount), kBoundsTopY);
  add(SlotX(tileCount - 2, tileCount), kBoundsTopY);
  const math::Vec3 size = max - min;
  // Bounds takes a centre and half sizes: points from x = -3 to 3 give a size of 6, a centre of 0
  // and an extent of 3.
  return Bounds{min + size * 0.5f, math::Vec3(size.x, size.y, 0.f) * 0.5f};
}

GameEntity* CustomLevelProvider::CreateTiles(math::Vec3 position, int index, bool ignoreView) {
  GameEntity* slot = CreateGameEntity();
  slot->isTile(true);
  if (index == kBonusSlot) slot->isBonusTile(true);
  slot->AddPosition3(position);
  // A slot without a view is still a full Tile with a position, so the tray can use it as a target
  // although nothing is drawn there.
  if (!ignoreView) slot->AddAsset("TileView");
  return slot;
}

GameEntity* CustomLevelProvider::CreateBlock(int id, math::Vec3 position) {
  GameEntity* block = CreateGameEntity();
  block->AddBlockTypeId(id);
  block->AddBlockPosition(position);
  block->AddAsset("BlockView");
  return block;
}

// Creates one block per id from `currentIndex` on and returns how many were made. The sizes are
// cut to whole columns and rows, which set how many ids a layer uses.
int CustomLevelProvider::SpawnObjects(const std::vector<std::int32_t>& ids, int currentIndex, float xSize, float ySize,
                                      float height) {
  const ITwinspotConfig* config = Config();
  const float blockHeight = config ? config->BlockHeight() : 1.f;
  const int count = static_cast<int>(ids.size());
  const int columns = static_cast<int>(xSize);
  const int rows = static_cast<int>(ySize);
  // A layer must hold at least one block, or the ids would never run out.
  if (currentIndex < count && (columns < 1 || rows < 1)) {
    ecs::GetLogger("CustomLevelProvider").Error("Cannot spawn blocks: the spawn area holds no block per layer");
    return 0;
  }
  engine::Engine* engine = engine::Engine::current();
  const float centerX = _contexts.game().hasLevelBounds() ? _contexts.game().levelBounds().Value.center.x : 0.f;
  int made = 0;
  // One layer per pass, BlockHeight apart toward negative z, until the ids run out.
  for (; currentIndex < count; height -= blockHeight) {
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        math::Vec3 position;
        // The sign of the height picks the layout. Above zero, blocks lie on a grid two units
        // apart: a 3 by 3 area gives x = -2.5, -0.5, 1.5 and y = -0.5, -2.5, -4.5. At zero or
        // below they are scattered at random, and since each layer lowers the height, a long grid
        // spawn changes over too.
        if (height > 0.f) {
          position = {-xSize / 2.f - 1.f + 2.f * c, ySize / 2.f - 2.f - 2.f * r, height};
        } else {
          const float u = engine ? engine->random().range(-xSize / 2.f, xSize / 2.f) : 0.f;
          const float v = engine ? engine->random().range(-ySize / 2.f, ySize / 2.f) : 0.f;
          // Only x follows the tray's centre; y is spread around 0. Without an engine, u and v are
          // 0 and the blocks of a layer share one point.
          position = {centerX + u, v, height};
        }
        CreateBlock(ids[currentIndex + c], position);
        ++made;
        // The way out once the last id is used, often in mid-row, which also keeps the index in
        // range. Ten ids on a 3 by 3 layer fill nine places, then the second layer returns after
        // one block.
        if (currentIndex + c + 1 == count) return made;
      }
      currentIndex += columns;
    }
  }
  return made;
}

void CustomLevelProvider::ResetSameBoost() {
  GameContext& game = _contexts.game();
  // A Match turn or a shuffle of the old board must not lock the new one.
  CancelBoosts(game);
  if (game.hasCurrentBlocks()) game.RemoveCurrentBlocks();
  if (game.hasBlockSameBoostTimeRemaining()) game.RemoveBlockSameBoostTimeRemaining();
  // Left set, StartSameBoost would keep the input closed, and BlockSameBoost would let any three
  // neighbours on the new board count as a match.
  game.isStartSameBoost(false);
  game.isBlockSameBoost(false);
}

void CustomLevelProvider::CreateLevel(int level) {
  const ITwinspotConfig* config = Config();
  // Checked before anything is created, so a bad index leaves the current board untouched. Levels
  // count from 0 here, while the log below adds 1.
  if (!config || level < 0 || level >= static_cast<int>(config->Levels().size())) {
    ecs::GetLogger("CustomLevelProvider").Error("Cannot build level " + std::to_string(level) + ": no such level");
    return;
  }
  GameContext& game = _contexts.game();
  const LevelDataContainer& data = config->Levels()[static_cast<std::size_t>(level)];
  const int tiles = config->TileCount();
  const bool tutorial = level < config->TutorialLevels();
  // A tutorial level replayed once the tutorial is done is played as any other level: its
  // blocks are dropped at random and fall (on the grid they would rest stacked in the air).
  const bool grid = tutorial && !game.isTutorialComplete();

  CreateGameEntity()->AddAsset("BoxView");
  const float xSize = grid ? 3.f : std::trunc(config->SpawnArea().x);
  const float ySize = grid ? 3.f : std::trunc(config->SpawnArea().y);
  CreateGameEntity()->AddAsset("GroundView");
  // Two slots more than the config's tiles, both without a view, hold blocks pushed past the
  // visible end: with seven tiles these are indices 7 and 8. SlotX still gets `tiles`, so they do
  // not alter the layout of the visible ones.
  for (int i = 0; i < tiles + 2; ++i) CreateTiles({SlotX(i, tiles), kTrayY, kTrayZ}, i, i >= tiles);
  // Must precede SpawnObjects, which reads the centre from here; setting it also triggers the
  // camera fit for the new board.
  game.ReplaceLevelBounds(TrayBounds(tiles));

  SpawnObjects(data.MainIds, 0, xSize, ySize, grid ? kTutorialHeight : kBoardHeight);
  ResetSameBoost();
  game.isInputAllowed(true);
  game.ReplaceMatchCount(0);
  // The level bar starts empty: a retry of the same level would show the last try's share.
  game.ReplaceLevelProgress(0.f);
  // A tutorial level asks for every triple, any other for half of them: 90 ids give 30 or 15. The
  // test is `tutorial` and not `grid`, so a tutorial level replayed later still asks for all.
  game.ReplaceRequiredMatch(static_cast<int>(data.MainIds.size()) / (tutorial ? 3 : 6));
  ecs::GetLogger("CustomLevelProvider")
      .Infof("Level {} built{}: {} blocks, {} triples to win", level + 1, tutorial ? " (tutorial)" : "",
             data.MainIds.size(), game.requiredMatch().Value);
}

// Creates no slots, box or bounds, so it relies on those of an earlier CreateLevel, and blocks
// still on the board stay there.
void CustomLevelProvider::CreateNextLevel(int level) {
  const ITwinspotConfig* config = Config();
  if (!config || level < 0 || level >= static_cast<int>(config->Levels().size())) {
    ecs::GetLogger("CustomLevelProvider").Error("Cannot add level " + std::to_string(level) + ": no such level");
    return;
  }
  GameContext& game = _contexts.game();
  const LevelDataContainer& data = config->Levels()[static_cast<std::size_t>(level)];
  // Nothing in this method opens the input again, so taps are ignored until other code allows
  // them.
  game.isInputAllowed(false);
  SpawnObjects(data.ContinueIds, 0, std::trunc(config->SpawnArea().x), std::trunc(config->SpawnArea().y), kBoardHeight);
  ResetSameBoost();
  game.ReplaceMatchCount(0);
  game.ReplaceLevelProgress(0.f);
  // The goal comes from MainIds although the blocks added are ContinueIds, and the divisor is 6
  // for tutorial levels too.
  game.ReplaceRequiredMatch(static_cast<int>(data.MainIds.size()) / 6);
  ecs::GetLogger("CustomLevelProvider")
      .Infof("Level {} added to the board: {} blocks, {} triples to win", level + 1, data.ContinueIds.size(),
             game.requiredMatch().Value);
}

void CustomLevelProvider::OnLevelComplete(int) {
  PlayLevelCompleteParticles();
  // One skin that is both of type Progress and still locked is enough to choose the skin popup;
  // skins of other types do not count.
  int lockedProgressSkins = 0;
  for (GameEntity* e : _contexts.game().GetGroup(GameMatcher::SkinUnlockType()))
    if (e->skinUnlockType().Value == SkinUnlockType::Progress && !e->isSkinUnlocked()) ++lockedProgressSkins;
  OpenDefaultCompletePopup(GameName() + (lockedProgressSkins != 0 ? " LevelCompleteSkinPopup" : " LevelCompletePopup"));
}

}  // namespace Twinspot
