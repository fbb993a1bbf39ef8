/*
 * Turns pointer samples into enter, exit, down, up, click and drag calls on scene objects. Samples
 * come from update(), which reads the engine's input, or straight from process(). Each one is
 * hit-tested against a kept list of graphics, which refreshHitList() brings up to date first, and
 * the result is compared with the PointerEventData stored for that pointer id to choose between
 * press, release and drag. That state refers to objects by handle, because a handler may destroy
 * any of them between or during samples.
 */
#include "platform/ui/event_system.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/ui/canvas.h"
#include "platform/ui/draw_list.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace ui {

namespace {

using engine::SceneObject;

engine::Handle<SceneObject> handleOf(SceneObject* o) { return o ? o->handle() : engine::Handle<SceneObject>(); }

// Calls `fn` on every active and enabled H of `target`. False when there was none.
template <class H, class Fn>
bool execute(SceneObject* target, const char* what, Fn&& fn) {
  if (!target) return false;
  // The handlers are gathered as handles before the first call, since a handler may add, disable
  // or destroy behaviours on the target. The result therefore tells whether a handler was found at
  // the start, even if it was gone by its turn or threw.
  std::vector<engine::Handle<engine::Behaviour>> handlers;
  for (H* h : target->getComponents<H>()) {
    auto* b = dynamic_cast<engine::Behaviour*>(h);
    if (b && b->isActiveAndEnabled()) handlers.push_back(b->handle());
  }
  for (auto& handle : handlers) {
    engine::Behaviour* b = handle.get();
    if (!b || !b->isActiveAndEnabled()) continue;  // changed by an earlier handler
    try {
      // The handle holds the Behaviour, so H is reached by casting across again; the same object
      // passed the reverse cast when it was gathered.
      fn(*dynamic_cast<H*>(b));
    } catch (...) {
      engine::logError("Exception in UI {} handler on '{}': {}", what, target->name(),
                       engine::describeException(std::current_exception()));
    }
  }
  return !handlers.empty();
}

// One object gets the call: the nearest with an enabled handler, not the ancestors above it. That
// object is returned so the caller can remember it.
template <class H, class Fn>
SceneObject* executeHierarchy(SceneObject* start, const char* what, Fn&& fn) {
  SceneObject* target = eventHandler<H>(start);
  if (target) execute<H>(target, what, std::forward<Fn>(fn));
  return target;
}

// Climbs from a to the first object that is b or holds b. For two buttons under one panel that is
// the panel; when a itself holds b it is a. Null when they share no root.
SceneObject* commonAncestor(SceneObject* a, SceneObject* b) {
  for (SceneObject* x = a; x; x = x->parent())
    if (b == x || b->isDescendantOf(*x)) return x;
  return nullptr;
}

}  // namespace

bool interactableInHierarchy(const engine::SceneObject& object) { return groupStateOf(object).interactable; }

EventSystem* EventSystem::find(const engine::Scene& scene) { return scene.findComponent<EventSystem>(); }

