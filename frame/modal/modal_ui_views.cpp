#include "frame/modal/modal_ui_views.h"

#include <stdexcept>

#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/ui/ui_transitions.h"
#include "frame/ui/ui_widgets.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace {
template <class T>
T& Find(T*& cached, const engine::Behaviour& owner, const char* what) {
  if (cached == nullptr) cached = owner.sceneObject().getComponent<T>();
  if (cached == nullptr) throw std::logic_error("\"" + owner.sceneObject().name() + "\" has no " + what);
  return *cached;
}
}  // namespace

// --- ModalUiScreen ---------------------------------------------------------------------------

UiScreen& ModalUiScreen::Screen() { return Find(screen_, *this, "UiScreen"); }

void ModalUiScreen::Show(Completion onComplete) {
  ModalEntityView::Show(nullptr);
  Screen().Show([this, onComplete = std::move(onComplete)](UiScreen*) {
    if (onComplete) onComplete(this);
  });
}

void ModalUiScreen::Resume(Completion onComplete) {
  ModalEntityView::Resume(nullptr);
  Screen().Resume([this, onComplete = std::move(onComplete)](UiScreen*) {
    if (onComplete) onComplete(this);
  });
}

void ModalUiScreen::Hide(Completion onComplete) {
  Screen().Hide([this, onComplete = std::move(onComplete)](UiScreen*) { ModalEntityView::Hide(onComplete); });
}

void ModalUiScreen::Suspend(Completion onComplete) {
  Screen().Suspend([this, onComplete = std::move(onComplete)](UiScreen*) { ModalEntityView::Suspend(onComplete); });
}

void ModalUiScreen::Drag(float drag) {
  GameEntity* entity = LinkedEntity();
  if (entity == nullptr || !entity->hasModalState()) return;
  Screen().Drag(drag, entity->modalState().Value);
}

// --- ModalUiPopup ----------------------------------------------------------------------------

UiPopup& ModalUiPopup::Popup() { return Find(popup_, *this, "UiPopup"); }

void ModalUiPopup::Show(Completion onComplete) {
  ModalEntityView::Show(nullptr);
  Popup().Show([this, onComplete = std::move(onComplete)](UiPopup*) {
    if (onComplete) onComplete(this);
  });
}

void ModalUiPopup::Resume(Completion onComplete) {
  ModalEntityView::Resume(nullptr);
  Popup().Resume([this, onComplete = std::move(onComplete)](UiPopup*) {
    if (onComplete) onComplete(this);
  });
}

void ModalUiPopup::Hide(Completion onComplete) {
  Popup().Hide([this, onComplete = std::move(onComplete)](UiPopup*) { ModalEntityView::Hide(onComplete); });
}

void ModalUiPopup::Suspend(Completion onComplete) {
  Popup().Suspend([this, onComplete = std::move(onComplete)](UiPopup*) { ModalEntityView::Suspend(onComplete); });
}

// --- BackAreaView ----------------------------------------------------------------------------

void BackAreaView::awake() {
  contexts_ = &Contexts::sharedInstance();
  modalUiScreen_ = sceneObject().getComponentInParent<ModalUiScreen>();
  if (auto* image = sceneObject().getComponent<UiImage>()) image->Color({0.f, 0.f, 0.f, 0.f});
}

bool BackAreaView::CanGoBack() const {
  return modalUiScreen_ != nullptr && modalUiScreen_->Screen().CanGoBack();
}

math::Vec2 BackAreaView::ToReference(math::Vec2 screen) const {
  const ui::RectTransform* rect = ui::rectOf(sceneObject());
  const ui::Canvas* canvas = rect != nullptr ? rect->rootCanvas() : nullptr;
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
    if (GameEntity* entity = modalUiScreen_->LinkedEntity()) entity->isDestroyed(true);
  } else {
    modalUiScreen_->Resume(nullptr);
    if (previousUiScreen_ != nullptr) previousUiScreen_->Suspend(nullptr);
  }
  previousUiScreen_ = nullptr;
}
