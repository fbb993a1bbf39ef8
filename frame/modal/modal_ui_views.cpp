/*
 * Links a drag gesture to two neighbouring screens of a modal stack. The start of a drag records
 * the start point and looks up the screen below the top; further events turn the pointer position
 * into one progress value that both screens receive; the release either marks the upper entity
 * Destroyed or sends both screens back. previousUiScreen_ carries the lower screen between these
 * events and is null when there is none.
 */
#include "frame/modal/modal_ui_views.h"

#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/ui/ui_transitions.h"
#include "frame/ui/ui_widgets.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

void ModalUiScreen::Drag(float drag) {
  GameEntity* entity = LinkedEntity();
  if (entity == nullptr || !entity->hasModalState()) return;
  Screen().Drag(drag, entity->modalState().Value);
}

// --- BackAreaView ----------------------------------------------------------------------------

void BackAreaView::awake() {
  contexts_ = &Contexts::sharedInstance();
  modalUiScreen_ = sceneObject().getComponentInParent<ModalUiScreen>();
  if (auto* image = sceneObject().getComponent<UiImage>()) image->Color({0.f, 0.f, 0.f, 0.f});
}

bool BackAreaView::CanGoBack() const { return modalUiScreen_ != nullptr && modalUiScreen_->Screen().CanGoBack(); }

math::Vec2 BackAreaView::ToReference(math::Vec2 screen) const {
  const ui::RectTransform* rect = ui::rectOf(sceneObject());
  const ui::Canvas* canvas = rect != nullptr ? rect->rootCanvas() : nullptr;
  // With a scale factor of 1.5, a point at 540 pixels becomes 360. A factor that is not positive
  // leaves the point undivided.
  const float scale = canvas != nullptr ? canvas->scaleFactor() : 1.f;
  return scale > 0.f ? screen / scale : screen;
}

float BackAreaView::Progress(math::Vec2 screen) const {
  math::Vec2 reference{1080.f, 1920.f};
  ConfigContext& config = contexts_->config();
  if (config.hasAppConfig() && config.appConfig().value) reference = config.appConfig().value->ReferenceResolution();
  return BackSwipe::Progress(DragAxis, startPosition_, ToReference(screen), reference);
}

void BackAreaView::onBeginDrag(ui::PointerEventData& e) {
  startPosition_ = ToReference(e.position);
  previousUiScreen_ = nullptr;
  if (!CanGoBack()) return;
  AppEntity* stack = ContextsExtensions::GetEntityWithModalStack(contexts_->app(), ModalCategory);
  if (stack == nullptr || !stack->modalStack().Value || stack->modalStack().Value->size() < 2) return;
  GameEntity* below = (*stack->modalStack().Value)[stack->modalStack().Value->size() - 2];
  if (below == nullptr || !below->hasView() || !below->view().Value) return;
  engine::SceneObject* object = below->view().Value->sceneObject();
  previousUiScreen_ = object != nullptr ? object->getComponent<ModalUiScreen>() : nullptr;
  // A suspended screen was deactivated when its suspend animation ended, so it must be active
  // again to show during the drag.
  if (previousUiScreen_ != nullptr) object->setActive(true);
}

void BackAreaView::onDrag(ui::PointerEventData& e) {
  if (!CanGoBack()) return;
  const float progress = Progress(e.position);
  modalUiScreen_->Drag(progress);
  if (previousUiScreen_ != nullptr) previousUiScreen_->Drag(progress);
}

void BackAreaView::onEndDrag(ui::PointerEventData& e) {
  if (!CanGoBack()) return;
  const math::Vec2 movement = ToReference(e.delta);
  if (BackSwipe::ShouldClose(DragAxis, movement, Progress(e.position))) {
    // Only the entity is marked: the modal systems react to Destroyed by hiding this screen and
    // resuming the new top.
    if (GameEntity* entity = modalUiScreen_->LinkedEntity()) entity->isDestroyed(true);
  } else {
    modalUiScreen_->Resume(nullptr);
    // Ending this suspend also deactivates the object that onBeginDrag activated.
    if (previousUiScreen_ != nullptr) previousUiScreen_->Suspend(nullptr);
  }
  previousUiScreen_ = nullptr;
}
