#pragma once
// The UI event system: hit-tests pointers against the canvases of its scene and sends the
// pointer events of events.h to the topmost target.
//
// Hit testing walks the draw list backwards (the last drawn is on top) and takes the first
// graphic that is active, enabled and a raycast target, that no canvas group lets through
// (blocksRaycasts false) and whose rectangle and masks contain the point. Transparent
// graphics take hits. Canvas groups with interactable false do not stop events; buttons and
// other controls check interactableInHierarchy() themselves.
//
// Per frame and pointer, what a pointer sample produces, in this order:
//  - enter/exit when the object under the pointer changed;
//  - a press: pointer down to the nearest down handler (the press target is that object,
//    or else the nearest click handler); the nearest drag handler becomes the drag target;
//  - while held and moving: begin drag once the pointer is dragThreshold pixels from where
//    it went down, then drag; when the drag target is not the press target, the press
//    target gets pointer up at once and will not be clicked;
//  - a release: pointer up to the press target; pointer click to it when the nearest click
//    handler under the release point is that same object; end drag to the drag target;
//  - in touch mode a pointer that lifts also exits everything it was over.
//
// Driven by the engine's input (update(), one sample per pointer event of the frame plus the
// resting position) or by hand through process().
//
// The graphics that may take hits are kept between samples, top first, with their screen
// placement inverted. The first sample of a frame checks whether the UI changed: the tree
// (scene treeRevision), a pose, a rect setting, a raycast-target, canvas or canvas group
// switch (hitSettingsEpoch), or an input of a layout (a layout element's, group's or fitter's
// settings, the text or picture of a graphic a layout sizes, a root canvas's screen). Only
// when a layout input changed are the layouts run again; when a pose or setting changed, the
// recorded ones are compared (but for subtrees with no raycast target and no part in a
// layout, whose moves change no hit), and the list is made again when they differ. Later
// samples of the frame take the list as it is while no pose, setting or the tree changed: a
// layout's own fields, a label's text and the screen's size are seen from the next frame.
// raycast() and isPointerOverUi() allocate nothing while the UI stays as it was.
#include "platform/engine/behaviour.h"
#include "platform/engine/scene.h"
#include "platform/math/math.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/events.h"

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace ui {

class Canvas;

struct PointerSample {
  int pointerId = 0;
  math::Vec2 position{0.f, 0.f};
  bool pressed = false;
};

struct RaycastHit {
  engine::SceneObject* object = nullptr;
  const Graphic* graphic = nullptr;
  const Canvas* canvas = nullptr;
};

class EventSystem : public engine::Behaviour {
 public:
  float dragThreshold() const { return dragThreshold_; }
  void setDragThreshold(float pixels) { dragThreshold_ = pixels > 0.f ? pixels : 0.f; }
  // Touch mode: a lifted pointer leaves whatever it was over (exit events follow the up).
  bool touchMode() const { return touchMode_; }
  void setTouchMode(bool v) { touchMode_ = v; }
  // Off: update() does not read the engine's input (samples come through process()).
  bool readsEngineInput() const { return readsEngineInput_; }
  void setReadsEngineInput(bool v) { readsEngineInput_ = v; }

  // Hits at a screen point, topmost first.
  std::vector<RaycastHit> raycastAll(math::Vec2 screen) const;
  std::optional<RaycastHit> raycast(math::Vec2 screen) const;
  // Whether a point lies over a graphic that takes pointer hits (the game ignores such taps).
  bool isPointerOverUi(math::Vec2 screen) const { return raycast(screen).has_value(); }

  // Feeds one pointer sample (its position and whether it is held).
  void process(const PointerSample& sample);
  // Forgets a pointer: ends its drag and press, exits what it was over.
  void releasePointer(int pointerId);

  // The state of a pointer, null before its first sample.
  const PointerEventData* pointer(int pointerId = 0) const;

  // The first event system in the scene, or null.
  static EventSystem* find(const engine::Scene& scene);

  // How many times the kept hit list was made (for tests of when it is made again).
  std::size_t hitListBuilds() const { return hitBuilds_; }

 protected:
  void update() override;
  void onDisable() override;

 private:
  void handleEnterExit(PointerEventData& e, engine::SceneObject* newEnter);
  void press(PointerEventData& e, const std::optional<RaycastHit>& hit);
  void release(PointerEventData& e, const std::optional<RaycastHit>& hit);
  void drag(PointerEventData& e);

  // What a graphic needs to take a hit, its placement already inverted.
  struct HitTarget {
    const Graphic* graphic = nullptr;
    const Canvas* canvas = nullptr;
    glm::mat4 screenToLocal{1.f};
    math::Rect rect;
    std::optional<math::Rect> clip;
  };
  // Brings the kept hit list up to date with the scene.
  void refreshHitList() const;
  static bool takesHit(const HitTarget& target, math::Vec2 screen);

  float dragThreshold_ = 10.f;
  bool touchMode_ = false;
  bool readsEngineInput_ = true;
  std::map<int, PointerEventData> pointers_;
  std::vector<int> seenBuffer_;
  std::vector<int> idBuffer_;

  // The kept hit list, top first, and what it was made from.
  mutable std::vector<HitTarget> hitTargets_;
  mutable std::vector<Canvas*> hitTreeCanvases_;  // root canvases in tree order
  mutable std::vector<Canvas*> hitCanvases_;      // sorted by sorting order
  mutable std::vector<DrawItem> hitItems_;
  mutable DrawListInputs hitInputs_;
  mutable bool hitValid_ = false;
  mutable std::uint64_t hitTree_ = 0;     // the scene's tree revision the list was made at
  mutable std::uint64_t hitChecked_ = 0;  // the pose epoch at the last check
  mutable std::uint64_t hitCheckedSettings_ = 0;
  mutable std::uint64_t hitFrame_ = 0;  // the frame of the last check
  mutable std::size_t hitBuilds_ = 0;
};

// The nearest object, from `start` up through its ancestors, with an active and enabled
// behaviour implementing H; null when none.
template <class H>
engine::SceneObject* eventHandler(engine::SceneObject* start) {
  for (engine::SceneObject* o = start; o; o = o->parent()) {
    for (H* h : o->getComponents<H>()) {
      auto* b = dynamic_cast<engine::Behaviour*>(h);
      if (b && b->isActiveAndEnabled()) return o;
    }
  }
  return nullptr;
}

// Whether the canvas groups above let the object be interacted with.
bool interactableInHierarchy(const engine::SceneObject& object);

}  // namespace ui
