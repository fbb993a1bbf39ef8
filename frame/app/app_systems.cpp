#include "frame/app/app_systems.h"

#include "entity/app/generated/App.h"
#include "entity/game/contexts.h"

#include <memory>

namespace {

// A row that must be a feature of a given type (its unique holds that type): the built
// system itself when it is one, else a new feature of the type that holds it.
template <class F>
std::shared_ptr<F> AsFeature(std::shared_ptr<ecs::ISystem> built) {
  if (auto feature = std::dynamic_pointer_cast<F>(built)) return feature;
  auto feature = std::make_shared<F>();
  if (built) feature->Add(std::move(built));
  return feature;
}

}  // namespace

AppSystems::AppSystems(Contexts& contexts, std::thread::id mainThread, engine::Engine& engine,
                       const AppSystemsRows& rows)
    : Feature("AppSystems") {
  AppContext& app = contexts.app();
  app.areAllScenesPreloaded(true);

  const AppSystemsEnvironment environment{contexts, mainThread, engine};
  std::shared_ptr<DynamicLinkSystems> dynamicLinks;
  std::shared_ptr<NotificationSystems> notifications;

  for (const std::string_view row : AppSystemsRows::Names()) {
    if (row == "DynamicLinkSystems") {
      Add(dynamicLinks);
      continue;
    }
    if (row == "NotificationSystems") {
      Add(notifications);
      continue;
    }
    if (row == "ViewBarrier") {
      auto barrier = AsFeature<Feature>(rows.Build(row, environment));
      app.ReplaceAppSystemsViewBarrier(barrier);
      Add(barrier);
      continue;
    }
    if (row == "AfterEventsBarrier") {
      auto barrier = AsFeature<Feature>(rows.Build(row, environment));
      app.ReplaceAppSystemsAfterEventsBarrier(barrier);
      Add(barrier);
      continue;
    }
    Add(rows.Build(row, environment));
    if (row == "InitGameCanvasSystem") {
      // Built here, stored for their owners, added to the list further down.
      dynamicLinks = AsFeature<DynamicLinkSystems>(rows.Build("DynamicLinkSystems", environment));
      notifications = AsFeature<NotificationSystems>(rows.Build("NotificationSystems", environment));
      app.ReplaceDynamicLinkSystems(dynamicLinks);
      app.ReplaceNotificationSystems(notifications);
    }
  }
}
