/*
 * Turns each request for a view into a plain Game entity; no scene object is made here. Every
 * request ends in CreateCanvasView, screens and popups by way of CreateModalCanvasView, and they
 * differ in the canvas entity that gives the parent and in the ModalCategory. The parent is read
 * at the moment of the call and stored on the entity, so a canvas that appears afterwards does not
 * change it.
 */
#include "frame/view/view_game_context_extension.h"

namespace {

// An entity that exists but has no View yet counts the same as no entity: both give an empty
// pointer.
std::shared_ptr<IView> ViewOf(GameEntity* canvas) {
  if (canvas == nullptr || !canvas->hasView()) return nullptr;
  return canvas->view().Value;
}

}  // namespace

GameEntity* ViewGameContextExtension::CreateCanvasView(GameContext& context, const std::string& name,
                                                       std::shared_ptr<IView> parent, bool isPooled) {
  GameEntity* entity = context.CreateEntity();
  entity->AddAsset(name);
  // Added even when the pointer is empty, so hasParent() alone does not prove there is a parent; a
  // reader must test the pointer too, as ObjectOf in the view systems does.
  entity->AddParent(std::move(parent));
  entity->isPooled(isPooled);
  return entity;
}

GameEntity* ViewGameContextExtension::CreateAppCanvasView(GameContext& context, const std::string& name,
                                                          bool isPooled) {
  return CreateCanvasView(context, name, ViewOf(context.appCanvasEntity()), isPooled);
}

GameEntity* ViewGameContextExtension::CreateGameCanvasView(GameContext& context, const std::string& name,
                                                           bool isPooled) {
  return CreateCanvasView(context, name, ViewOf(context.gameCanvasEntity()), isPooled);
}

GameEntity* ViewGameContextExtension::CreateUnsafeForegroundCanvasView(GameContext& context, const std::string& name,
                                                                       bool isPooled) {
  return CreateCanvasView(context, name, ViewOf(context.appUnsafeForegroundCanvasEntity()), isPooled);
}

GameEntity* ViewGameContextExtension::CreateModalCanvasView(GameContext& context, const std::string& name,
                                                            std::shared_ptr<IView> parent, ModalCategory category,
                                                            bool isPooled) {
  // The entity already carries Asset when the modal marks go on. That works because the reactive
  // system makes the view later, when it runs, so the view's Link finds both marks in place.
  GameEntity* entity = CreateCanvasView(context, name, std::move(parent), isPooled);
  entity->isModal(true);
  entity->AddModalCategory(category);
  return entity;
}

GameEntity* ViewGameContextExtension::CreateAppScreen(GameContext& context, const std::string& name, bool isPooled) {
  return CreateModalCanvasView(context, name, ViewOf(context.appCanvasEntity()), ModalCategory::Screen, isPooled);
}

GameEntity* ViewGameContextExtension::CreateAppPopup(GameContext& context, const std::string& name, bool isPooled) {
  return CreateModalCanvasView(context, name, ViewOf(context.appCanvasEntity()), ModalCategory::Popup, isPooled);
}

GameEntity* ViewGameContextExtension::CreateModalPopup(GameContext& context, const std::string& name, bool isPooled) {
  return CreateModalCanvasView(context, name, ViewOf(context.appCanvasEntity()), ModalCategory::ModalPopup, isPooled);
}

GameEntity* ViewGameContextExtension::CreateGameScreen(GameContext& context, const std::string& name, bool isPooled) {
  return CreateModalCanvasView(context, name, ViewOf(context.gameCanvasEntity()), ModalCategory::Screen, isPooled);
}

GameEntity* ViewGameContextExtension::CreateGamePopup(GameContext& context, const std::string& name, bool isPooled) {
  return CreateModalCanvasView(context, name, ViewOf(context.gameCanvasEntity()), ModalCategory::Popup, isPooled);
}
