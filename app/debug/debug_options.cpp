/*
 * Builds a registry of named options whose actions change game and app components, call services
 * or write stored keys. The constructor fills it through Declare, which binds each entry to a
 * private method; after that Press, Get and Set find an entry by name, check its kind and run its
 * function. Methods that miss something they need can leave through Warn, so a press can succeed
 * and still change nothing. The crash tester outlives the call that starts it: a handle remembers
 * it until it is stopped, at the latest by the destructor.
 */
#include "app/debug/debug_options.h"

#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/config/user_settings.h"
#include "frame/facades/ad_service.h"
#include "frame/hosting/game_switcher_service.h"
#include "frame/localization/language_util.h"
#include "frame/view/view_game_context_extension.h"
#include "game/levels/level_service.h"
#include "game/puzzle/config/puzzle_config.h"
#include "game/puzzle/systems/boost_systems.h"
#include "platform/engine/engine.h"
#include "platform/engine/io_log.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/sdk/sdks.h"
#include "services/firebase/firebase_feature.h"
#include "services/notifications/notifications.h"
#include "services/privacy/gdpr.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace {

// Given to both advert calls as their first argument, so adverts shown from here share one
// trigger.
constexpr const char* kCheatTrigger = "cheat";
constexpr const char* kRecordingPopup = "RecordingPopup";
constexpr const char* kHostedGame = "Twinspot";

}  // namespace

// The declared actions capture `this`, so the registry belongs to this one object; a copy of it
// would still act on the first.
DebugOptions::DebugOptions(engine::Engine& engine, Contexts& contexts) : engine_(engine), contexts_(contexts) {
  Declare();
}

DebugOptions::~DebugOptions() { StopCrashlyticsTester(); }

void DebugOptions::Declare() {
  // Fills the fields in the order DebugOption declares them and leaves get and set empty. Category
  // and name are only views, so they must refer to text that outlives the registry, as the
  // literals below do.
  const auto button = [this](std::string_view category, std::string_view name, std::function<void()> press) {
    options_.push_back(DebugOption{category, name, DebugOptionKind::Button, std::move(press), {}, {}});
  };
  // Leaves press empty, which is why Press must test the kind before it calls.
  const auto property = [this](std::string_view category, std::string_view name, std::function<int()> get,
                               std::function<void(int)> set) {
    options_.push_back(DebugOption{category, name, DebugOptionKind::Property, {}, std::move(get), std::move(set)});
  };
  property(
      "Currency", "Currency", [this] { return Currency(); }, [this](int v) { SetCurrency(v); });
  button("Currency", "ResetCurrency", [this] { ResetCurrency(); });
  button("Currency", "AddCurrency", [this] { AddCurrency(); });
  button("Levels", "PreviousLevel", [this] { PreviousLevel(); });
  button("Levels", "NextLevel", [this] { NextLevel(); });
  button("Levels", "LevelComplete", [this] { LevelComplete(); });
  button("Levels", "LevelFail", [this] { LevelFail(); });
  property(
      "Levels", "Level", [this] { return Level(); }, [this](int v) { SetLevel(v); });
  button("Skins", "UnlockAllSkins", [this] { SetAllSkinsUnlocked(true); });
  button("Skins", "LockAllSkins", [this] { SetAllSkinsUnlocked(false); });
  button("Skins", "FillProgressionSkin", [this] { FillProgressionSkin(); });
  button("Ads", "ShowInterstitial", [this] { ShowInterstitial(); });
  button("Ads", "ShowRewardedVideo", [this] { ShowRewardedVideo(); });
  button("Ads", "PrintAdId", [this] { PrintAdId(); });
  button("Firebase", "StartCrashlyticsTester", [this] { StartCrashlyticsTester(); });
  button("Firebase", "StopCrashlyticsTester", [this] { StopCrashlyticsTester(); });
  button("Firebase", "PrintFirebaseMessagingToken", [this] { PrintFirebaseMessagingToken(); });
  button("Firebase", "FetchRemoteConfigNow", [this] { FetchRemoteConfigNow(); });
  button("Game Switcher", "Unload", [this] { Unload(); });
  button("Gdpr", "ForceGdprPopup", [this] { ForceGdprPopup(); });
  button("Gdpr", "RemoveForceGdprPopup", [this] { RemoveForceGdprPopup(); });
  button("Localization", "BaseLang", [this] { SetLanguage("base"); });
  button("Localization", "DoubleLengthLang", [this] { SetLanguage("double-length"); });
  button("Localization", "KeysLang", [this] { SetLanguage("keys"); });
  button("Localization", "PreviousLang", [this] { StepLang(false); });
  button("Localization", "NextLang", [this] { StepLang(true); });
  button("Max", "ShowMediationDebugger", [this] { ShowMediationDebugger(); });
  button("Notifications", "ScheduleNotification", [this] { ScheduleNotification(); });
  button("Recording", "Record", [this] { Record(); });
  button("UserData", "DeleteUserData", [this] { DeleteUserData(); });
  button("Game Switcher", "Twinspot", [this] { SwitchToTwinspot(); });
  button("Booster", "AddMatchBooster", [this] { AddBooster(BoostType::Match); });
  button("Booster", "AddShuffleBooster", [this] { AddBooster(BoostType::Shuffle); });
  button("Booster", "AddSameBooster", [this] { AddBooster(BoostType::Same); });
  button("Booster", "UnlockBoosters", [this] { UnlockBoosters(); });
  // The panel groups by category in first-appearance order; keep the declared order within.
  std::vector<std::string_view> order = Categories();
  // `order` is taken before the sort because Categories reads options_, which the sort rearranges.
  // "Twinspot", declared after "DeleteUserData", moves up behind "Unload", since both are in "Game
  // Switcher"; stability keeps "Unload" first.
  std::stable_sort(options_.begin(), options_.end(), [&order](const DebugOption& a, const DebugOption& b) {
    return std::find(order.begin(), order.end(), a.category) < std::find(order.begin(), order.end(), b.category);
  });
}

