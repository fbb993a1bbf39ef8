/*
 * Carries a level-based game through its levels by reacting to components on the shared contexts.
 * A newly active game supplies the level provider, and a request entity then has that provider
 * initialised. During play, a timer adds to the shared CurrentLevelMetaData record and matches are
 * turned into progress. When the level is flagged failed or complete, the end systems set the
 * result, report it to tracking and tell the provider, while a win also sets the coins that the
 * end popups show. LevelFeature lists these systems in the order they depend on.
 */
#include "game/levels/level_flow_systems.h"

#include "entity/app/generated/Config.h"
#include "entity/app/generated/GameState.h"
#include "entity/game/level_provider.h"
#include "frame/core/app_systems.h"
#include "frame/core/time_service.h"
#include "frame/facades/ad_service.h"
#include "frame/facades/level_meta_data.h"
#include "frame/facades/tracking_service.h"
#include "frame/modal/modal_service.h"
#include "frame/util/int_extensions.h"
#include "frame/util/random_service.h"
#include "game/levels/level_link_processor.h"
#include "game/levels/level_service.h"
#include "game/levels/level_user_data_systems.h"
#include "platform/ecs/logging.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Borrowed from the component, which owns the provider: use the pointer at once and don't keep it,
// since a game switch replaces the component. Null until a provider is bound.
ILevelProvider* Provider(GameContext& game) {
  return game.hasLevelProvider() ? game.levelProvider().Value.get() : nullptr;
}

// Null both when the component is absent and when it holds no config, so callers need a single
// check.
const ILevelConfig* LevelConfig(Contexts& contexts) {
  ConfigContext& config = contexts.config();
  return config.hasLevelConfig() ? config.levelConfig().value.get() : nullptr;
}

// A level without a type counts as normal. The end systems use this to limit tracking; the
// provider is told of the end whatever the type.
bool IsNormalOrAbsent(GameContext& game) { return !game.hasLevelType() || game.levelType().Value == "Normal"; }

// Writes the record back unchanged, so that its user-data system stores it.
void Store(GameContext& game) {
  // Needs the component to exist; callers make sure by first getting a non-null Data(). Data is
  // changed in place through its shared pointer, which the context can't notice, so the replace is
  // what signals the change. The local copy keeps the arguments independent of the component being
  // replaced.
  const CurrentLevelMetaData meta = game.currentLevelMetaData();
  game.ReplaceCurrentLevelMetaData(meta.Level, meta.Type, meta.Data);
}

std::shared_ptr<LevelMetaData> Data(GameContext& game) {
  return game.hasCurrentLevelMetaData() ? game.currentLevelMetaData().Data : nullptr;
}

}  // namespace

// --- provider ------------------------------------------------------------------------------

SwitchLevelProviderSystem::SwitchLevelProviderSystem(Contexts& contexts)
    : ecs::ReactiveSystem<AppEntity>(contexts.app().CreateCollector(AppMatcher::ActiveGame().Added())),
      contexts_(contexts) {}

// An early return leaves any LevelProvider component as it was.
void SwitchLevelProviderSystem::Bind() {
  AppContext& app = contexts_.app();
  AppEntity* active = app.activeGameEntity();
  if (!app.isActiveGame() || active == nullptr || !active->hasGame()) return;
  // Being level-based is an optional interface of a game, so it is found by a cast that gives null
  // for other games.
  auto* levelBased = dynamic_cast<ILevelBasedGame*>(active->game().Game.get());
  if (!levelBased) {
    ecs::GetLogger("SwitchLevelProviderSystem").Error("The active game has no levels");
    return;
  }
  contexts_.game().ReplaceLevelProvider(levelBased->LevelProvider());
}

// Binding comes first, so that the request finds the new provider in place. The request is an
// entity rather than a direct call, which leaves the initialising to InitializeLevelProviderSystem
// in its own turn.
void SwitchLevelProviderSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  Bind();
  contexts_.input().CreateEntity()->isInitializeLevelProvider(true);
}

InitializeLevelProviderSystem::InitializeLevelProviderSystem(Contexts& contexts)
    : ecs::ReactiveSystem<InputEntity>(
          contexts.input().CreateCollector(InputMatcher::InitializeLevelProvider().Added())),
      contexts_(contexts) {}

void InitializeLevelProviderSystem::Initialize() {
  if (ILevelProvider* provider = Provider(contexts_.game())) provider->Initialize();
}

// Several requests collected together lead to one initialisation.
void InitializeLevelProviderSystem::ExecuteEntities(std::vector<InputEntity*>&) { Initialize(); }

void InitializeLevelProviderSystem::TearDown() {
  if (ILevelProvider* provider = Provider(contexts_.game())) provider->CleanUp();
}

// --- timer and progress --------------------------------------------------------------------

