#pragma once
// The rectangle of a UI object: anchors in the parent's rectangle, a pivot, an anchored
// position and a size delta. Scale and rotation are the scene object's own local scale and
// rotation, so engine-level code (and tweens of scale or rotation) act on UI objects too.
//
// Spaces:
//  - local: the object's own rectangle, origin at its pivot (rect());
//  - parent: the parent's local space (rectInParent(), pivotPosition());
//  - screen: pixels, origin at the bottom left, y up; for a screen-overlay canvas this is the
//    UI's world space (localToScreen(), worldCorners(), screenRect());
//  - canvas: units of the root canvas (screen divided by its scale factor; canvasRect()).
// The root object of a canvas fills the screen; its anchors and size are not used.
#include "platform/engine/behaviour.h"
#include "platform/engine/scene_object.h"
#include "platform/math/math.h"
#include "platform/ui/geometry.h"
#include "platform/ui/part.h"

#include <glm/mat4x4.hpp>

#include <array>
#include <optional>

namespace ui {

class Canvas;

class RectTransform : public Part {
 public:
  PartKind partKind() const override { return PartKind::RectTransform; }
  const RectParams& params() const { return params_; }
  void setParams(const RectParams& params) { change(params); }

  math::Vec2 anchorMin() const { return params_.anchorMin; }
  void setAnchorMin(math::Vec2 v) { setField(&RectParams::anchorMin, v); }
  math::Vec2 anchorMax() const { return params_.anchorMax; }
  void setAnchorMax(math::Vec2 v) { setField(&RectParams::anchorMax, v); }
  void setAnchors(math::Vec2 min, math::Vec2 max) {
    RectParams p = params_;
    p.anchorMin = min;
    p.anchorMax = max;
    change(p);
  }
  math::Vec2 pivot() const { return params_.pivot; }
  void setPivot(math::Vec2 v) { setField(&RectParams::pivot, v); }
  math::Vec2 anchoredPosition() const { return params_.anchoredPosition; }
  void setAnchoredPosition(math::Vec2 v) { setField(&RectParams::anchoredPosition, v); }
  math::Vec2 sizeDelta() const { return params_.sizeDelta; }
  void setSizeDelta(math::Vec2 v) { setField(&RectParams::sizeDelta, v); }
  math::Vec2 offsetMin() const { return offsetMinOf(params_); }
  void setOffsetMin(math::Vec2 v) { setBy(ui::setOffsetMin, v); }
  math::Vec2 offsetMax() const { return offsetMaxOf(params_); }
  void setOffsetMax(math::Vec2 v) { setBy(ui::setOffsetMax, v); }
  // Fills the parent: anchors (0, 0) and (1, 1), no offsets.
  void stretchToParent();
  // Sets the size delta so that the rectangle has this size with the current anchors.
  void setSize(math::Vec2 size);

  math::Vec3 localScale() const { return sceneObject().localScale(); }
  void setLocalScale(const math::Vec3& s) { sceneObject().setLocalScale(s); }
  math::Quat localRotation() const { return sceneObject().localRotation(); }
  void setLocalRotation(const math::Quat& r) { sceneObject().setLocalRotation(r); }

  // The rect transform of the parent object, if it has one.
  RectTransform* parentRect() const;
  // The root canvas above (or on) this object; null outside any canvas.
  Canvas* rootCanvas() const;

  math::Rect rect() const;           // local space
  math::Rect rectInParent() const;   // parent space, before own scale and rotation
  math::Vec2 pivotPosition() const;  // parent space
  math::Vec2 size() const { return {rect().width, rect().height}; }

  glm::mat4 localToParent() const;
  glm::mat4 localToScreen() const;
  // Corners in screen space: lower left, upper left, upper right, lower right.
  std::array<math::Vec3, 4> worldCorners() const;
  math::Rect screenRect() const;  // bounding box of the corners
  math::Rect canvasRect() const;  // the same in root-canvas units
  // The pivot in screen space; setting it moves the anchored position.
  math::Vec2 screenPosition() const;
  void setScreenPosition(math::Vec2 screen);

  // The screen point in local space, found where the line of sight through it meets the
  // rectangle's plane; none when the rectangle is seen edge-on.
  std::optional<math::Vec2> screenToLocal(math::Vec2 screen) const;
  bool containsScreenPoint(math::Vec2 screen) const;

 private:
  // Takes the settings with one of their vectors set to `v`.
  void setField(math::Vec2 RectParams::*field, math::Vec2 v) {
    RectParams p = params_;
    p.*field = v;
    change(p);
  }
  // Takes the settings as `apply(settings, v)` leaves them.
  void setBy(void (*apply)(RectParams&, math::Vec2), math::Vec2 v) {
    RectParams p = params_;
    apply(p, v);
    change(p);
  }
  // Takes new settings; a change is counted (hitSettingsEpoch), so the event system's kept hit
  // list sees it.
  void change(const RectParams& p) {
    if (p.anchorMin == params_.anchorMin && p.anchorMax == params_.anchorMax && p.pivot == params_.pivot &&
        p.anchoredPosition == params_.anchoredPosition && p.sizeDelta == params_.sizeDelta) {
      return;
    }
    params_ = p;
    ++detail::hitSettingChanges;
  }

  RectParams params_;
};

// The rect transform of an object, or null.
RectTransform* rectOf(const engine::SceneObject& object);
// A new UI object (scene object with a rect transform) under `parent`.
RectTransform& createUiObject(engine::Scene& scene, std::string name, engine::SceneObject* parent);
// The rect transform of `object`, added when missing.
RectTransform& requireRect(engine::SceneObject& object);

}  // namespace ui
