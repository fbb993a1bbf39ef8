#pragma once
// View requests: each creates a Game entity with Asset (the template), Parent (the view to
// hang under) and Pooled, and for screens and popups Modal and ModalCategory, and returns it.
// AddViewFromResourcesSystem makes the view in the same frame.
//
// The canvas requests read the View of the canvas entity; while that canvas does not exist
// the parent is none (the scene's root).
#include "entity/game/generated/GameContext.h"

#include <memory>
#include <string>

class IView;

struct ViewGameContextExtension {
  ViewGameContextExtension() = delete;

  static GameEntity* CreateCanvasView(GameContext& context, const std::string& name, std::shared_ptr<IView> parent,
                                      bool isPooled);
  static GameEntity* CreateAppCanvasView(GameContext& context, const std::string& name, bool isPooled);
  static GameEntity* CreateGameCanvasView(GameContext& context, const std::string& name, bool isPooled);
  static GameEntity* CreateUnsafeForegroundCanvasView(GameContext& context, const std::string& name, bool isPooled);
  static GameEntity* CreateModalCanvasView(GameContext& context, const std::string& name, std::shared_ptr<IView> parent,
                                           ModalCategory category, bool isPooled);
  static GameEntity* CreateAppScreen(GameContext& context, const std::string& name, bool isPooled);
  static GameEntity* CreateAppPopup(GameContext& context, const std::string& name, bool isPooled);
  static GameEntity* CreateModalPopup(GameContext& context, const std::string& name, bool isPooled);
  static GameEntity* CreateGameScreen(GameContext& context, const std::string& name, bool isPooled);
  static GameEntity* CreateGamePopup(GameContext& context, const std::string& name, bool isPooled);
};