// Adds a category when the walk first meets it. Declare calls this before sorting, when the
// entries of a category may still lie apart.
std::vector<std::string_view> DebugOptions::Categories() const {
  std::vector<std::string_view> categories;
  for (const DebugOption& option : options_)
    if (std::find(categories.begin(), categories.end(), option.category) == categories.end())
      categories.push_back(option.category);
  return categories;
}

// Compares names across all categories and returns the first match, so a second option of the same
// name could not be reached. The pointer leads into options_ and would dangle if the vector grew.
const DebugOption* DebugOptions::Find(std::string_view name) const {
  for (const DebugOption& option : options_)
    if (option.name == name) return &option;
  return nullptr;
}

bool DebugOptions::Press(std::string_view name) {
  const DebugOption* option = Find(name);
  // The kind test keeps a property's empty press from being called, which would throw
  // std::bad_function_call.
  if (option == nullptr || option->kind != DebugOptionKind::Button) {
    engine::logWarning("Debug options: no button named \"{}\"", engine::logSafe(name));
    return false;
  }
  option->press();
  // True tells that the action ran, not that it had an effect: it may have ended in Warn.
  return true;
}

std::optional<int> DebugOptions::Get(std::string_view name) const {
  const DebugOption* option = Find(name);
  if (option == nullptr || option->kind != DebugOptionKind::Property) {
    engine::logWarning("Debug options: no property named \"{}\"", engine::logSafe(name));
    return std::nullopt;
  }
  // Handed on as read, without the clamp that Set applies, so 0 can come back when the component
  // is not there.
  return option->get();
}

