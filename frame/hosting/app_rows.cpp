/*
 * Fills the hosting, canvas, modal and view rows with builders, so setting the rows creates no
 * system; each is constructed when its builder is called with an environment. Most need only the
 * contexts, while the game switcher also receives a callback that runs the root list again from
 * inside one of its own rows.
 */
#include "frame/hosting/app_rows.h"

#include "entity/game/contexts.h"
#include "frame/app/app_systems.h"
#include "frame/app/app_systems_rows.h"
#include "frame/hosting/add_view_from_resources_system.h"
#include "frame/hosting/canvas_systems.h"
#include "frame/hosting/game_switcher_systems.h"
#include "frame/modal/async_loading.h"
#include "frame/modal/game_ui.h"
#include "frame/modal/modal_systems.h"
#include "platform/engine/engine.h"

namespace {

template <class S>
AppSystemsRows::Builder WithContexts() {
  return [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    return std::make_shared<S>(env.contexts);
  };
}

}  // namespace

void RunAppSystemsPass(Contexts& contexts) {
  AppContext& app = contexts.app();
  if (!app.hasAppSystems() || !app.appSystems().value) return;
  // The copied pointer keeps the list alive until Cleanup returns, even if the pass replaces or
  // removes the App unique.
  std::shared_ptr<AppSystems> root = app.appSystems().value;
  root->Execute();
  root->Cleanup();
}

void SetHostingRows(AppSystemsRows& rows) {
  rows.Set("InitAppCanvasSystem", WithContexts<InitAppCanvasSystem>());
  rows.Set("InitGameCanvasSystem", WithContexts<InitGameCanvasSystem>());
  rows.Set("AsyncLoadingSystem", WithContexts<AsyncLoadingSystem>());
  rows.Set("ModalFeature", [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    return std::make_shared<ModalFeature>(
        env.contexts, std::initializer_list<ModalCategory>{ModalCategory::Screen, ModalCategory::Popup,
                                                           ModalCategory::ModalPopup});
  });
  rows.Set("GameUiFeature", WithContexts<GameUiFeature>());
  rows.Set("AddViewFromResourcesSystem", WithContexts<AddViewFromResourcesSystem>());
  rows.Set("GameSwitcherFeature", [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    // Captures the address of the contexts and not env, because the callback runs after this
    // builder has returned. The contexts must outlive the feature.
    Contexts* contexts = &env.contexts;
    return std::make_shared<GameSwitcherFeature>(
        env.contexts, [contexts] { RunAppSystemsPass(*contexts); }, &env.engine.resources());
  });
}
