/*
 * Works out where a UI object lies by walking up its ancestors: the parent's rectangle is computed
 * first, then the object's own settings are placed in it, afresh on every call. The walk ends at
 * an object carrying a root canvas, which takes size and scale from that canvas, or at one whose
 * parent has no rect transform, where an empty rectangle stands in. Matrices chain the same way up
 * to the screen, and corners, bounds and point tests are derived from them.
 */
#include "platform/ui/rect_transform.h"

#include "platform/engine/scene.h"
#include "platform/ui/canvas.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// The root canvas on this very object, if it is one.
const Canvas* ownRootCanvas(const RectTransform& rt) {
  const auto* c = rt.sceneObject().getComponent<Canvas>();
  return c && c->isRootCanvas() ? c : nullptr;
}

}  // namespace

void RectTransform::stretchToParent() {
  RectParams p = params_;
  p.anchorMin = {0.f, 0.f};
  p.anchorMax = {1.f, 1.f};
  p.anchoredPosition = {0.f, 0.f};
  p.sizeDelta = {0.f, 0.f};
  change(p);
}

// The anchors already give the rectangle a share of the parent, so only the rest goes into the
// size delta: in a parent 200 wide with anchors 0.25 and 0.75 the share is 100, and a width of 120
// stores 20.
void RectTransform::setSize(math::Vec2 size) {
  const RectTransform* parent = parentRect();
  const math::Vec2 parentSize = parent ? parent->size() : math::Vec2(0.f);
  setSizeDelta(size - parentSize * (params_.anchorMax - params_.anchorMin));
}

RectTransform* RectTransform::parentRect() const {
  const engine::SceneObject* p = sceneObject().parent();
  return p ? p->getComponent<RectTransform>() : nullptr;
}

// The walk goes on past the first canvas found, so with nested canvases the topmost one wins.
Canvas* RectTransform::rootCanvas() const {
  Canvas* top = nullptr;
  for (const engine::SceneObject* o = &sceneObject(); o; o = o->parent())
    if (auto* c = o->getComponent<Canvas>()) top = c;
  return top;
}

math::Rect RectTransform::rect() const {
  if (const Canvas* c = ownRootCanvas(*this)) {
    const math::Vec2 s = c->size();
    // The origin is in the middle, matching localToParent, which puts it at the screen's centre: a
    // canvas of 800 by 600 gives (-400, -300, 800, 600).
    return {-s.x * 0.5f, -s.y * 0.5f, s.x, s.y};
  }
  const RectTransform* parent = parentRect();
  return placeRect(parent ? parent->rect() : math::Rect{}, params_).local;
}

math::Rect RectTransform::rectInParent() const {
  if (ownRootCanvas(*this)) return screenRect();
  const RectTransform* parent = parentRect();
  return placeRect(parent ? parent->rect() : math::Rect{}, params_).inParent;
}

math::Vec2 RectTransform::pivotPosition() const {
  if (const Canvas* c = ownRootCanvas(*this)) return c->screenSize() * 0.5f;
  const RectTransform* parent = parentRect();
  return placeRect(parent ? parent->rect() : math::Rect{}, params_).pivotPosition;
}

glm::mat4 RectTransform::localToParent() const {
  if (const Canvas* c = ownRootCanvas(*this)) {
    const math::Vec2 centre = c->screenSize() * 0.5f;
    const float k = c->scaleFactor();
    // With a 1920 by 1080 screen and a factor of 2, local (10, 0) lands on (980, 540).
    return glm::scale(glm::translate(glm::mat4(1.f), math::Vec3(centre, 0.f)), math::Vec3(k, k, 1.f));
  }
  const math::Vec2 p = pivotPosition();
  // Points are scaled first, then rotated, then moved, so scale and rotation act about the pivot,
  // which is the local origin.
  glm::mat4 m = glm::translate(glm::mat4(1.f), math::Vec3(p, 0.f));
  m = m * glm::mat4_cast(localRotation());
  return glm::scale(m, localScale());
}

glm::mat4 RectTransform::localToScreen() const {
  if (ownRootCanvas(*this)) return localToParent();
  const RectTransform* parent = parentRect();
  return parent ? parent->localToScreen() * localToParent() : localToParent();
}

std::array<math::Vec3, 4> RectTransform::worldCorners() const {
  const math::Rect r = rect();
  const glm::mat4 m = localToScreen();
  const math::Vec2 pts[4] = {{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
  std::array<math::Vec3, 4> out;
  for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = math::Vec3(m * glm::vec4(pts[i], 0.f, 1.f));
  return out;
}

math::Rect RectTransform::screenRect() const {
  const auto c = worldCorners();
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (const auto& p : c) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

math::Rect RectTransform::canvasRect() const {
  const math::Rect s = screenRect();
  const Canvas* c = rootCanvas();
  const float k = c ? c->scaleFactor() : 1.f;
  // Written as a negation so that a NaN factor is caught along with zero and negative ones; the
  // result then stays in pixels.
  if (!(k > 0.f)) return s;
  return {s.x / k, s.y / k, s.width / k, s.height / k};
}

math::Vec2 RectTransform::screenPosition() const { return math::Vec2(localToScreen() * glm::vec4(0.f, 0.f, 0.f, 1.f)); }

void RectTransform::setScreenPosition(math::Vec2 screen) {
  if (ownRootCanvas(*this)) return;  // the root follows the screen
  const RectTransform* parent = parentRect();
  // Without a parent rect, parent space and screen space are the same, as in localToScreen.
  std::optional<math::Vec2> target = parent ? parent->screenToLocal(screen) : std::optional(screen);
  if (!target) return;
  // Both points are in parent space, so their difference is the move needed: with the pivot at 110
  // and the target at 150, an anchored x of 10 becomes 50.
  setAnchoredPosition(params_.anchoredPosition + (*target - pivotPosition()));
}

std::optional<math::Vec2> RectTransform::screenToLocal(math::Vec2 screen) const {
  const glm::mat4 inv = glm::inverse(localToScreen());
  const glm::vec4 o = inv * glm::vec4(screen, 0.f, 1.f);
  // The screen's z axis in local space; w is 0, so translation does not touch this direction.
  const glm::vec4 d = inv * glm::vec4(0.f, 0.f, 1.f, 0.f);
  // A matrix without an inverse, as with a zero scale, can give non-finite values, and a d.z near
  // 0 means the line runs along the plane; dividing by it would blow up.
  if (!std::isfinite(o.x) || std::abs(d.z) < 1e-6f) return std::nullopt;
  // Solves o.z + t * d.z = 0, the point where the line crosses the local plane; for an unrotated
  // object o.z is 0 and so is t.
  const float t = -o.z / d.z;
  const math::Vec2 p{o.x + t * d.x, o.y + t * d.y};
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
  return p;
}

bool RectTransform::containsScreenPoint(math::Vec2 screen) const {
  const auto p = screenToLocal(screen);
  // Tested in local space, so a rotated rectangle is hit by its true shape and not by its bounding
  // box.
  return p && rect().contains(*p);
}

RectTransform* rectOf(const engine::SceneObject& object) { return object.getComponent<RectTransform>(); }

RectTransform& createUiObject(engine::Scene& scene, std::string name, engine::SceneObject* parent) {
  engine::SceneObject& o = scene.create(std::move(name), parent);
  return o.addComponent<RectTransform>();
}

RectTransform& requireRect(engine::SceneObject& object) {
  if (auto* rt = object.getComponent<RectTransform>()) return *rt;
  return object.addComponent<RectTransform>();
}

}  // namespace ui
