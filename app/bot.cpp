#include "app/bot.h"

#include "app/bot_levels.h"
#include "app/modal_buttons.h"
#include "entity/game/contexts.h"
#include "entity/game/view.h"
#include "game/puzzle/systems/input_systems.h"
#include "game/puzzle/systems/tray.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_object.h"
#include "platform/render/camera.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

namespace {

// Frames a finished level waits for a popup button before the bot starts a level itself;
// frames a blocking modal without a known button waits before the bot closes it.
constexpr long kPopupWait = 240;
constexpr long kBlockedWait = 120;
// Frames with the board open and nothing the bot may tap after which it gives the level up.
constexpr long kStuckWait = 1800;

const std::vector<std::string> kWonButtons = {"continue"};
const std::vector<std::string> kLostButtons = {"retry"};
const std::vector<std::string> kAnyButtons = {"play", "continue", "retry"};

struct Board {
  std::vector<GameEntity*> tappable;  // board blocks a tap at their centre would hit
  bool moving = false;                // some block flies, slides or merges
};

}  // namespace

Bot::Bot(engine::Engine& engine, Contexts& contexts, Options options)
    : engine_(engine), contexts_(contexts), options_(std::move(options)) {}

bool Bot::BeforeFrame() {
  if (done_) return false;
  if (engine_.paused() || engine_.hasQuit()) return !engine_.hasQuit();
  ++framesSinceTap_;
  GameContext& game = contexts_.game();
  const bool inLevel = game.hasCurrentLevel() && game.hasLevelProvider() && !game.isLevelComplete() &&
                       !game.isLevelFailed() && !game.GetGroup(GameMatcher::BlockTypeId()).GetEntities().empty();
  switch (phase_) {
    case Phase::Waiting:
      ++framesEnded_;
      if (inLevel && !options_.directLevels.empty() && !directStarted_) {
        directStarted_ = true;
        StartDirect(options_.directLevels[0]);  // the app's own first level makes way
        return true;
      }
      if (!inLevel || framesEnded_ <= 2) {
        AfterEnd();  // a menu may stand before the first level
        return !done_;
      }
      phase_ = Phase::Playing;
      current_ = LevelResult{};
      current_.progress = BotLevelProgress();
      current_.index = game.currentLevel().Value;
      bonusAsked_ = false;
      framesSinceTap_ = options_.tapInterval;
      [[fallthrough]];
    case Phase::Playing:
      current_.seconds += engine_.time().deltaTime();
      if (game.isLevelComplete() || game.isLevelFailed()) {
        Finish(game.isLevelComplete());
        return !done_;
      }
      Play();
      break;
    case Phase::Ended:
      ++framesEnded_;
      if (inLevel) {
        phase_ = Phase::Waiting;
        framesEnded_ = 0;
        break;
      }
      AfterEnd();
      break;
  }
  return !done_;
}

void Bot::Finish(bool won) {
  current_.won = won;
  results_.push_back(current_);
  const std::string line =
      fmt::format("Bot level {} (index {}): {}, {} taps, {:.2f} s of game time", current_.progress + 1, current_.index,
                  won ? "won" : "lost", current_.taps, current_.seconds);
  engine::logInfo("{}", line);
  if (options_.report) options_.report(line);
  phase_ = Phase::Ended;
  framesEnded_ = 0;
  framesBlocked_ = 0;
  ++triesUsed_;
  if (options_.levels > 0 && static_cast<long>(results_.size()) >= options_.levels) {
    done_ = true;
    engine_.quit();
    return;
  }
  if (!options_.directLevels.empty()) {
    if (won || triesUsed_ >= options_.tries) {
      ++directAt_;
      triesUsed_ = 0;
    }
    if (directAt_ >= options_.directLevels.size()) {
      done_ = true;
      engine_.quit();
      return;
    }
    StartDirect(options_.directLevels[directAt_]);
  }
}

void Bot::StartDirect(int progress) {
  BotStartLevel(progress);
  phase_ = Phase::Waiting;
  framesEnded_ = 0;
}

void Bot::AfterEnd() {
  GameContext& game = contexts_.game();
  const std::vector<std::string>& wanted =
      phase_ == Phase::Ended ? (game.isLevelComplete() ? kWonButtons : kLostButtons) : kAnyButtons;
  if (auto button = modal_buttons::FindButton(contexts_, wanted)) {
    if (framesSinceTap_ >= options_.tapInterval) {
      engine::logInfo("Bot: pressing '{}'", button->name);
      Click(button->screenPoint);
      framesSinceTap_ = 0;
    }
    return;
  }
  if (phase_ == Phase::Ended && options_.directLevels.empty() && framesEnded_ >= kPopupWait) {
    // No popup offers a way on: the level after a win, the same one after a loss.
    const int progress = BotLevelProgress() + (game.isLevelComplete() ? 1 : 0);
    engine::logInfo("Bot: no popup button to go on; starting level {}", progress + 1);
    BotStartLevel(progress);
    framesEnded_ = 0;
    return;
  }
  // A modal in the way that offers none of the bot's buttons.
  GameEntity* blocking = modal_buttons::TopModal(contexts_);
  if (blocking == nullptr)
    for (GameEntity* e : game.GetGroup(GameMatcher::ModalCategory()).GetEntities())
      if (!e->isDestroyed()) blocking = e;
  if (blocking == nullptr) {
    framesBlocked_ = 0;
    return;
  }
  if (++framesBlocked_ < kBlockedWait) return;
  engine::logInfo("Bot: closing the modal '{}', which offers none of its buttons",
                  blocking->hasAsset() ? blocking->asset().Value : std::string("?"));
  blocking->isDestroyed(true);
  framesBlocked_ = 0;
}

