#include "app/bot.h"

#include "app/bot_levels.h"
#include "app/bot_policy.h"
#include "app/modal_buttons.h"
#include "entity/game/contexts.h"
#include "entity/game/view.h"
#include "game/levels/level_flow_systems.h"
#include "game/puzzle/systems/input_systems.h"
#include "game/puzzle/systems/tray.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_object.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/ui/event_system.h"

#include <fmt/format.h>
#include <glm/mat4x4.hpp>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Frames a finished level waits for a popup button before the bot starts a level itself;
// frames a blocking modal without a known button waits before the bot closes it.
constexpr long kPopupWait = 240;
constexpr long kBlockedWait = 120;
// Frames with the board open and nothing the bot may tap after which it gives the level up.
constexpr long kStuckWait = 1800;
// Frames the bot waits, after its last level, for the game to record that level's end.
constexpr long kEndRecordWait = 120;

// A full progress-skin bar holds continue back until the skin is taken or let go; the bot
// lets it go (taking it plays an advert that may not be ready).
const std::vector<std::string> kWonButtons = {"continue", "loseskin"};
const std::vector<std::string> kLostButtons = {"retry"};
// The consent popup of a first run in a region that asks for it is answered with its switches
// as they stand ("start", once the age row is switched on; the privacy settings, if they open,
// saved and confirmed): closed unanswered, it would hold the start-up for ever.
const std::vector<std::string> kAnyButtons = {"play", "continue", "retry", "later", "start", "age", "save", "confirm"};

// Frames between two looks over the board while the bot waits.
constexpr long kLookInterval = 3;
// Above this speed (world units per second) a block still falls or tumbles.
constexpr float kRestingSpeed = 0.5f;
// The index of the bonus slot in the tray.
constexpr std::size_t kBonusSlot = 7;
// Where on a block (its own unit cube) the bot looks for a point to tap: the centre, the
// middles of the faces, then the corners' insides.
constexpr float kIn = 0.35f;
const math::Vec3 kSamplePoints[] = {
    {0.f, 0.f, 0.f},   {kIn, 0.f, 0.f},  {-kIn, 0.f, 0.f},  {0.f, kIn, 0.f},   {0.f, -kIn, 0.f},
    {0.f, 0.f, kIn},   {0.f, 0.f, -kIn}, {kIn, kIn, kIn},   {-kIn, kIn, kIn},  {kIn, -kIn, kIn},
    {-kIn, -kIn, kIn}, {kIn, kIn, -kIn}, {-kIn, kIn, -kIn}, {kIn, -kIn, -kIn}, {-kIn, -kIn, -kIn},
};

}  // namespace

Bot::Bot(engine::Engine& engine, Contexts& contexts, Options options)
    : engine_(engine),
      contexts_(contexts),
      options_(std::move(options)),
      levelEnds_(contexts.game().CreateCollector(GameMatcher::LevelEndResult())) {}

Bot::~Bot() = default;

bool Bot::BeforeFrame() {
  if (done_) return false;
  if (quitting_) {
    if (LevelEndRecorded() || ++framesQuitting_ > kEndRecordWait) {
      if (!LevelEndRecorded()) engine::logWarning("Bot: the level's end was not recorded; quitting");
      Quit();
      return false;
    }
    return true;
  }
  if (engine_.paused() || engine_.hasQuit()) return !engine_.hasQuit();
  if (options_.advertShowing && options_.advertShowing()) {
    // The level's game time runs on behind the advert; the waits for taps and popups do not.
    if (phase_ == Phase::Playing) current_.seconds += engine_.time().deltaTime();
    if (!advertWait_) engine::logDebug("Bot: an advert shows; waiting until it closes");
    advertWait_ = true;
    return true;
  }
  advertWait_ = false;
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
      if (levelEnds_) levelEnds_->ClearCollectedEntities();
      [[fallthrough]];
    case Phase::Playing:
      current_.seconds += engine_.time().deltaTime();
      if (game.isLevelComplete() || game.isLevelFailed()) {
        Finish(game.isLevelComplete());
        return !done_;
      }
      if (game.currentLevel().Value != current_.index || BotLevelProgress() != current_.progress) {
        // Another level took the board (a deep link, the app's own start): the line names it.
        current_ = LevelResult{};
        current_.progress = BotLevelProgress();
        current_.index = game.currentLevel().Value;
        bonusAsked_ = false;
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
    QuitAfterEnd();
    return;
  }
  if (!options_.directLevels.empty()) {
    if (won || triesUsed_ >= options_.tries) {
      ++directAt_;
      triesUsed_ = 0;
    }
    if (directAt_ >= options_.directLevels.size()) {
      QuitAfterEnd();
      return;
    }
    StartDirect(options_.directLevels[directAt_]);
  }
}