void EventSystem::refreshHitList() const {
  const engine::Scene& s = scene();
  engine::Engine* eng = engine();
  // Without an engine the frame stays 0 and the early return below is skipped, so the layout
  // inputs are compared on every call.
  const std::uint64_t frame = eng ? eng->time().frameCount() : 0;
  const bool sameTree = hitValid_ && s.treeRevision() == hitTree_;
  const bool sameEpochs = sameTree && engine::poseEpoch() == hitChecked_ && hitSettingsEpoch() == hitCheckedSettings_;
  // Within one frame, with no pose, setting or tree changed, the list holds: the many samples
  // of a frame cost three compares each.
  if (sameEpochs && eng && frame == hitFrame_) return;
  hitFrame_ = frame;
  // What the layouts read besides the tree and the rect settings: layout settings, the
  // preferred sizes of what they size, the screen. Unchanged, they would place everything as
  // they did, so they are not run.
  const bool layoutsHold = sameTree && hitInputs_.layoutInputsHold();
  if (sameEpochs && layoutsHold) return;
  // The recorded inputs point into the tree, so they are touched only while its revision is
  // unchanged; after a tree change appendHitList() runs the layouts itself. Running them before
  // stillHolds() lets that compare the poses the layouts have just produced.
  if (sameTree && !layoutsHold) hitInputs_.runLayouts();
  if (!sameTree || !hitInputs_.stillHolds()) {
    if (!sameTree) {
      rootCanvasesInTreeOrder(s, hitTreeCanvases_);
      hitTree_ = s.treeRevision();
    }
    // Sorting works on a copy: the tree-order list must stay unsorted, or canvases whose sorting
    // orders become equal later would keep an old order instead of the tree's.
    hitCanvases_.assign(hitTreeCanvases_.begin(), hitTreeCanvases_.end());
    // By sorting order, the tree's order kept among equals: an insertion sort, stable and
    // without the buffer std::stable_sort takes from the heap (the root canvases are few).
    for (std::size_t i = 1; i < hitCanvases_.size(); ++i)
      for (std::size_t j = i; j > 0 && hitCanvases_[j]->sortingOrder() < hitCanvases_[j - 1]->sortingOrder(); --j)
        std::swap(hitCanvases_[j], hitCanvases_[j - 1]);
    hitItems_.clear();
    hitInputs_.clear();
    for (Canvas* c : hitCanvases_) appendHitList(*c, hitItems_, hitInputs_);
    hitTargets_.clear();
    // Items come in draw order, so walking them backwards puts the topmost first and raycast() can
    // stop at its first hit.
    for (auto it = hitItems_.rbegin(); it != hitItems_.rend(); ++it) {
      if (!it->graphic || !it->graphic->raycastTarget() || !it->blocksRaycasts || !it->canvasReceivesPointer) continue;
      HitTarget& t = hitTargets_.emplace_back();
      t.graphic = it->graphic;
      t.canvas = it->canvas;
      t.screenToLocal = glm::inverse(it->localToScreen);
      t.rect = it->rect;
      t.clip = it->clip;
    }
    hitItems_.clear();
    hitValid_ = true;
    ++hitBuilds_;
    // The layouts of a build may have moved the tree on; the list is made from what it is now.
    hitTree_ = s.treeRevision();
  } else if (!layoutsHold) {
    hitInputs_.recordLayoutInputs();  // the layouts ran again and placed everything as before
  }
  // Read after the layouts and the build, so that poses they moved themselves do not count as a
  // change at the next sample.
  hitChecked_ = engine::poseEpoch();
  hitCheckedSettings_ = hitSettingsEpoch();
}

// Follows the line through the screen point along the screen's depth axis to the graphic's local
// plane z = 0, which also works for rotated graphics. For one merely shifted by (100, 50), screen
// point (110, 55) gives o = (10, 5, 0), d = (0, 0, 1), t = 0 and p = (10, 5).
bool EventSystem::takesHit(const HitTarget& target, math::Vec2 screen) {
  if (!target.graphic->raycastTarget()) return false;
  // The clip is a screen rectangle, so it is tested before the point is taken into local space.
  if (target.clip && !target.clip->contains(screen)) return false;
  const glm::vec4 o = target.screenToLocal * glm::vec4(screen, 0.f, 1.f);
  const glm::vec4 d = target.screenToLocal[2];  // the screen's depth axis in local space
  // A graphic scaled to nothing has no finite inverse, and one seen edge-on has d.z near 0, which
  // would make the division below blow up. Neither can be hit.
  if (!std::isfinite(o.x) || std::abs(d.z) < 1e-6f) return false;
  const float t = -o.z / d.z;
  const math::Vec2 p{o.x + t * d.x, o.y + t * d.y};
  return std::isfinite(p.x) && std::isfinite(p.y) && target.rect.contains(p);
}

std::vector<RaycastHit> EventSystem::raycastAll(math::Vec2 screen) const {
  refreshHitList();
  std::vector<RaycastHit> hits;
  for (const HitTarget& t : hitTargets_)
    if (takesHit(t, screen)) hits.push_back({&t.graphic->sceneObject(), t.graphic, t.canvas});
  return hits;
}

std::optional<RaycastHit> EventSystem::raycast(math::Vec2 screen) const {
  refreshHitList();
  for (const HitTarget& t : hitTargets_)
    if (takesHit(t, screen)) return RaycastHit{&t.graphic->sceneObject(), t.graphic, t.canvas};
  return std::nullopt;
}

// The result points into a std::map node, so it survives other pointers being added or erased,
// until releasePointer() erases this one.
const PointerEventData* EventSystem::pointer(int pointerId) const {
  auto it = pointers_.find(pointerId);
  return it == pointers_.end() ? nullptr : &it->second;
}

