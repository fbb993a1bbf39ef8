#pragma once
// Canvases, their scalers, canvas groups and rectangular masks.
//
// A Canvas on an object with no Canvas above it is a root canvas: a screen overlay whose
// rectangle is the screen divided by the scale factor. Root canvases draw in the order of
// their sorting order (ties: scene order); within one canvas objects draw depth first in
// sibling order, so later siblings are on top. Nested canvases are ordinary parts of the
// tree.
#include "platform/engine/behaviour.h"
#include "platform/engine/scene.h"
#include "platform/math/math.h"
#include "platform/ui/part.h"

#include <optional>
#include <vector>

namespace ui {

class RectTransform;

class Canvas : public Part {
 public:
  Canvas();
  ~Canvas() override;
  PartKind partKind() const override { return PartKind::Canvas; }
  int sortingOrder() const { return sortingOrder_; }
  void setSortingOrder(int order) { setHitSetting(sortingOrder_, order); }

  // Off: the graphics whose nearest canvas is this one take no pointer hits (a canvas
  // nested inside decides for its own graphics). Drawing is unaffected.
  bool receivesPointerEvents() const { return receivesPointerEvents_; }
  void setReceivesPointerEvents(bool v) { setHitSetting(receivesPointerEvents_, v); }

  // The screen the canvas covers: the engine's screen unless set here (tests, off-screen).
  math::Vec2 screenSize() const;
  void setScreenSize(std::optional<math::Vec2> size) { setHitSetting(screenSize_, size); }

  // From the CanvasScaler on the same object, 1 without one.
  float scaleFactor() const;
  // Canvas units per sprite pixel at 100 pixels per unit (from the scaler; 100 by default).
  float referencePixelsPerUnit() const;
  // The canvas rectangle's size in canvas units.
  math::Vec2 size() const;

  bool isRootCanvas() const;
  RectTransform* rectTransform() const;

  // Runs the layout groups and size fitters below the canvas (done before every hit test
  // and draw-list build; call it after changing layouts when reading sizes at once).
  void updateLayout();

 private:
  int sortingOrder_ = 0;
  bool receivesPointerEvents_ = true;
  std::optional<math::Vec2> screenSize_;
};

// Scales a canvas with the screen size relative to a reference resolution.
class CanvasScaler : public Part {
 public:
  PartKind partKind() const override { return PartKind::CanvasScaler; }
  math::Vec2 referenceResolution() const { return referenceResolution_; }
  void setReferenceResolution(math::Vec2 r) { setHitSetting(referenceResolution_, r); }
  // 0: match the width, 1: the height; clamped to [0, 1] (a value that is not a number is
  // refused with a warning).
  float matchWidthOrHeight() const { return match_; }
  void setMatchWidthOrHeight(float m);
  // Expand: the canvas grows along one axis so the whole reference rectangle stays on screen
  // (a screen wider than the reference keeps the reference height, a taller one its width);
  // the match setting is then not used.
  enum class ScreenMatchMode { MatchWidthOrHeight, Expand };
  ScreenMatchMode screenMatchMode() const { return screenMatchMode_; }
  void setScreenMatchMode(ScreenMatchMode mode) { setHitSetting(screenMatchMode_, mode); }
  float referencePixelsPerUnit() const { return referencePixelsPerUnit_; }
  void setReferencePixelsPerUnit(float v) { referencePixelsPerUnit_ = v > 0.f ? v : 100.f; }

  float scaleFactorFor(math::Vec2 screen) const;

 private:
  math::Vec2 referenceResolution_{800.f, 600.f};
  float match_ = 0.f;
  ScreenMatchMode screenMatchMode_ = ScreenMatchMode::MatchWidthOrHeight;
  float referencePixelsPerUnit_ = 100.f;
};

// Alpha, interactivity and pointer blocking for a subtree.
class CanvasGroup : public Part {
 public:
  PartKind partKind() const override { return PartKind::CanvasGroup; }
  float alpha() const { return alpha_; }
  void setAlpha(float a);  // clamped to [0, 1]; not a number: refused with a warning
  bool interactable() const { return interactable_; }
  void setInteractable(bool v) { interactable_ = v; }
  // False: the graphics below let pointer events through to what lies beneath.
  bool blocksRaycasts() const { return blocksRaycasts_; }
  void setBlocksRaycasts(bool v) { setHitSetting(blocksRaycasts_, v); }
  // True: groups above this one do not apply to its subtree.
  bool ignoreParentGroups() const { return ignoreParentGroups_; }
  void setIgnoreParentGroups(bool v) { setHitSetting(ignoreParentGroups_, v); }

 private:
  float alpha_ = 1.f;
  bool interactable_ = true;
  bool blocksRaycasts_ = true;
  bool ignoreParentGroups_ = false;
};

// What the enabled canvas groups on an object and its ancestors add up to.
struct GroupState {
  float alpha = 1.f;
  bool interactable = true;
  bool blocksRaycasts = true;
};
GroupState groupStateOf(const engine::SceneObject& object);

// Clips drawing and pointer hits of its subtree to its own rectangle.
class RectMask : public Part {
 public:
  PartKind partKind() const override { return PartKind::RectMask; }
};

// Root canvases of a scene that are active, in draw order (first drawn first).
std::vector<Canvas*> rootCanvases(const engine::Scene& scene);
// The same in the tree's order (not sorted), into `out`, which is cleared first.
void rootCanvasesInTreeOrder(const engine::Scene& scene, std::vector<Canvas*>& out);

}  // namespace ui
