#pragma once
// Developer options for developer and tester builds: jump between levels, set the currency,
// lock or unlock skins, force the consent popup, switch the language, fire adverts and
// notifications, reset stored data. Each option changes one piece of state through the entry
// point the rest of the app uses (a component, a service, a stored key).
//
// The options are declared once in a registry (name, category, kind, action) that the panel
// lists and that tests invoke by name. Property options take a whole number from 1 to
// 2147483646; a value outside is clamped into that range.
//
// An option whose component, entity or service is missing logs one warning and does nothing.
// Additions saturate at the largest int instead of wrapping to a negative balance.
//
// Main thread only; the object lives as long as the run's engine and contexts.
#include "app/debug/crashlytics_tester.h"
#include "entity/game/types.h"
#include "platform/engine/object.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Contexts;
namespace engine {
class Engine;
class SceneObject;
}  // namespace engine

// What the Record option needs of the panel that shows the options.
class IDebugPanel {
 public:
  virtual ~IDebugPanel() = default;
  // The panel is unloaded when it closes (else it is only hidden).
  virtual bool UnloadOnClose() const = 0;
  virtual void Hide() = 0;
  virtual void Destroy() = 0;
};

enum class DebugOptionKind { Property, Button };

struct DebugOption {
  std::string_view category;
  std::string_view name;
  DebugOptionKind kind = DebugOptionKind::Button;
  std::function<void()> press;   // buttons
  std::function<int()> get;      // properties
  std::function<void(int)> set;  // properties; the value is already clamped
};

class DebugOptions {
 public:
  static constexpr int kMinValue = 1;
  static constexpr int kMaxValue = 2147483646;
  static constexpr int kCurrencyStep = 5000;
  static constexpr int kBoostStep = 100;
  static constexpr int kFilledSkinProgress = 100;

  DebugOptions(engine::Engine& engine, Contexts& contexts);
  ~DebugOptions();  // destroys the crash tester's object, when one runs
  DebugOptions(const DebugOptions&) = delete;
  DebugOptions& operator=(const DebugOptions&) = delete;

  // Every option in declared order, grouped by category in the order categories first appear.
  const std::vector<DebugOption>& Options() const { return options_; }
  // The categories in their first-appearance order.
  std::vector<std::string_view> Categories() const;
  const DebugOption* Find(std::string_view name) const;
  // False (logged) when no button of that name exists.
  bool Press(std::string_view name);
  // The property's value; nullopt (logged) when no property of that name exists.
  std::optional<int> Get(std::string_view name) const;
  // Clamps the value into [kMinValue, kMaxValue]; false (logged) when no such property.
  bool Set(std::string_view name, long long value);

  // The panel that Record closes; null: none.
  void SetPanel(IDebugPanel* panel) { panel_ = panel; }
  // The running crash tester's scene object, or null.
  engine::SceneObject* CrashTesterObject() const;

  // Language stepping over the distinct names of `implemented` (first occurrence kept): the
  // entry after (next) or before `current`, wrapping; "base" when `current` is not among
  // them; nullopt when there are fewer than two distinct names.
  static std::optional<std::string> StepLanguage(const std::vector<std::string>& implemented,
                                                 const std::string& current, bool next);
  // a + b, held at the int range instead of wrapping.
  static int SaturatingAdd(int a, int b);

 private:
  void Declare();
  void Warn(std::string_view option, std::string_view what) const;

  // Currency
  int Currency() const;
  void SetCurrency(int value);
  void ResetCurrency();
  void AddCurrency();
  // Levels
  int Level() const;
  void SetLevel(int value);
  void PreviousLevel();
  void NextLevel();
  void LevelComplete();
  void LevelFail();
  // Skins
  void SetAllSkinsUnlocked(bool unlocked);
  void FillProgressionSkin();
  // Ads
  void ShowInterstitial();
  void ShowRewardedVideo();
  void PrintAdId();
  void ShowMediationDebugger();
  // Firebase
  void StartCrashlyticsTester();
  void StopCrashlyticsTester();
  void PrintFirebaseMessagingToken();
  void FetchRemoteConfigNow();
  // Game switcher
  void Unload();
  void SwitchToTwinspot();
  // Gdpr
  void ForceGdprPopup();
  void RemoveForceGdprPopup();
  // Localization
  void SetLanguage(const std::string& language);
  void StepLang(bool next);
  // Notifications, recording, user data
  void ScheduleNotification();
  void Record();
  void DeleteUserData();
  // Booster
  void AddBooster(BoostType type);
  void UnlockBoosters();

  engine::Engine& engine_;
  Contexts& contexts_;
  IDebugPanel* panel_ = nullptr;
  engine::Handle<CrashlyticsTester> crashTester_;
  std::vector<DebugOption> options_;
};
