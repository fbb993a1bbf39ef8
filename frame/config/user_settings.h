#pragma once
// UserSettings: the key-value store of the run, as the systems that persist settings reach it.
// The app sets its store at start-up; tests set their own. Without one, a store in memory
// serves (nothing then outlives the run). Main thread only.
#include "platform/engine/settings_store.h"

class UserSettings {
 public:
  UserSettings() = delete;
  // Null goes back to the store in memory.
  static void Use(engine::SettingsStore* store);
  static engine::SettingsStore& Store();
};