bool DebugOptions::Set(std::string_view name, long long value) {
  const DebugOption* option = Find(name);
  if (option == nullptr || option->kind != DebugOptionKind::Property) {
    engine::logWarning("Debug options: no property named \"{}\"", engine::logSafe(name));
    return false;
  }
  // Clamps while the value is still a long long, since narrowing first could turn 5000000000 into
  // an unrelated int. Here that becomes 2147483646, and 0 becomes 1.
  option->set(static_cast<int>(std::clamp<long long>(value, kMinValue, kMaxValue)));
  return true;
}

engine::SceneObject* DebugOptions::CrashTesterObject() const {
  // Asks the handle each time instead of keeping a pointer to the scene object, and passes its
  // null on as null.
  CrashlyticsTester* tester = crashTester_.get();
  return tester != nullptr ? &tester->sceneObject() : nullptr;
}

std::optional<std::string> DebugOptions::StepLanguage(const std::vector<std::string>& implemented,
                                                      const std::string& current, bool next) {
  // The implemented list may name a language twice ("English" closes it); a repeat would
  // trap the cycle between the two copies, so only the first of each name counts.
  std::vector<std::string> distinct;
  for (const std::string& language : implemented)
    if (std::find(distinct.begin(), distinct.end(), language) == distinct.end()) distinct.push_back(language);
  // A single name leaves nowhere to step, even when `current` is a different one.
  if (distinct.size() <= 1) return std::nullopt;
  const auto it = std::find(distinct.begin(), distinct.end(), current);
  if (it == distinct.end()) return std::string("base");
  const std::size_t index = static_cast<std::size_t>(it - distinct.begin());
  const std::size_t count = distinct.size();
  // Adding count before subtracting 1 keeps the unsigned index from wrapping below zero: with
  // three names, previous from 0 is (0 + 3 - 1) % 3 = 2, and next from 2 is 3 % 3 = 0.
  return distinct[next ? (index + 1) % count : (index + count - 1) % count];
}

