/*
 * Works out canvas scale and size, sums up canvas groups, and finds the root canvases of a scene.
 * Roots are found in two ways: rootCanvases walks down from the scene's root objects and sorts by
 * sorting order, while rootCanvasesInTreeOrder filters a registry that canvases join on
 * construction and leave on destruction. Both must agree on what a root canvas is, so a change to
 * collectRootCanvases needs the same change in isRootCanvasOfWalk.
 */
#include "platform/ui/canvas.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/ui/geometry.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace ui {

namespace {

// Every canvas that exists, of every scene, so that finding the root canvases reads a few
// objects and their ancestors instead of walking the whole scene. Never destroyed: a canvas
// may outlive the statics at exit.
struct CanvasRegistry {
  std::mutex mutex;
  std::vector<Canvas*> canvases;
};
CanvasRegistry& canvasRegistry() {
  static auto* registry = new CanvasRegistry;
  return *registry;
}

}  // namespace

Canvas::Canvas() {
  CanvasRegistry& r = canvasRegistry();
  std::lock_guard lock(r.mutex);
  // The canvas is listed before it is attached to an object, so a reader of the registry must
  // check attached() before asking for its scene or object.
  r.canvases.push_back(this);
}

Canvas::~Canvas() {
  CanvasRegistry& r = canvasRegistry();
  std::lock_guard lock(r.mutex);
  // Erasing needs find to succeed, which the entry made in the constructor provides.
  r.canvases.erase(std::find(r.canvases.begin(), r.canvases.end(), this));
}

math::Vec2 Canvas::screenSize() const {
  if (screenSize_) return *screenSize_;
  if (engine::Engine* e = engine()) {
    const auto& screen = e->screen();
    return {static_cast<float>(screen.width()), static_cast<float>(screen.height())};
  }
  return {0.f, 0.f};
}

float Canvas::scaleFactor() const {
  const auto* scaler = sceneObject().getComponent<CanvasScaler>();
  if (!scaler || !scaler->enabled()) return 1.f;
  return scaler->scaleFactorFor(screenSize());
}

float Canvas::referencePixelsPerUnit() const {
  const auto* scaler = sceneObject().getComponent<CanvasScaler>();
  // The scaler's enabled flag is not looked at here, unlike in scaleFactor.
  return scaler ? scaler->referencePixelsPerUnit() : 100.f;
}

math::Vec2 Canvas::size() const {
  const float k = scaleFactor();
  // A 1600x1200 screen at scale 2 gives 800x600 units. A scale of 0, or one that is not a number,
  // leaves the screen size undivided.
  return k > 0.f ? screenSize() / k : screenSize();
}

bool Canvas::isRootCanvas() const {
  // Ancestors count even when they or their canvases are inactive or disabled, which makes this
  // test differ from the two searches below.
  for (const engine::SceneObject* o = sceneObject().parent(); o; o = o->parent())
    if (o->getComponent<Canvas>()) return false;
  return true;
}

RectTransform* Canvas::rectTransform() const { return rectOf(sceneObject()); }

void Canvas::updateLayout() { runLayouts(sceneObject()); }

void CanvasScaler::setMatchWidthOrHeight(float m) {
  // Checked before the clamp because std::clamp hands a NaN back unchanged. Infinities are refused
  // too.
  if (!std::isfinite(m)) {
    engine::logWarning("Canvas scaler on '{}': match {} is not a number; keeping {}", sceneObject().name(), m, match_);
    return;
  }
  setHitSetting(match_, std::clamp(m, 0.f, 1.f));
}

float CanvasScaler::scaleFactorFor(math::Vec2 screen) const {
  if (screenMatchMode_ == ScreenMatchMode::Expand) return expandToScreen(screen, referenceResolution_);
  return scaleWithScreenSize(screen, referenceResolution_, match_);
}

void CanvasGroup::setAlpha(float a) {
  if (!std::isfinite(a)) {
    engine::logWarning("Canvas group on '{}': alpha {} is not a number; keeping {}", sceneObject().name(), a, alpha_);
    return;
  }
  alpha_ = std::clamp(a, 0.f, 1.f);
}