void LevelTimerSystem::Execute() {
  GameContext& game = contexts_.game();
  if (!game.hasCurrentLevelMetaData() || !game.hasCurrentLevel()) return;
  // Duration counts playing time only: it stands still once the level has ended, during a pause
  // and, by the next check, under any modal popup.
  if (game.isLevelComplete() || game.isLevelFailed() || contexts_.gameState().isPause()) return;
  if (ModalService::Instance && ModalService::Instance->HasAnyModalUi()) return;
  auto data = Data(game);
  if (!data || !TimeService::Instance) return;
  const float old = data->Duration;
  data->Duration += TimeService::Instance->DeltaTime();
  // Numbers the SaveInterval-long stretches of play and keeps the parity, so the value flips at
  // each boundary. With an interval of 10, going from 9.9 to 10.1 seconds changes 0 to 1 and
  // stores; going from 10.1 to 10.2 stays at 1. Duration itself grows every frame, but the record
  // is stored only on a flip.
  const auto phase = [](float seconds) { return (static_cast<long long>(seconds) / SaveInterval) % 2; };
  if (phase(old) != phase(data->Duration)) Store(game);
}

LevelProgressSystem::LevelProgressSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::MatchBlock().Added())),
      contexts_(contexts) {}

float LevelProgressSystem::Progress(int matched, int required) {
  // A level that requires nothing is complete; never infinity or NaN.
  if (required <= 0) return 1.f;
  // The cast keeps the fraction: 3 of 12 gives 0.25, where integer division would give 0. The
  // result is not clamped, so 15 of 12 gives 1.25.
  return static_cast<float>(matched) / static_cast<float>(required);
}

void LevelProgressSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  GameContext& game = contexts_.game();
  if (!game.hasMatchCount() || !game.hasRequiredMatch()) return;
  game.ReplaceLevelProgress(Progress(game.matchCount().Value, game.requiredMatch().Value));
}

// --- adverts -------------------------------------------------------------------------------

LevelBlockAdsSystem::LevelBlockAdsSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::HighestLevel().Added())),
      contexts_(contexts) {}

void LevelBlockAdsSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  if (!AdService::Instance) return;
  GameContext& game = contexts_.game();
  const ILevelConfig* config = LevelConfig(contexts_);
  // Adverts stay blocked while the highest level or the config is missing. With a minimum of 5,
  // level 4 blocks and level 5 unblocks. The system passes itself as the key, so both calls
  // concern the same block.
  if (game.hasHighestLevel() && config && game.highestLevel().Value >= config->MinLevelForAds())
    AdService::Instance->Unblock(this);
  else
    AdService::Instance->Block(this);
}

// --- level end -----------------------------------------------------------------------------

LevelFailedSystem::LevelFailedSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::LevelFailed().AddedOrRemoved())),
      contexts_(contexts) {}

void LevelFailedSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  GameContext& game = contexts_.game();
  // The collector also fires when the flag is removed, and that must not count as another failure.
  if (!game.isLevelFailed()) return;
  auto data = Data(game);
  if (data) {
    // Counted before tracking, which gets the same data object and so sees this failure included.
    // Saturating keeps a huge count at its limit instead of overflowing.
    data->Fails = IntExtensions::SaturatingAdd(data->Fails, 1);
    Store(game);
  }
  game.ReplaceLevelEndResult(LevelEndResult::Fail);
  if (IsNormalOrAbsent(game) && TrackingService::Instance)
    TrackingService::Instance->TrackLevelFail(LevelService::CurrentLevel(), LevelService::CompletedLevels(),
                                              game.isLevelReused(), data);
  if (ILevelProvider* provider = Provider(game)) provider->OnLevelFailed(LevelService::CurrentLevel());
}

LevelCompleteSystem::LevelCompleteSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::LevelComplete().Added())),
      contexts_(contexts) {}

void LevelCompleteSystem::Initialize() {
  const ILevelConfig* config = LevelConfig(contexts_);
  // Set at start-up so that the delay component exists before any win; without a config the delay
  // is zero.
  contexts_.game().ReplaceLevelCompletePopupDelay(config ? config->WinAnimationDuration() : 0.f);
}

// Drops a win whose flag was taken away again before this system ran.
bool LevelCompleteSystem::Filter(GameEntity*) { return contexts_.game().isLevelComplete(); }

void LevelCompleteSystem::ExecuteEntities(std::vector<GameEntity*>&) {
  GameContext& game = contexts_.game();
  auto data = Data(game);
  // A skipped level also arrives as complete; only the record's Skipped flag tells them apart.
  // Without a record it counts as a normal completion.
  game.ReplaceLevelEndResult(data && data->Skipped ? LevelEndResult::Skip : LevelEndResult::Complete);
  if (IsNormalOrAbsent(game) && TrackingService::Instance) {
    const bool reused = game.isLevelReused();
    TrackingService::Instance->TrackLevelComplete(LevelService::CurrentLevel(), LevelService::CompletedLevels(), reused,
                                                  data);
    // At the level cap, a level that is not reused reports all levels completed at once. On reused
    // levels the report is made only when the completed count falls in the interval sequence built
    // from the level count and the repeating count.
    if (LevelService::IsAtLevelCap() &&
        (!reused || IntExtensions::IsInIntervalSequence(LevelService::CompletedLevels(), LevelService::LevelCount() - 1,
                                                        LevelService::RepeatingLevelCount())))
      TrackingService::Instance->TrackAllLevelsCompleted(LevelService::LevelCount(), reused);
  }
  if (ILevelProvider* provider = Provider(game)) provider->OnLevelComplete(LevelService::CurrentLevel());
}