void EventSystem::process(const PointerSample& sample) {
  const bool known = pointers_.count(sample.pointerId) > 0;
  PointerEventData& e = pointers_[sample.pointerId];
  e.pointerId = sample.pointerId;
  // A first sample has no earlier position, so it reports no movement instead of a jump from the
  // default position.
  e.delta = known ? sample.position - e.position : math::Vec2(0.f);
  e.position = sample.position;

  const auto hit = raycast(sample.position);
  SceneObject* hitObject = hit ? hit->object : nullptr;
  e.hovered = handleOf(hitObject);
  e.hoveredGraphic = hit ? hit->graphic : nullptr;

  // The change between the stored state and the sample picks the step: up to down is a press, down
  // to up a release, down to down a possible drag. Up to up changes hover alone.
  const bool wasPressed = e.pressed;
  // Enter and exit come before the press, so an object is entered before it gets pointer down. In
  // touch mode a lifting sample skips this and exits everything after the release instead.
  if (!touchMode_ || sample.pressed) handleEnterExit(e, hitObject);
  if (sample.pressed && !wasPressed) {
    press(e, hit);
  } else if (!sample.pressed && wasPressed) {
    release(e, hit);
  } else if (sample.pressed) {
    drag(e);
  }
  if (touchMode_ && !sample.pressed) handleEnterExit(e, nullptr);
  // This is a plain pointer to the graphic, filled in for the handlers of this sample; the hovered
  // handle is kept.
  e.hoveredGraphic = nullptr;
}

void EventSystem::releasePointer(int pointerId) {
  auto it = pointers_.find(pointerId);
  if (it == pointers_.end()) return;
  PointerEventData& e = it->second;
  // Ends the press with pointer up and, if dragging, end drag, but never a click.
  if (e.pressed) {
    e.pressed = false;
    e.delta = {0.f, 0.f};
    execute<IPointerUpHandler>(e.pointerPress.get(), "pointer up", [&](IPointerUpHandler& h) { h.onPointerUp(e); });
    if (e.dragging) {
      execute<IEndDragHandler>(e.pointerDrag.get(), "end drag", [&](IEndDragHandler& h) { h.onEndDrag(e); });
    }
  }
  e.eligibleForClick = false;
  e.dragging = false;
  e.pointerPress.reset();
  e.rawPointerPress.reset();
  e.pointerDrag.reset();
  handleEnterExit(e, nullptr);
  pointers_.erase(pointerId);
}

void EventSystem::handleEnterExit(PointerEventData& e, SceneObject* newEnter) {
  SceneObject* old = e.pointerEnter.get();
  // old is null both when nothing was entered and when the entered object has been destroyed. In
  // the second case there is no parent chain left to climb, so the surviving ancestors are exited
  // from the recorded list.
  if (!newEnter || !old) {
    // Copied and cleared first, so the loop does not depend on a list that handlers could change.
    const auto hovered = e.hoveredObjects;
    e.hoveredObjects.clear();
    for (const auto& h : hovered)
      execute<IPointerExitHandler>(h.get(), "pointer exit", [&](IPointerExitHandler& x) { x.onPointerExit(e); });
    e.pointerEnter.reset();
    old = nullptr;
    if (!newEnter) return;
  }
  if (old == newEnter) return;

  // Objects holding both old and new stay entered. Moving from one button to its sibling exits the
  // first and enters the second without touching their panel; moving from a child to its parent
  // just exits the child.
  SceneObject* common = old ? commonAncestor(old, newEnter) : nullptr;
  for (SceneObject* t = old; t && t != common; t = t->parent()) {
    std::erase_if(e.hoveredObjects, [t](const auto& h) { return h.get() == t || !h.alive(); });
    execute<IPointerExitHandler>(t, "pointer exit", [&](IPointerExitHandler& x) { x.onPointerExit(e); });
  }
  e.pointerEnter = handleOf(newEnter);
  for (SceneObject* t = newEnter; t && t != common; t = t->parent()) {
    e.hoveredObjects.push_back(handleOf(t));
    execute<IPointerEnterHandler>(t, "pointer enter", [&](IPointerEnterHandler& x) { x.onPointerEnter(e); });
  }
}

void EventSystem::press(PointerEventData& e, const std::optional<RaycastHit>& hit) {
  SceneObject* hitObject = hit ? hit->object : nullptr;
  e.pressed = true;
  e.eligibleForClick = true;
  e.dragging = false;
  e.pressPosition = e.position;
  e.delta = {0.f, 0.f};
  e.rawPointerPress = handleOf(hitObject);
  e.pointerDrag = handleOf(eventHandler<IDragHandler>(hitObject));
  SceneObject* target = executeHierarchy<IPointerDownHandler>(hitObject, "pointer down",
                                                              [&](IPointerDownHandler& h) { h.onPointerDown(e); });
  // pointerPress is assigned after the down handlers have run, so they do not see it yet.
  if (!target) target = eventHandler<IPointerClickHandler>(hitObject);
  e.pointerPress = handleOf(target);
}