int DebugOptions::SaturatingAdd(int a, int b) {
  // Widened before the addition, because overflow of a signed int is undefined. 2147483647 + 5000
  // gives 2147488647, which is then held at 2147483647.
  const long long sum = static_cast<long long>(a) + b;
  return static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Returns void so that a void method can write `return Warn(...)` and leave in one statement.
// Callers pass the option's registry name, so the log line matches the button.
void DebugOptions::Warn(std::string_view option, std::string_view what) const {
  engine::logWarning("Debug option {} did nothing: {}", option, what);
}

// --- Currency ---------------------------------------------------------------------------------

int DebugOptions::Currency() const {
  GameContext& game = contexts_.game();
  // 0 stands both for an empty balance and for a missing component; hasCurrency tells them apart.
  return game.hasCurrency() ? game.currency().Value : 0;
}

void DebugOptions::SetCurrency(int value) { contexts_.game().ReplaceCurrency(value); }

// Writes 0 directly, a value that Set would raise to 1.
void DebugOptions::ResetCurrency() { contexts_.game().ReplaceCurrency(0); }

void DebugOptions::AddCurrency() {
  GameContext& game = contexts_.game();
  // The sum below starts from the current balance, so there has to be one.
  if (!game.hasCurrency()) return Warn("AddCurrency", "there is no currency yet");
  game.ReplaceCurrency(SaturatingAdd(game.currency().Value, kCurrencyStep));
}

// --- Levels -----------------------------------------------------------------------------------

int DebugOptions::Level() const {
  GameContext& game = contexts_.game();
  // The component counts completed levels, so the level shown is one higher: 12 completed gives
  // 13. 0 means that there is no count yet.
  return game.hasCompletedLevels() ? game.completedLevels().Value + 1 : 0;
}

// The inverse of Level: 13 calls StartLevel with 12. The lower bound of 1 in Set keeps the
// argument from going below 0.
void DebugOptions::SetLevel(int value) { LevelService::StartLevel(value - 1); }

void DebugOptions::PreviousLevel() { LevelService::StartPreviousLevel(); }

void DebugOptions::NextLevel() { LevelService::StartNextLevel(); }

// Only raises the flag; the count of completed levels is not changed here.
void DebugOptions::LevelComplete() { contexts_.game().isLevelComplete(true); }

void DebugOptions::LevelFail() { contexts_.game().isLevelFailed(true); }

// --- Skins ------------------------------------------------------------------------------------

void DebugOptions::SetAllSkinsUnlocked(bool unlocked) {
  // The group is chosen by skin id, not by the flag being changed, so the loop does not alter the
  // group it walks.
  for (GameEntity* skin : contexts_.game().GetGroup(GameMatcher::SkinId()).GetEntities())
    skin->isSkinUnlocked(unlocked);
}

void DebugOptions::FillProgressionSkin() {
  GameContext& game = contexts_.game();
  // Replaces the progress instead of adding to it, so repeated presses leave the same 100.
  if (game.hasSkinProgress()) game.ReplaceSkinProgress(kFilledSkinProgress);
}

// --- Ads --------------------------------------------------------------------------------------

void DebugOptions::ShowInterstitial() {
  if (!AdService::Instance) return Warn("ShowInterstitial", "the advertising service is not up");
  AdService::Instance->ShowInterstitial(kCheatTrigger, nullptr);
}

void DebugOptions::ShowRewardedVideo() {
  if (!AdService::Instance) return Warn("ShowRewardedVideo", "the advertising service is not up");
  AdService::Instance->ShowRewardedVideo(kCheatTrigger, nullptr, nullptr);
}

void DebugOptions::PrintAdId() {
  if (!AdService::Instance) return Warn("PrintAdId", "the advertising service is not up");
  const std::string& id = AdService::Instance->AdvertisingId();
  // An empty id is taken as not known yet, so no blank one is logged.
  if (id.empty()) return Warn("PrintAdId", "no advertising id yet");
  engine::logInfo("Advertising Id {}", id);
}

void DebugOptions::ShowMediationDebugger() {
  const sdk::Sdks* sdks = sdk::Sdks::Current();
  // The order matters: `sdks` may be null and has to be tested before its ads member is read.
  if (sdks == nullptr || sdks->ads == nullptr) return Warn("ShowMediationDebugger", "no ad-mediation SDK");
  // A false result is reported apart from a missing SDK, so the log tells the two cases from each
  // other.
  if (!sdks->ads->ShowMediationDebugger()) Warn("ShowMediationDebugger", "the ad-mediation SDK has no debugger");
}

// --- Firebase ---------------------------------------------------------------------------------

void DebugOptions::StartCrashlyticsTester() {
  engine::SceneObject& object = engine_.scene().create(CrashlyticsTester::ObjectName);
  // The handle is what lets StopCrashlyticsTester find the tester later.
  crashTester_ = engine::Handle<CrashlyticsTester>(&object.addComponent<CrashlyticsTester>());
}

void DebugOptions::StopCrashlyticsTester() {
  // Destroys the whole scene object, not just the component. The handle is reset afterwards
  // because the object is reached through it; with no tester running there is nothing to destroy.
  if (engine::SceneObject* object = CrashTesterObject()) engine::destroy(object);
  crashTester_.reset();
}

void DebugOptions::PrintFirebaseMessagingToken() {
  AppContext& app = contexts_.app();
  if (!app.hasFirebaseMessagingToken()) return Warn("PrintFirebaseMessagingToken", "no messaging token yet");
  engine::logInfo("Firebase Messaging Token {}", app.firebaseMessagingToken().Value);
}

void DebugOptions::FetchRemoteConfigNow() {
  InitializeFirebaseRemoteConfigSystem::FetchConfigs(std::chrono::seconds(0), nullptr);
}

// --- Game switcher ----------------------------------------------------------------------------

void DebugOptions::Unload() { contexts_.app().ReplaceRequestGameSwitch(""); }

void DebugOptions::SwitchToTwinspot() {
  // Warns as "Twinspot", the button's name in the registry, which differs from the method's.
  if (!GameSwitcherService::Instance) return Warn("Twinspot", "the game switcher is not up");
  GameSwitcherService::Instance->SwitchGame(kHostedGame);
}

// --- Gdpr -------------------------------------------------------------------------------------

void DebugOptions::ForceGdprPopup() { UserSettings::Store().setInt(GdprKeys::ForcePopup, 1); }

// Deletes the key instead of writing 0, so the store holds no entry for it, as before it was
// forced.
void DebugOptions::RemoveForceGdprPopup() { UserSettings::Store().deleteKey(GdprKeys::ForcePopup); }

// --- Localization -----------------------------------------------------------------------------

void DebugOptions::SetLanguage(const std::string& language) { contexts_.app().ReplaceLanguage(language); }

void DebugOptions::StepLang(bool next) {
  AppContext& app = contexts_.app();
  const std::string current = app.hasLanguage() ? app.language().Value : std::string();
  // No value means fewer than two distinct names, and the language stays as it is.
  if (const auto language = StepLanguage(LanguageUtil::GetImplementedLanguages(), current, next))
    app.ReplaceLanguage(*language);
}

// --- Notifications, recording, user data ------------------------------------------------------

void DebugOptions::ScheduleNotification() {
  if (!NotificationService::Instance) return Warn("ScheduleNotification", "the notification service is not up");
  // Starts from a notification made by the service, so fields not set below keep what the service
  // gave them.
  sdk::LocalNotification notification = NotificationService::Instance->CreateNotification();
  notification.title = "Title";
  notification.subtitle = "Subtitle";
  notification.body = "Body";
  // Five seconds from now: the same instant in local time and in UTC.
  notification.deliveryTime = engine_.clock().utcNow() + std::chrono::seconds(5);
  NotificationService::Instance->ScheduleNotification(notification);
}

void DebugOptions::Record() {
  ViewGameContextExtension::CreateGamePopup(contexts_.game(), kRecordingPopup, false);
  // The popup has already been requested by now; a missing panel only means that there is nothing
  // to close.
  if (panel_ == nullptr) return;
  // Follows the panel's own closing rule, so that one meant to be kept is only hidden.
  if (panel_->UnloadOnClose())
    panel_->Destroy();
  else
    panel_->Hide();
}

// Empties the store that ForceGdprPopup and UnlockBoosters also write to; components in the
// contexts are not reset here.
void DebugOptions::DeleteUserData() { UserSettings::Store().deleteAll(); }

// --- Booster ----------------------------------------------------------------------------------

void DebugOptions::AddBooster(BoostType type) {
  GameEntity* boost = ContextsExtensions::GetEntityWithBoostType(contexts_.game(), type);
  // Puts the button's name together from the type for the warning, as in "Add" + "Match" +
  // "Booster".
  const std::string option = "Add" + BoostTypeName(type) + "Booster";
  if (boost == nullptr || !boost->hasBoostAvailable()) return Warn(option, "the boost is not set up");
  // Adds 100 to what is left and stops at the largest int, so repeated presses cannot turn the
  // stock negative.
  boost->ReplaceBoostAvailable(SaturatingAdd(boost->boostAvailable().Value, kBoostStep));
}

void DebugOptions::UnlockBoosters() {
  for (GameEntity* boost : contexts_.game().GetGroup(GameMatcher::BoostData()).GetEntities()) {
    // The stored key is formed from the type, so an entity without one is passed over and the loop
    // goes on.
    if (!boost->hasBoostType()) continue;
    // Unlocking takes two writes: the key records it in the settings, and the flag below changes
    // the entity in the running game.
    UserSettings::Store().setInt(Twinspot::BoostUnlockedKey(boost->boostType().Value), 1);
    boost->isBoostUnlocked(true);
  }
}