void Bot::Play() {
  GameContext& game = contexts_.game();
  Twinspot::GetUserInputSystem input(contexts_);
  if (!input.InputOpen()) {
    if (!game.GetGroup(GameMatcher::ModalCategory()).GetEntities().empty()) AfterEnd();
    return;
  }
  framesBlocked_ = 0;
  if (framesSinceTap_ < options_.tapInterval) return;
  if (!game.hasCamera() || !game.camera().Value) return;
  engine::Camera& camera = *game.camera().Value;

  Board board;
  for (GameEntity* e : game.GetGroup(GameMatcher::BlockTypeId()).GetEntities()) {
    if (e->isMoving() || e->hasMatchBlock()) board.moving = true;
    if (e->isPicked() || e->hasMatchBlock() || e->isDestroyed() || !e->hasView() || !e->view().Value) continue;
    engine::SceneObject* object = e->view().Value->sceneObject();
    if (object == nullptr) continue;
    const math::Vec3 p = camera.WorldToScreenPoint(object->position());
    if (p.z <= 0.f || p.x < 0.f || p.y < 0.f || p.x > static_cast<float>(engine_.screen().width()) ||
        p.y > static_cast<float>(engine_.screen().height()))
      continue;
    if (input.HitEntity({p.x, p.y}) == e) board.tappable.push_back(e);
  }
  std::sort(board.tappable.begin(), board.tappable.end(),
            [](GameEntity* a, GameEntity* b) { return a->creationIndex() < b->creationIndex(); });

  const std::vector<GameEntity*> slots = Twinspot::Tray::Slots(game.GetGroup(GameMatcher::Tile()));
  std::map<int, int> inTray;
  int occupied = 0;
  for (GameEntity* slot : slots) {
    GameEntity* block = Twinspot::Tray::Occupant(slot);
    if (block == nullptr) continue;
    ++occupied;
    if (block->hasBlockTypeId() && !block->hasMatchBlock()) ++inTray[block->blockTypeId().Value];
    if (block->isMoving() || block->hasMatchBlock()) board.moving = true;
  }
  const int free = Twinspot::Tray::UsableSlotCount(game, static_cast<int>(slots.size())) - occupied;
  std::map<int, int> onBoard;
  for (GameEntity* e : board.tappable) ++onBoard[e->blockTypeId().Value];

  auto pick = [&](auto&& accept) -> GameEntity* {
    GameEntity* best = nullptr;
    for (GameEntity* e : board.tappable) {
      if (!accept(e->blockTypeId().Value)) continue;
      if (best == nullptr || onBoard[e->blockTypeId().Value] > onBoard[best->blockTypeId().Value]) best = e;
    }
    return best;
  };
  // The rules in order: blocks in the tray, blocks that can be tapped now of the same type,
  // and the usable slots that must be free.
  struct Rule {
    int inTray, tappable, free;
  };
  static constexpr Rule kRules[] = {
      {2, 1, 1},  // completes a pair
      {1, 2, 2},  // extends a single to a triple that can be finished now
      {0, 3, 3},  // a new type whose triple is all tappable now
      {1, 1, 3},  // extends a single, with room to spare
      {0, 2, 4},  // a new type with two tappable, with room to spare
      {0, 1, 5},  // a new type, with the tray nearly empty
  };
  GameEntity* target = nullptr;
  for (const Rule& rule : kRules) {
    if (target || free < rule.free) continue;
    target = pick([&](int type) { return inTray[type] == rule.inTray && onBoard[type] >= rule.tappable; });
  }
  if (!target && free < 3 && !board.moving && !board.tappable.empty() && !bonusAsked_ && !game.isBonusTileAvailable() &&
      slots.size() > 7) {
    // The closed bonus slot: its advert opens one more usable slot.
    GameEntity* bonus = slots[7];
    if (bonus->hasView() && bonus->view().Value && bonus->view().Value->sceneObject()) {
      const math::Vec3 p = camera.WorldToScreenPoint(bonus->view().Value->sceneObject()->position());
      if (input.HitEntity({p.x, p.y}) == bonus) {
        bonusAsked_ = true;
        engine::logInfo("Bot: the tray is nearly full; tapping the bonus slot");
        Click({p.x, p.y});
        ++current_.taps;
        return;
      }
    }
  }
  if (!target && !board.moving && free >= 1 && !board.tappable.empty()) target = pick([](int) { return true; });
  if (target) {
    Tap(target);
    return;
  }
  if (framesSinceTap_ >= kStuckWait) {
    engine::logWarning("Bot: nothing to tap for {} frames; the level counts as lost", framesSinceTap_);
    Finish(false);
    if (!done_ && options_.directLevels.empty()) BotStartLevel(BotLevelProgress());  // the same level again
  }
}

bool Bot::Tap(GameEntity* target) {
  engine::Camera& camera = *contexts_.game().camera().Value;
  const math::Vec3 p = camera.WorldToScreenPoint(target->view().Value->sceneObject()->position());
  Click({p.x, p.y});
  ++current_.taps;
  return true;
}

void Bot::Click(math::Vec2 screenPoint) {
  // The frame the tap acts in and its point from the top left: an input script's terms.
  engine::logDebug("Bot: tap at frame {}: [{:.3f}, {:.3f}]", engine_.time().frameCount() + 1, screenPoint.x,
                   static_cast<float>(engine_.screen().height()) - screenPoint.y);
  engine_.input().feedClick(screenPoint);
  framesSinceTap_ = 0;
}
