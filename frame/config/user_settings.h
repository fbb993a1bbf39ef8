#pragma once
// UserSettings: the key-value store of the run, for the hosted game's and the meta layer's
// systems, which the game's own lists build without the main list's `AppServices` (the
// frame's rows take `AppServices::settings`). The app sets its store at start-up; tests set
// their own. Without one, a store in memory serves (nothing then outlives the run). Main
// thread only.
#include "platform/engine/settings_store.h"

class UserSettings {
 public:
  UserSettings() = delete;
  // Null goes back to the store in memory.
  static void Use(engine::SettingsStore* store);
  static engine::SettingsStore& Store();
  // The store set with Use; null while the store in memory serves.
  static engine::SettingsStore* InUse();
};
