/*
 * Turns the row table into the app's system list: the constructor has each row built and adds the
 * result to itself, so systems end up in table order. Two lists are built ahead of their place and
 * carried in local pointers until their own rows come up. The barriers and those two lists also go
 * onto the App context, through which later code reaches them. The nested pass reads the root list
 * back from the same context, and the release function empties all of these uniques.
 */
#include "frame/core/app_systems.h"

#include "entity/app/generated/App.h"
#include "entity/game/contexts.h"

#include <memory>

namespace {

// A row that must be a feature of a given type (its unique holds that type): the built
// system itself when it is one, else a new feature of the type that holds it.
template <class F>
std::shared_ptr<F> AsFeature(std::shared_ptr<ecs::ISystem> built) {
  // The cast gives null both for a null `built` and for a system of another type. An unset
  // ViewBarrier row is a PlaceholderFeature, which already is a Feature and passes as it is; an
  // unset DynamicLinkSystems row is not a DynamicLinkSystems, so that placeholder ends up inside a
  // new one.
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

  const AppSystemsEnvironment environment{contexts, mainThread, engine, rows.services()};
  std::shared_ptr<DynamicLinkSystems> dynamicLinks;
  std::shared_ptr<NotificationSystems> notifications;

  for (const AppRowInfo& info : AppSystemsRows::Rows()) {
    switch (info.row) {
      case AppRow::DynamicLinkSystems:
        // Filled by the InitGameCanvasSystem case, which must therefore stand earlier in the
        // table; otherwise a null pointer would be added here.
        Add(dynamicLinks);
        break;
      case AppRow::NotificationSystems:
        Add(notifications);
        break;
      case AppRow::ViewBarrier: {
        auto barrier = AsFeature<Feature>(rows.Build(info.row, environment));
        app.ReplaceAppSystemsViewBarrier(barrier);
        Add(barrier);
        break;
      }
      case AppRow::AfterEventsBarrier: {
        auto barrier = AsFeature<Feature>(rows.Build(info.row, environment));
        app.ReplaceAppSystemsAfterEventsBarrier(barrier);
        Add(barrier);
        break;
      }
      case AppRow::InitGameCanvasSystem:
        Add(rows.Build(info.row, environment));
        // Built here, stored for their owners, added to the list further down.
        dynamicLinks = AsFeature<DynamicLinkSystems>(rows.Build(AppRow::DynamicLinkSystems, environment));
        notifications = AsFeature<NotificationSystems>(rows.Build(AppRow::NotificationSystems, environment));
        app.ReplaceDynamicLinkSystems(dynamicLinks);
        app.ReplaceNotificationSystems(notifications);
        break;
      default:
        Add(rows.Build(info.row, environment));
        break;
    }
  }
}

void RunAppSystemsPass(Contexts& contexts) {
  AppContext& app = contexts.app();
  if (!app.hasAppSystems() || !app.appSystems().value) return;
  // This copy keeps the list alive through both calls, even if a system removes or replaces the
  // unique while it runs.
  std::shared_ptr<AppSystems> root = app.appSystems().value;
  root->Execute();
  root->Cleanup();
}

void ReleaseAppSystemsUniques(AppContext& app) {
  // The root list shares ownership of the barriers and the two early-built lists, so emptying it
  // alone would leave those alive through their own uniques. Each block checks for its unique
  // first, so a partly filled context or a second call does no harm.
  if (app.hasAppSystems()) {
    app.appSystems().value.reset();
    app.RemoveAppSystems();
  }
  if (app.hasAppSystemsViewBarrier()) {
    app.appSystemsViewBarrier().Value.reset();
    app.RemoveAppSystemsViewBarrier();
  }
  if (app.hasAppSystemsAfterEventsBarrier()) {
    app.appSystemsAfterEventsBarrier().Value.reset();
    app.RemoveAppSystemsAfterEventsBarrier();
  }
  if (app.hasDynamicLinkSystems()) {
    app.dynamicLinkSystems().value.reset();
    app.RemoveDynamicLinkSystems();
  }
  if (app.hasNotificationSystems()) {
    app.notificationSystems().value.reset();
    app.RemoveNotificationSystems();
  }
}
