#pragma once
// A scene with one root canvas for UI tests, and helpers to add UI objects.
#include "platform/engine/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

#include <string>

namespace uitest {

struct CanvasFixture {
  engine::Scene scene;
  ui::RectTransform* root = nullptr;
  ui::Canvas* canvas = nullptr;

  explicit CanvasFixture(math::Vec2 screen = {1000.f, 1000.f}, const std::string& name = "Canvas") {
    root = &ui::createUiObject(scene, name, nullptr);
    canvas = &root->sceneObject().addComponent<ui::Canvas>();
    canvas->setScreenSize(screen);
  }

  // A UI object with a fixed size, its pivot placed at `center` (canvas units from the
  // parent's centre).
  ui::RectTransform& add(const std::string& name, ui::RectTransform* parent, math::Vec2 size,
                         math::Vec2 center = {0.f, 0.f}) {
    ui::RectTransform& rt = ui::createUiObject(scene, name, &(parent ? parent : root)->sceneObject());
    rt.setSizeDelta(size);
    rt.setAnchoredPosition(center);
    return rt;
  }
  ui::Image& addImage(const std::string& name, ui::RectTransform* parent, math::Vec2 size,
                      math::Vec2 center = {0.f, 0.f}) {
    return add(name, parent, size, center).sceneObject().addComponent<ui::Image>();
  }
};

}  // namespace uitest