// --- currency ------------------------------------------------------------------------------

LevelCompleteCurrencySystem::LevelCompleteCurrencySystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::LevelComplete().AddedOrRemoved())),
      contexts_(contexts) {}

void LevelCompleteCurrencySystem::ExecuteEntities(std::vector<GameEntity*>&) {
  GameContext& game = contexts_.game();
  if (!game.isLevelComplete()) {
    // The coins belong to one win, so they go when its flag does and can't be shown for the next
    // level.
    if (game.hasLevelEndCurrency()) game.RemoveLevelEndCurrency();
    return;
  }
  ConfigContext& config = contexts_.config();
  if (!config.hasCurrencyConfig() || !config.currencyConfig().value) return;
  const ICurrencyConfig& currency = *config.currencyConfig().value;
  const int min = currency.CurrencyFromLevelCompleteMin(), max = currency.CurrencyFromLevelCompleteMax();
  if (max < min) {
    ecs::GetLogger("LevelCompleteCurrencySystem")
        .Errorf("The level-complete coins range from {} to {}: no coins for this level", min, max);
    return;
  }
  // Seeded with the completed-level count, so the same count draws the same coins again.
  RandomService random(LevelService::CompletedLevels());
  // The upper bound is exclusive, hence the added one: a range of 10 to 20 calls Int(10, 21) and
  // can give 20, and equal bounds of 10 give exactly 10.
  game.ReplaceLevelEndCurrency(random.Int(min, max + 1));
}

LevelCurrencyFeature::LevelCurrencyFeature(Contexts& contexts) : Feature("LevelCurrencyFeature") {
  Add(std::make_shared<LevelCompleteCurrencySystem>(contexts));
}

LevelHintFeature::LevelHintFeature(Contexts& contexts) : Feature("LevelHintFeature") {
  Add(std::make_shared<LevelHintUserDataSystem>(contexts));
  Add(std::make_shared<RemoveLevelHintSystem>(contexts));
}

// --- the list ------------------------------------------------------------------------------

LevelFeature::LevelFeature(Contexts& contexts) : Feature("LevelFeature") {
  Add(std::make_shared<LevelUserDataMigrationSystem>(contexts));
  // The "level" deep link joins the App's link list while the game is hosted.
  Add(AppendDynamicLinkProcessor<LevelDynamicLinkProcessor>(contexts));
  Add(std::make_shared<SwitchLevelProviderSystem>(contexts));
  Add(std::make_shared<HighestLevelUserDataSystem>(contexts));
  Add(std::make_shared<CompletedLevelsUserDataSystem>(contexts));
  Add(std::make_shared<CurrentLevelMetaDataUserDataSystem>(contexts));
  // Must stay after SwitchLevelProviderSystem, which binds the provider and raises the request
  // handled here.
  Add(std::make_shared<InitializeLevelProviderSystem>(contexts));
  // Ahead of LevelCompleteSystem, so a win's coins are already set when the provider hears of the
  // completion.
  Add(std::make_shared<LevelCurrencyFeature>(contexts));
  Add(std::make_shared<LevelHintFeature>(contexts));
  Add(std::make_shared<LevelTimerSystem>(contexts));
  Add(std::make_shared<StartLevelSystem>(contexts));
  Add(std::make_shared<HighestLevelSystem>(contexts));
  Add(std::make_shared<LevelBlockAdsSystem>(contexts));
  Add(std::make_shared<LevelFailedSystem>(contexts));
  Add(std::make_shared<LevelCompleteSystem>(contexts));
  Add(std::make_shared<TotalLevelUserDataSystem>(contexts));
  Add(std::make_shared<TotalLevelStartsSystem>(contexts));
  Add(std::make_shared<TotalLevelStartsUserDataSystem>(contexts));
  Add(std::make_shared<TotalLevelStartsFirstSessionUserDataSystem>(contexts));
  Add(std::make_shared<TotalLevelCompletesSystem>(contexts));
  Add(std::make_shared<TotalLevelCompletesUserDataSystem>(contexts));
  Add(std::make_shared<TotalLevelCompletesFirstSessionUserDataSystem>(contexts));
  Add(std::make_shared<TotalLevelRetriesSystem>(contexts));
  Add(std::make_shared<TotalLevelRetriesUserDataSystem>(contexts));
}