void EventSystem::release(PointerEventData& e, const std::optional<RaycastHit>& hit) {
  SceneObject* hitObject = hit ? hit->object : nullptr;
  e.pressed = false;
  SceneObject* pressed = e.pointerPress.get();
  execute<IPointerUpHandler>(pressed, "pointer up", [&](IPointerUpHandler& h) { h.onPointerUp(e); });
  SceneObject* clickTarget = eventHandler<IPointerClickHandler>(hitObject);
  // pressed was looked up before the up handlers ran, hence the alive() test. The objects must
  // match exactly: if a child handles pointer down and its parent handles clicks, the press target
  // is the child, the click target the parent, and no click is sent.
  if (pressed && e.eligibleForClick && clickTarget == pressed && e.pointerPress.alive()) {
    execute<IPointerClickHandler>(pressed, "pointer click", [&](IPointerClickHandler& h) { h.onPointerClick(e); });
  }
  e.eligibleForClick = false;
  e.pointerPress.reset();
  e.rawPointerPress.reset();
  // Dragging alone does not rule out a click: when one object is both press and drag target,
  // releasing over it sends the click and then end drag.
  if (e.dragging) {
    execute<IEndDragHandler>(e.pointerDrag.get(), "end drag", [&](IEndDragHandler& h) { h.onEndDrag(e); });
  }
  e.dragging = false;
  e.pointerDrag.reset();
}

void EventSystem::drag(PointerEventData& e) {
  SceneObject* target = e.pointerDrag.get();
  if (!target || (e.delta.x == 0.f && e.delta.y == 0.f)) return;
  if (!e.dragging) {
    const math::Vec2 moved = e.position - e.pressPosition;
    // Squared lengths are compared, measured from the press point rather than the last sample.
    // With a threshold of 10, a move of (6, 7) gives 85 < 100 and waits, while (6, 8) gives 100
    // and begins.
    if (moved.x * moved.x + moved.y * moved.y < dragThreshold_ * dragThreshold_) return;
    e.dragging = true;
    execute<IBeginDragHandler>(target, "begin drag", [&](IBeginDragHandler& h) { h.onBeginDrag(e); });
  }
  // A drag taken by another object cancels the press.
  if (SceneObject* pressed = e.pointerPress.get(); pressed && pressed != e.pointerDrag.get()) {
    execute<IPointerUpHandler>(pressed, "pointer up", [&](IPointerUpHandler& h) { h.onPointerUp(e); });
    e.eligibleForClick = false;
    e.pointerPress.reset();
    e.rawPointerPress.reset();
  }
  // Looked up again, as the begin drag or pointer up handlers may have destroyed the target. The
  // sample that begins a drag also sends its first drag event.
  execute<IDragHandler>(e.pointerDrag.get(), "drag", [&](IDragHandler& h) { h.onDrag(e); });
}

void EventSystem::update() {
  if (!readsEngineInput_) return;
  engine::Engine* eng = engine();
  if (!eng) return;
  const engine::Input& input = eng->input();
  // Buffers kept between frames, so an idle frame allocates nothing.
  std::vector<int>& seen = seenBuffer_;
  seen.clear();
  // Down, Move and Up carry everything; the engine's own click and drag phases are derived
  // from them, and this system derives its own (with its own threshold).
  for (const engine::PointerEvent& ev : input.events()) {
    switch (ev.phase) {
      case engine::PointerPhase::Down:
        process({ev.pointerId, ev.position, true});
        break;
      case engine::PointerPhase::Move:
        process({ev.pointerId, ev.position, ev.pressed});
        break;
      case engine::PointerPhase::Up:
        process({ev.pointerId, ev.position, false});
        break;
      case engine::PointerPhase::Click:
      case engine::PointerPhase::DragBegin:
      case engine::PointerPhase::Drag:
      case engine::PointerPhase::DragEnd:
        // Goes on to the next event without marking the pointer as seen, so one with nothing but
        // these phases still gets its resting sample below.
        continue;
    }
    seen.push_back(ev.pointerId);
  }
  // A pointer at rest still enters and leaves what appears or vanishes under it.
  std::vector<int>& ids = idBuffer_;
  ids.clear();
  // Ids are copied because process() adds to pointers_ and handlers may release pointers.
  for (const auto& [id, data] : pointers_) ids.push_back(id);
  // Pointer 0 is sampled even before its first event, so hover starts as soon as the input knows
  // its position.
  if (!pointers_.count(0)) ids.push_back(0);
  for (int id : ids) {
    if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
    if (auto pos = input.pointerPosition(id)) process({id, *pos, input.pointerHeld(id)});
  }
}

void EventSystem::onDisable() {
  // Ids are gathered first because releasePointer() erases from the map being walked.
  std::vector<int> ids;
  for (const auto& [id, data] : pointers_) ids.push_back(id);
  for (int id : ids) releasePointer(id);
}

}  // namespace ui
