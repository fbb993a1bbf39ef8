/*
 * Keeps the coin balance and the total spent in the game context and mirrors both to the user
 * settings. A collect request is a short-lived entity; CollectCurrencySystem turns a batch of them
 * into flight entities and a single balance replacement, which in turn causes the balance to be
 * stored and checked for spending. Spending has no request of its own: it is inferred from a fall
 * in the balance and added to the total, whose change is then stored and reported. The systems
 * meet only in the shared contexts, so the order in which they are added matters.
 */
#include "meta/currency/currency_feature.h"

#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "entity/game/generated/Game.h"
#include "frame/config/user_settings.h"
#include "frame/view/assets.h"
#include "frame/view/view_game_context_extension.h"
#include "meta/currency/currency_config.h"
#include "platform/ecs/logging.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/render/camera.h"

#include <algorithm>

namespace {

ecs::Logger& CurrencyFeatureLog() {
  static ecs::Logger& logger = ecs::GetLogger("CurrencyFeature");
  return logger;
}

// The flag that triggers the collect system goes on last, with the amount and source in place.
template <class AddSource>
GameEntity* NewCollect(GameContext& game, int amount, AddSource addSource) {
  // The entity lives only until the collect system has handled it and flagged it destroyed, so
  // callers should not hold on to the returned pointer.
  GameEntity* e = game.CreateEntity();
  e->isCollectableCurrency(true);
  e->AddCurrencyAmount(amount);
  addSource(e);
  e->isCurrencyCollected(true);
  return e;
}

// Stands in when CollectCurrencySystem::WorldToScreen is unset. Without an engine or a camera it
// returns empty, and the collect then still pays out but starts no flight.
std::optional<math::Vec2> ProjectThroughSceneCamera(math::Vec3 world) {
  engine::Engine* engine = engine::Engine::current();
  if (!engine) return std::nullopt;
  auto* camera = engine->scene().findComponent<engine::Camera>();
  if (!camera) return std::nullopt;
  const math::Vec3 screen = camera->WorldToScreenPoint(world);
  return math::Vec2(screen.x, screen.y);
}

void ReportUserProperty(const char* name, int value) {
  // The test is needed because calling an empty std::function throws.
  if (CurrencyAnalytics::SetUserProperty) CurrencyAnalytics::SetUserProperty(name, std::to_string(value));
}

}  // namespace

GameEntity* GameContextCurrencyExtensions::CollectCurrency(GameContext& game, int amount) {
  return NewCollect(game, amount, [](GameEntity*) {});
}

GameEntity* GameContextCurrencyExtensions::CollectCurrencyAt(GameContext& game, math::Vec2 screenPosition, int amount) {
  return NewCollect(game, amount, [&](GameEntity* e) { e->AddCurrencySourceScreen(screenPosition); });
}

GameEntity* GameContextCurrencyExtensions::CollectCurrencyAt(GameContext& game, math::Vec3 worldPosition, int amount) {
  return NewCollect(game, amount, [&](GameEntity* e) { e->AddCurrencySourceWorld(worldPosition); });
}

void InitializeFlyingCurrencySystem::Initialize() {
  ViewGameContextExtension::CreateGameCanvasView(contexts_.game(), ViewName, true);
}

CurrencyUserDataSystem::CurrencyUserDataSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::Currency().Added())),
      contexts_(contexts) {}

// A key that was never stored reads as 0, so a new player starts with no coins.
void CurrencyUserDataSystem::Initialize() { contexts_.game().ReplaceCurrency(UserSettings::Store().getInt(Key, 0)); }

void CurrencyUserDataSystem::ExecuteEntities(std::vector<GameEntity*>& entities) {
  for (GameEntity* e : entities) UserSettings::Store().setInt(Key, e->currency().Value);
}

CollectCurrencySystem::CollectCurrencySystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(
          ecs::Matcher::AllOf({GameMatcher::CurrencyAmount(), GameMatcher::CurrencyCollected()}).Added())),
      contexts_(contexts) {}