void Bot::QuitAfterEnd() {
  GameContext& game = contexts_.game();
  // The game records a level's end (its result, the analytics event) in the frames after the
  // win or loss; a level the bot gave up has no end to wait for.
  quitting_ = game.isLevelComplete() || game.isLevelFailed();
  framesQuitting_ = 0;
  if (!quitting_) Quit();
}

void Bot::Quit() {
  done_ = true;
  engine_.quit();
}

bool Bot::LevelEndRecorded() const {
  GameContext& game = contexts_.game();
  if (levelEnds_ == nullptr || levelEnds_->count() == 0 || !game.hasLevelEndResult()) return false;
  const std::string& result = game.levelEndResult().Value;
  return result == LevelEndResult::Complete || result == LevelEndResult::Skip || result == LevelEndResult::Fail;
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
  // The first wanted button that takes a press now, else the first that will.
  std::optional<modal_buttons::Found> button;
  for (const std::string& name : wanted) {
    auto found = modal_buttons::FindButton(contexts_, {name});
    if (found && (found->responds || !button)) button = found;
    if (button && button->responds) break;
  }
  if (button) {
    // Wait for the popup to bind its buttons rather than press into its fade.
    if (button->responds && framesSinceTap_ >= options_.tapInterval) {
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

std::optional<Bot::TapPoint> Bot::FindTapPoint(GameEntity* block, engine::Camera& camera, ui::EventSystem* events) {
  if (!block->hasView() || !block->view().Value) return std::nullopt;
  engine::SceneObject* object = block->view().Value->sceneObject();
  if (object == nullptr) return std::nullopt;
  // A player waits for a falling block to come to rest before tapping it.
  if (auto* body = object->getComponent<physics::Rigidbody>(); body && !body->isKinematic()) {
    const math::Vec3 v = body->velocity();
    if (v.x * v.x + v.y * v.y + v.z * v.z > kRestingSpeed * kRestingSpeed) return std::nullopt;
  }
  Twinspot::GetUserInputSystem input(contexts_);
  const glm::mat4 toWorld = object->localToWorld();
  const float width = static_cast<float>(engine_.screen().width());
  const float height = static_cast<float>(engine_.screen().height());
  // The centre first, then points spread over the block: a player taps any part of it that
  // shows, and never one under a button of the interface.
  for (const math::Vec3& local : kSamplePoints) {
    const glm::vec4 world = toWorld * glm::vec4(local.x, local.y, local.z, 1.f);
    const math::Vec3 p = camera.WorldToScreenPoint({world.x, world.y, world.z});
    if (p.z <= 0.f || p.x < 0.f || p.y < 0.f || p.x > width || p.y > height) continue;
    const math::Vec2 point{p.x, p.y};
    if (input.HitEntity(point) != block) continue;
    if (events == nullptr || !events->isPointerOverUi(point)) return TapPoint{point, p.z};
  }
  return std::nullopt;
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
  // Looking over the board costs a ray per tap point; while nothing may be tapped, a look
  // every few frames sees the pile settle soon enough.
  if (framesSinceLook_++ < kLookInterval) return;
  if (!game.hasCamera() || !game.camera().Value) return;
  engine::Camera& camera = *game.camera().Value;
  // The event system lives as long as the scene; finding it walks the scene, so once.
  if (events_ == nullptr) events_ = ui::EventSystem::find(engine_.scene());
  ui::EventSystem* events = events_;

  bot_policy::Situation situation;
  std::vector<std::pair<GameEntity*, math::Vec2>> targets;
  std::vector<GameEntity*> blocks = game.GetGroup(GameMatcher::BlockTypeId()).GetEntities();
  std::sort(blocks.begin(), blocks.end(),
            [](GameEntity* a, GameEntity* b) { return a->creationIndex() < b->creationIndex(); });
  for (GameEntity* e : blocks) {
    if (e->isMoving() || e->hasMatchBlock()) situation.settled = false;
    if (e->isPicked() || e->hasMatchBlock() || e->isDestroyed()) continue;
    if (auto point = FindTapPoint(e, camera, events)) {
      situation.tappable.push_back({e->blockTypeId().Value, point->depth});
      targets.emplace_back(e, point->screen);
    }
  }
  const std::vector<GameEntity*> slots = Twinspot::Tray::Slots(game.GetGroup(GameMatcher::Tile()));
  for (GameEntity* slot : slots) {
    GameEntity* block = Twinspot::Tray::Occupant(slot);
    if (block == nullptr) continue;
    ++situation.occupied;
    if (block->hasBlockTypeId() && !block->hasMatchBlock()) situation.tray.push_back(block->blockTypeId().Value);
    if (block->isMoving() || block->hasMatchBlock()) situation.settled = false;
  }
  situation.usable = Twinspot::Tray::UsableSlotCount(game, static_cast<int>(slots.size()));

  // The closed bonus slot, once per level, where a tap would reach it.
  std::optional<math::Vec2> bonusPoint;
  if (!bonusAsked_ && !game.isBonusTileAvailable() && slots.size() > kBonusSlot) {
    GameEntity* bonus = slots[kBonusSlot];
    if (bonus->hasView() && bonus->view().Value && bonus->view().Value->sceneObject()) {
      const math::Vec3 p = camera.WorldToScreenPoint(bonus->view().Value->sceneObject()->position());
      const math::Vec2 point{p.x, p.y};
      if ((events == nullptr || !events->isPointerOverUi(point)) && input.HitEntity(point) == bonus) bonusPoint = point;
    }
  }
  situation.bonusSlotOffered = bonusPoint.has_value();

  const bot_policy::Choice choice = bot_policy::Choose(situation);
  framesSinceLook_ = choice.action == bot_policy::Action::Wait ? 0 : kLookInterval;
  switch (choice.action) {
    case bot_policy::Action::Tap:
      Click(targets[static_cast<std::size_t>(choice.candidate)].second);
      ++current_.taps;
      return;
    case bot_policy::Action::OpenBonusSlot:
      bonusAsked_ = true;
      engine::logInfo("Bot: the tray is nearly full; tapping the bonus slot");
      Click(*bonusPoint);
      ++current_.taps;
      return;
    case bot_policy::Action::Wait:
      break;
  }
  if (framesSinceTap_ >= kStuckWait) {
    engine::logWarning("Bot: nothing to tap for {} frames; the level counts as lost", framesSinceTap_);
    Finish(false);
    if (!done_ && options_.directLevels.empty()) BotStartLevel(BotLevelProgress());  // the same level again
  }
}

void Bot::Click(math::Vec2 screenPoint) {
  // The frame the tap acts in and its point from the top left: an input script's terms.
  engine::logDebug("Bot: tap at frame {}: [{:.3f}, {:.3f}]", engine_.time().frameCount() + 1, screenPoint.x,
                   static_cast<float>(engine_.screen().height()) - screenPoint.y);
  engine_.input().feedClick(screenPoint);
  framesSinceTap_ = 0;
}