GroupState groupStateOf(const engine::SceneObject& object) {
  GroupState s;
  // Walks upwards, multiplying alpha and and-ing the flags: groups of 0.5 and 0.5 give 0.25. A
  // group that ignores its parents still counts itself and the other groups on its object; the
  // walk ends after that object.
  for (const engine::SceneObject* o = &object; o; o = o->parent()) {
    bool stop = false;
    forEachPart(*o, [&](PartKind kind, const Part& p) {
      if (kind != PartKind::CanvasGroup || !p.enabled()) return;
      const auto& g = static_cast<const CanvasGroup&>(p);
      s.alpha *= g.alpha();
      s.interactable = s.interactable && g.interactable();
      s.blocksRaycasts = s.blocksRaycasts && g.blocksRaycasts();
      stop = stop || g.ignoreParentGroups();
    });
    if (stop) break;
  }
  return s;
}

namespace {

// The first active and enabled canvases down each branch: a canvas below another is nested.
void collectRootCanvases(const engine::SceneObject& o, std::vector<Canvas*>& out) {
  if (!o.activeSelf()) return;
  Canvas* found = nullptr;
  forEachPart(o, [&](PartKind kind, const Part& p) {
    if (kind == PartKind::Canvas && !found) found = const_cast<Canvas*>(static_cast<const Canvas*>(&p));
  });
  if (found) {
    if (found->isActiveAndEnabled()) out.push_back(found);
    // The branch ends here even when the canvas is disabled, so canvases below a disabled one are
    // not taken as roots.
    return;
  }
  for (size_t i = 0; i < o.childCount(); ++i) collectRootCanvases(*o.child(i), out);
}

const Canvas* firstCanvasOf(const engine::SceneObject& o) {
  const Canvas* found = nullptr;
  forEachPart(o, [&](PartKind kind, const Part& p) {
    if (kind == PartKind::Canvas && !found) found = static_cast<const Canvas*>(&p);
  });
  return found;
}

// What the walk down from the roots (collectRootCanvases) finds: the canvas is its object's
// first, active and enabled, the object and all its ancestors active, and no ancestor holds a
// canvas.
bool isRootCanvasOfWalk(const Canvas& canvas) {
  const engine::SceneObject& o = canvas.sceneObject();
  if (!o.activeSelf() || !canvas.isActiveAndEnabled() || firstCanvasOf(o) != &canvas) return false;
  for (const engine::SceneObject* a = o.parent(); a; a = a->parent())
    if (!a->activeSelf() || firstCanvasOf(*a)) return false;
  return true;
}

std::size_t depthOf(const engine::SceneObject* o) {
  std::size_t depth = 0;
  for (; o->parent(); o = o->parent()) ++depth;
  return depth;
}

// Depth-first order in the scene's tree of two objects neither of which holds the other.
bool comesFirstInTree(const engine::SceneObject* a, const engine::SceneObject* b) {
  // Lifts the deeper object until both are at one depth, then climbs both until they share a
  // parent and compares sibling indices there. With a at depth 3 and b at depth 1, a first becomes
  // its ancestor at depth 1. Scene roots share the null parent, so the loop ends there at the
  // latest.
  std::size_t da = depthOf(a), db = depthOf(b);
  for (; da > db; --da) a = a->parent();
  for (; db > da; --db) b = b->parent();
  // Equal objects must compare as false for std::sort to have a valid ordering.
  if (a == b) return false;
  while (a->parent() != b->parent()) {
    a = a->parent();
    b = b->parent();
  }
  return a->siblingIndex() < b->siblingIndex();
}

}  // namespace

void rootCanvasesInTreeOrder(const engine::Scene& scene, std::vector<Canvas*>& out) {
  out.clear();
  {
    CanvasRegistry& r = canvasRegistry();
    std::lock_guard lock(r.mutex);
    for (Canvas* c : r.canvases)
      if (c->attached() && &c->scene() == &scene && isRootCanvasOfWalk(*c)) out.push_back(c);
  }
  // The registry is not kept in tree order, so the matches need sorting. The lock is already
  // released by now.
  std::sort(out.begin(), out.end(),
            [](const Canvas* a, const Canvas* b) { return comesFirstInTree(&a->sceneObject(), &b->sceneObject()); });
}

std::vector<Canvas*> rootCanvases(const engine::Scene& scene) {
  std::vector<Canvas*> out;
  for (engine::SceneObject* root : scene.roots()) collectRootCanvases(*root, out);
  // The walk collects in tree order, and the stable sort keeps that order for equal sorting
  // orders.
  std::stable_sort(out.begin(), out.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder() < b->sortingOrder(); });
  return out;
}

}  // namespace ui
