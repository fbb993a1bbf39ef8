/*
 * Hands out the store set by the app, or a shared one in memory when none is set.
 */
#include "frame/config/user_settings.h"

namespace {

// Not owned: the store must outlive its use here or be replaced through Use first.
engine::SettingsStore* gStore = nullptr;

engine::SettingsStore& MemoryStore() {
  // Built on first use and kept, so its values are still there after switching to another store
  // and back.
  static engine::MemorySettingsStore store;
  return store;
}

}  // namespace

void UserSettings::Use(engine::SettingsStore* store) { gStore = store; }

engine::SettingsStore* UserSettings::InUse() { return gStore; }

engine::SettingsStore& UserSettings::Store() { return gStore ? *gStore : MemoryStore(); }
