#pragma once
// AppSystems: the app's one main system list. Its constructor sets AllScenesPreloaded, then
// builds every row in list order (each row's constructor runs when its row is reached, so
// collectors made there see only what comes later) and stores the barrier features and the
// deep-link and notification features as App uniques. Initialize, Execute, Cleanup and
// TearDown then walk the rows in the same order.
#include "entity/app/feature.h"
#include "frame/core/app_systems_rows.h"

#include <thread>

class AppContext;

// The deep-link handlers; built early, run after the views are made.
class DynamicLinkSystems : public Feature {
 public:
  DynamicLinkSystems() : Feature("DynamicLinkSystems") {}
};

// The notification-data handlers; built early, run after the views are made.
class NotificationSystems : public Feature {
 public:
  NotificationSystems() : Feature("NotificationSystems") {}
};

class AppSystems : public Feature {
 public:
  AppSystems(Contexts& contexts, std::thread::id mainThread, engine::Engine& engine, const AppSystemsRows& rows);
};

// One Execute and Cleanup of the App unique AppSystems, when it exists: the nested pass of a
// game switch.
void RunAppSystemsPass(Contexts& contexts);

// Empties and removes the App uniques that hold the list and its stored features (AppSystems,
// the two barriers, the deep-link and notification lists), so that no system outlives its
// owner into the destruction of the contexts it watches. A removed component object waits in
// its pool with its values, hence emptied in place first.
void ReleaseAppSystemsUniques(AppContext& app);