void CollectCurrencySystem::ExecuteEntities(std::vector<GameEntity*>& entities) {
  GameContext& game = contexts_.game();
  ConfigContext& config = contexts_.config();
  // The cap on coins per flight: with 10, a collect of 250 flies 10 coins and a collect of 3 flies
  // 3. A missing config or a negative setting gives 0, which affects the coins drawn and not the
  // balance.
  const int particles = config.hasCurrencyConfig() && config.currencyConfig().value
                            ? std::max(0, config.currencyConfig().value->FlyingMoneyParticles())
                            : 0;
  if (!game.hasCurrency()) {
    CurrencyFeatureLog().Error(
        "A currency collect found no balance (the currency feature is not running); it is skipped");
    // The requests are flagged destroyed here too, so they do not pile up while there is no
    // balance to pay into.
    for (GameEntity* e : entities) e->isDestroyed(true);
    return;
  }
  long long sum = 0;
  for (GameEntity* e : entities) {
    std::optional<math::Vec2> start;
    // A screen source wins if an entity carries both kinds.
    if (e->hasCurrencySourceScreen()) {
      start = e->currencySourceScreen().Value;
    } else if (e->hasCurrencySourceWorld()) {
      start = WorldToScreen ? WorldToScreen(e->currencySourceWorld().Value)
                            : ProjectThroughSceneCamera(e->currencySourceWorld().Value);
      if (!start)
        CurrencyFeatureLog().Warn("A currency collect from a world point has no camera to fly from; no coins fly");
    }
    if (start) {
      // Flights are added before the balance is replaced below, because CurrencyUiView animates
      // its number only while a flight entity exists.
      GameEntity* flight = game.CreateEntity();
      flight->AddStartFlyingParticles(FlyingParticleType::Currency, *start,
                                      std::min(e->currencyAmount().Value, particles));
    }
    sum += e->currencyAmount().Value;
    e->isDestroyed(true);
  }
  // One replacement covers the whole batch: a balance of 100 with collects of 5 and 10 goes to 115
  // in a single step.
  game.ReplaceCurrency(static_cast<int>(game.currency().Value + sum));
}

TotalCurrencySpentUserDataSystem::TotalCurrencySpentUserDataSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::TotalCurrencySpent().Added())),
      contexts_(contexts) {}

void TotalCurrencySpentUserDataSystem::Initialize() {
  const int spent = UserSettings::Store().getInt(Key, 0);
  contexts_.game().ReplaceTotalCurrencySpent(spent);
  // Reported at start as well, so the property is set even in a session without spending.
  ReportUserProperty(UserProperty, spent);
}

void TotalCurrencySpentUserDataSystem::ExecuteEntities(std::vector<GameEntity*>& entities) {
  for (GameEntity* e : entities) {
    UserSettings::Store().setInt(Key, e->totalCurrencySpent().Value);
    ReportUserProperty(UserProperty, e->totalCurrencySpent().Value);
  }
}

TotalCurrencySpentSystem::TotalCurrencySpentSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::Currency().Added())),
      contexts_(contexts) {}

void TotalCurrencySpentSystem::Initialize() {
  GameContext& game = contexts_.game();
  // Needs the balance already loaded. Starting from 0 with 50 stored coins, a spend of 20 before
  // the first execution would compare 30 with 0 and go uncounted.
  remembered_ = game.hasCurrency() ? game.currency().Value : 0;
}

void TotalCurrencySpentSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  GameContext& game = contexts_.game();
  if (!game.hasCurrency()) return;
  const int now = game.currency().Value;
  // Only the net change since the last execution is seen: 100 to 70 counts 30 as spent, while 100
  // to 60 and back to 80 in between counts 20.
  if (now < remembered_) {
    const int before = game.hasTotalCurrencySpent() ? game.totalCurrencySpent().Value : 0;
    game.ReplaceTotalCurrencySpent(before + (remembered_ - now));
  }
  // Gains are remembered too. After 100, 150 and 120 in separate executions, the last step counts
  // 30; measured from the old 100 it would count nothing.
  remembered_ = now;
}

CurrencyFeature::CurrencyFeature(Contexts& contexts) : Feature("CurrencyFeature") {
  // CurrencyUserDataSystem has to come before TotalCurrencySpentSystem, whose Initialize reads the
  // loaded balance. A total raised by the last system is stored by the one before it on the next
  // pass.
  Add(std::make_shared<InitializeFlyingCurrencySystem>(contexts));
  Add(std::make_shared<CurrencyUserDataSystem>(contexts));
  Add(std::make_shared<CollectCurrencySystem>(contexts));
  Add(std::make_shared<TotalCurrencySpentUserDataSystem>(contexts));
  Add(std::make_shared<TotalCurrencySpentSystem>(contexts));
}

namespace Twinspot {

void InitializeCurrencyFeatureSystem::Initialize() {
  // If the load gives null, the config component is left as it was.
  if (auto config = Assets::Load<CurrencyConfigTemplate>(true, CurrencyConfigTemplate::AssetName))
    contexts_.config().ReplaceCurrencyConfig(config);
}

CurrencyFeature::CurrencyFeature(Contexts& contexts) : Feature("Twinspot.CurrencyFeature") {
  // The loader goes first so that the config is in place before the shared systems initialize and
  // run.
  Add(std::make_shared<InitializeCurrencyFeatureSystem>(contexts));
  // The leading :: picks the global feature. Without it the name would mean this class, and the
  // constructor would call itself without end.
  Add(std::make_shared<::CurrencyFeature>(contexts));
}

}  // namespace Twinspot
