/*
 * Flattens the object tree below a canvas into a list of DrawItems, back to front, and tests
 * screen points against those items. Layouts run first, then visit walks down depth first,
 * carrying the matrix, parent rectangle, group state and clip in a Context. The walk has two
 * modes: for drawing it fills in content, and for hit testing it records in DrawListInputs what it
 * read. The caller can later ask stillHolds and layoutInputsHold whether those records match the
 * live objects, which must still exist at that point.
 */
#include "platform/ui/draw_list.h"

#include "platform/ui/canvas.h"
#include "platform/ui/label.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ui {

namespace {

// What an object inherits from above. visit takes it by value, so an object's changes reach its
// descendants and not its siblings.
struct Context {
  const Canvas* canvas;
  glm::mat4 matrix;  // parent local -> screen
  math::Rect parentRect;
  GroupState groups;
  std::optional<math::Rect> clip;
  bool receivesPointer = true;
  bool laidOut = false;  // the parent's layout group places this object (hit-list walks only)
};

// The smallest upright rectangle around four corners. A unit square turned by 45 degrees gets
// bounds about 1.41 wide and high.
math::Rect boundsOf(const std::array<math::Vec2, 4>& c) {
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (const auto& p : c) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

// The corners run around the rectangle from (xMin, yMin) by way of (xMin, yMax), so neighbours in
// the array share an edge.
std::array<math::Vec2, 4> cornersOf(const glm::mat4& m, const math::Rect& r) {
  const math::Vec2 pts[4] = {{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
  std::array<math::Vec2, 4> out;
  for (size_t i = 0; i < 4; ++i) out[i] = math::Vec2(m * glm::vec4(pts[i], 0.f, 1.f));
  return out;
}

// Rectangles that do not meet give an empty result and not a negative size: x ranges 0 to 10 and
// 20 to 30 give x0 = 20, x1 = 10 and a width of 0.
math::Rect intersect(const math::Rect& a, const math::Rect& b) {
  const float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
  const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

// The UI parts of one object, found in one pass over its behaviours.
struct Parts {
  static constexpr size_t kInline = 8;
  const RectTransform* rect = nullptr;
  std::array<const Part*, kInline> inlineParts{};
  size_t count = 0;
  std::vector<const Part*> more;  // objects with many parts (rare)

  explicit Parts(const engine::SceneObject& o) {
    forEachPart(o, [&](PartKind kind, const Part& p) {
      if (kind == PartKind::RectTransform) {
        if (!rect) rect = static_cast<const RectTransform*>(&p);
        return;
      }
      if (kind != PartKind::CanvasGroup && kind != PartKind::Canvas && kind != PartKind::Graphic &&
          kind != PartKind::RectMask) {
        return;
      }
      if (count < kInline) {
        inlineParts[count++] = &p;
      } else {
        more.push_back(&p);
      }
    });
  }
  template <class Fn>
  void each(Fn&& fn) const {
    // The inline parts were filled first, so this order is the order of the behaviours on the
    // object.
    for (size_t i = 0; i < count; ++i) fn(*inlineParts[i]);
    for (const Part* p : more) fn(*p);
  }
};

// What decides a graphic's preferred size (see DrawListInputs::SizedGraphic).
DrawListInputs::SizedGraphic sizeKeyOf(const Graphic& g) {
  DrawListInputs::SizedGraphic key;
  key.graphic = &g;
  switch (g.graphicKind()) {
    case GraphicKind::Label:
      key.textRevision = static_cast<const Label&>(g).textRevision();
      break;
    case GraphicKind::Image:
      key.source = static_cast<const Image&>(g).sprite().get();
      break;
    case GraphicKind::RawImage:
      key.source = static_cast<const RawImage&>(g).texture().get();
      key.size = g.preferredSize();
      break;
    case GraphicKind::Other:
      key.size = g.preferredSize();
      break;
  }
  return key;
}

// With `inputs`, the walk is for hit testing: it records what it reads and leaves out what only
// drawing needs.
void visit(const engine::SceneObject& object, Context ctx, bool isRoot, std::vector<DrawItem>& out,
           DrawListInputs* inputs) {
  // An inactive object ends the walk for its whole subtree, which then yields neither items nor
  // records.
  if (!object.activeSelf()) return;
  const Parts parts(object);
  // Where this subtree's records start, to leave them out when it holds nothing a hit or a
  // layout depends on.
  const std::size_t objectMark = inputs ? inputs->objects.size() : 0;
  const std::size_t groupMark = inputs ? inputs->groups.size() : 0;
  const std::size_t canvasMark = inputs ? inputs->canvases.size() : 0;
  bool needed = ctx.laidOut;  // a layout group places it: its size is the group's input
  if (inputs) {
    DrawListInputs::Object& o = inputs->objects.emplace_back();
    o.object = &object;
    o.rect = parts.rect;
    o.position = object.localPosition();
    o.rotation = object.localRotation();
    o.scale = object.localScale();
    if (parts.rect) o.params = parts.rect->params();
    parts.each([&](const Part& p) {
      if (p.partKind() == PartKind::CanvasGroup) {
        const auto& g = static_cast<const CanvasGroup&>(p);
        // Recorded whether or not the group is enabled.
        inputs->groups.push_back({&g, g.blocksRaycasts(), g.ignoreParentGroups()});
      } else if (p.partKind() == PartKind::Canvas && !isRoot) {
        const auto& c = static_cast<const Canvas&>(p);
        DrawListInputs::CanvasState& state = inputs->canvases.emplace_back();
        state.canvas = &c;
        state.receivesPointer = c.receivesPointerEvents();
        state.sortingOrder = c.sortingOrder();
      }
    });
    // The order runLayouts applies them in: the fitters, then the first layout group. What
    // they read of this object: the settings of its layout parts and, when a layout sizes it
    // (its parent's group or its own fitter), its graphics' preferred sizes.
    Part* group = nullptr;
    bool fitted = false;
    forEachPart(object, [&](PartKind kind, const Part& p) {
      if (kind == PartKind::ContentSizeFitter && p.enabled()) {
        // The const is cast away because DrawListInputs::runLayouts later calls apply() on these
        // parts.
        inputs->layouts.push_back(const_cast<Part*>(&p));
        fitted = true;
      } else if (kind == PartKind::LayoutGroup && p.enabled() && !group) {
        group = const_cast<Part*>(&p);
      }
      if (kind == PartKind::LayoutElement || kind == PartKind::LayoutGroup || kind == PartKind::ContentSizeFitter) {
        inputs->layoutParts.push_back({&p, layoutSettingsOf(p)});
        needed = true;
      }
    });
    if (group) inputs->layouts.push_back(group);
    if (ctx.laidOut || fitted) {
      parts.each([&](const Part& p) {
        if (p.partKind() == PartKind::Graphic && p.enabled())
          inputs->sizedGraphics.push_back(sizeKeyOf(static_cast<const Graphic&>(p)));
      });
    }
    // Up to here the flag told whether the parent's group places this object. From here on it
    // tells the children the same about this object's group.
    ctx.laidOut = group != nullptr;
  }

  // Canvas groups (an ignoring group starts afresh) and the nearest canvas's pointer switch.
  parts.each([&](const Part& p) {
    if (p.partKind() == PartKind::CanvasGroup) {
      const auto& g = static_cast<const CanvasGroup&>(p);
      if (g.enabled() && g.ignoreParentGroups()) ctx.groups = {};
    }
  });
  parts.each([&](const Part& p) {
    if (p.partKind() == PartKind::CanvasGroup) {
      const auto& g = static_cast<const CanvasGroup&>(p);
      if (!g.enabled()) return;
      ctx.groups.alpha *= g.alpha();
      ctx.groups.interactable = ctx.groups.interactable && g.interactable();
      ctx.groups.blocksRaycasts = ctx.groups.blocksRaycasts && g.blocksRaycasts();
    } else if (p.partKind() == PartKind::Canvas && p.enabled()) {
      // Assigned and not and-ed, so a nested canvas can take pointer events again below one that
      // does not.
      ctx.receivesPointer = static_cast<const Canvas&>(p).receivesPointerEvents();
    }
  });

  const RectTransform* rt = parts.rect;
  // An object without a RectTransform hands its parent's matrix and rectangle on unchanged; its
  // own position, rotation and scale have no effect on its children.
  glm::mat4 matrix = ctx.matrix;
  math::Rect rect = ctx.parentRect;
  math::Vec2 pivot{0.5f, 0.5f};
  if (isRoot) {
    const math::Vec2 screen = ctx.canvas->screenSize();
    const math::Vec2 size = ctx.canvas->size();
    const float k = ctx.canvas->scaleFactor();
    // Puts the canvas origin at the screen centre. On a 1600x1200 screen at scale 2 the rectangle
    // starts at (-400, -300), and that corner lands on 2 * -400 + 800 = 0 and 2 * -300 + 600 = 0.
    // The root's own transform is not used.
    matrix = glm::scale(glm::translate(glm::mat4(1.f), math::Vec3(screen * 0.5f, 0.f)), math::Vec3(k, k, 1.f));
    rect = {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
  } else if (rt) {
    const RectPlacement p = placeRect(ctx.parentRect, rt->params());
    // The local origin lands on the pivot position, so the rotation and the scale both act about
    // the pivot. Points are scaled first, then rotated, then moved.
    matrix = glm::translate(matrix, math::Vec3(p.pivotPosition, 0.f)) * glm::mat4_cast(object.localRotation());
    matrix = glm::scale(matrix, object.localScale());
    rect = p.local;
    pivot = rt->pivot();
  }

  if (rt) {
    parts.each([&](const Part& p) {
      if (p.partKind() != PartKind::Graphic || !p.isActiveAndEnabled()) return;
      const auto& g = static_cast<const Graphic&>(p);
      DrawItem item;
      item.graphic = &g;
      item.canvas = ctx.canvas;
      item.localToScreen = matrix;
      item.rect = rect;
      item.drawRect = rect;
      item.color = g.color();
      // A colour alpha of 0.8 under groups adding up to 0.5 becomes 0.4. The group alpha is also
      // passed on separately below.
      item.color.a *= ctx.groups.alpha;
      item.groupAlpha = ctx.groups.alpha;
      item.interactable = ctx.groups.interactable;
      item.blocksRaycasts = ctx.groups.blocksRaycasts;
      item.canvasReceivesPointer = ctx.receivesPointer;
      item.clip = ctx.clip;
      // A walk for hit testing needs the rectangle only.
      switch (inputs ? GraphicKind::Other : g.graphicKind()) {
        case GraphicKind::Image:
        case GraphicKind::Other: {
          item.kind = DrawKind::Image;
          // Must come before the cast, since hit-test walks and graphics of kind Other reach this
          // case without being an Image.
          if (inputs || g.graphicKind() == GraphicKind::Other) break;
          const auto& image = static_cast<const Image&>(g);
          item.sprite = image.sprite();
          item.drawRect = image.drawRectIn(rect, pivot);
          item.imageType = static_cast<int>(image.type());
          item.fillMethod = static_cast<int>(image.fillMethod());
          item.fillOrigin = image.fillOrigin();
          item.fillClockwise = image.fillClockwise();
          item.fillAmount = image.fillAmount();
          item.spriteFraction = image.spriteFraction();
          break;
        }
        case GraphicKind::RawImage: {
          const auto& raw = static_cast<const RawImage&>(g);
          item.kind = DrawKind::RawImage;
          item.texture = raw.texture();
          item.uvRect = raw.uvRect();
          break;
        }
        case GraphicKind::Label: {
          const auto& label = static_cast<const Label&>(g);
          item.kind = DrawKind::Label;
          // The item keeps a pointer to the layout and not a copy, so it depends on that layout
          // staying in place.
          item.text = &label.layoutIn(rect);
          item.font = label.font() ? label.font() : Font::defaultFont();
          item.fontMaterial = label.fontMaterial();
          break;
        }
      }
      // The corners follow drawRect, which an Image may set apart from rect. takesHit tests
      // against rect.
      item.corners = cornersOf(matrix, item.drawRect);
      if (inputs) {
        if (g.raycastTarget()) {
          needed = true;
        } else {
          // These entries survive the trimming at the end of visit, so a graphic that starts
          // taking hits later is still noticed by stillHolds.
          inputs->passive.push_back(&g);
        }
      }
      out.push_back(std::move(item));
    });
    // Done after this object's graphics were added, so a mask clips its descendants and not
    // graphics on its own object. A rotated mask clips to its upright bounds, and nested masks to
    // their overlap.
    parts.each([&](const Part& p) {
      if (p.partKind() != PartKind::RectMask || !p.enabled()) return;
      const math::Rect r = boundsOf(cornersOf(matrix, rect));
      ctx.clip = ctx.clip ? intersect(*ctx.clip, r) : r;
    });
  }

  ctx.matrix = matrix;
  ctx.parentRect = rect;
  // Children come after their parent and in sibling order, which puts later siblings on top.
  for (size_t i = 0; i < object.childCount(); ++i) visit(*object.child(i), ctx, false, out, inputs);
  // Nothing below takes hits or is laid out: how it moves changes no hit.
  if (inputs && !needed && !isRoot && inputs->objects.size() == objectMark + 1) {
    inputs->objects.resize(objectMark);
    inputs->groups.resize(groupMark);
    inputs->canvases.resize(canvasMark);
  }
}

void recordCanvas(const Canvas& canvas, DrawListInputs& inputs) {
  DrawListInputs::CanvasState& c = inputs.canvases.emplace_back();
  c.canvas = &canvas;
  c.root = true;
  c.receivesPointer = canvas.receivesPointerEvents();
  c.sortingOrder = canvas.sortingOrder();
  c.screenSize = canvas.screenSize();
  forEachPart(canvas.sceneObject(), [&](PartKind kind, const Part& p) {
    // The first scaler on the object is recorded, enabled or not. Without one, c.scaler stays null
    // and the scaler checks are skipped later.
    if (kind == PartKind::CanvasScaler && !c.scaler) {
      c.scaler = static_cast<const CanvasScaler*>(&p);
      c.referenceResolution = c.scaler->referenceResolution();
      c.match = c.scaler->matchWidthOrHeight();
      c.matchMode = c.scaler->screenMatchMode();
      c.pixelsPerUnit = c.scaler->referencePixelsPerUnit();
    }
  });
}

}  // namespace

void appendDrawList(Canvas& canvas, std::vector<DrawItem>& out) {
  if (!canvas.isActiveAndEnabled()) return;
  // Layouts must run before the walk, which reads the rectangles they set.
  canvas.updateLayout();
  // The identity matrix and the empty rectangle are placeholders: visit replaces both for the
  // root.
  Context ctx{&canvas, glm::mat4(1.f), {}, {}, std::nullopt, true};
  // Groups above the canvas apply to it as well.
  if (const engine::SceneObject* parent = canvas.sceneObject().parent()) ctx.groups = groupStateOf(*parent);
  visit(canvas.sceneObject(), ctx, true, out, nullptr);
}

// Adds to the inputs without clearing them, so several canvases can share one record. Call clear()
// before starting a new one.
void appendHitList(Canvas& canvas, std::vector<DrawItem>& out, DrawListInputs& inputs) {
  if (!canvas.isActiveAndEnabled()) return;
  canvas.updateLayout();
  recordCanvas(canvas, inputs);
  Context ctx{&canvas, glm::mat4(1.f), {}, {}, std::nullopt, true};
  if (const engine::SceneObject* parent = canvas.sceneObject().parent()) {
    ctx.groups = groupStateOf(*parent);
    // Groups above the canvas shape its starting state but lie outside the walk, so they are
    // recorded here.
    for (const engine::SceneObject* o = parent; o; o = o->parent())
      for (const CanvasGroup* g : o->getComponents<CanvasGroup>())
        inputs.groups.push_back({g, g->blocksRaycasts(), g->ignoreParentGroups()});
  }
  visit(canvas.sceneObject(), ctx, true, out, &inputs);
}

void DrawListInputs::clear() {
  objects.clear();
  groups.clear();
  canvases.clear();
  layouts.clear();
  layoutParts.clear();
  sizedGraphics.clear();
  passive.clear();
}

namespace {

// Compares bits and not values: a NaN equals the same NaN, while 0 and -0 differ. Plain float
// comparison would report a stored NaN as changed on every check. Both arguments must have the
// same type, since the size is taken from the first.
bool sameBytes(const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

}  // namespace

// Tells whether the layouts would read the same values as when they were recorded. The scaler's
// pixels per unit is tested here, while stillHolds tests the settings that scale the canvas.
bool DrawListInputs::layoutInputsHold() const {
  for (const LayoutPart& p : layoutParts)
    if (!sameBytes(layoutSettingsOf(*p.part), p.settings)) return false;
  for (const SizedGraphic& s : sizedGraphics) {
    const SizedGraphic now = sizeKeyOf(*s.graphic);
    if (now.source != s.source || now.textRevision != s.textRevision || !sameBytes(now.size, s.size)) return false;
  }
  for (const CanvasState& c : canvases) {
    if (!c.root) continue;
    if (!sameBytes(c.canvas->screenSize(), c.screenSize)) return false;
    if (c.scaler && !sameBytes(c.scaler->referencePixelsPerUnit(), c.pixelsPerUnit)) return false;
  }
  return true;
}

// Refreshes the layout settings and graphic sizes in place. The canvas entries are left alone, so
// after a change of screen size layoutInputsHold stays false until the canvas is recorded again.
void DrawListInputs::recordLayoutInputs() {
  for (LayoutPart& p : layoutParts) p.settings = layoutSettingsOf(*p.part);
  for (SizedGraphic& s : sizedGraphics) s = sizeKeyOf(*s.graphic);
}

void DrawListInputs::runLayouts() {
  // visit records an object before its children and its fitters before its group, so parents are
  // laid out before what they contain. Nothing but fitters and layout groups is put in this list,
  // which the cast in the else branch relies on.
  for (Part* p : layouts) {
    if (p->partKind() == PartKind::ContentSizeFitter) {
      static_cast<ContentSizeFitter*>(p)->apply();
    } else {
      static_cast<LayoutGroup*>(p)->apply();
    }
  }
}

// Compares the recorded transforms, rectangles, group flags and canvas settings with the live ones
// and stops at the first difference.
bool DrawListInputs::stillHolds() const {
  const auto same = [](const auto& a, const auto& b) { return sameBytes(a, b); };
  for (const Object& o : objects) {
    if (!same(o.position, o.object->localPosition()) || !same(o.rotation, o.object->localRotation()) ||
        !same(o.scale, o.object->localScale())) {
      return false;
    }
    if (o.rect) {
      const RectParams& p = o.rect->params();
      if (!same(p.anchorMin, o.params.anchorMin) || !same(p.anchorMax, o.params.anchorMax) ||
          !same(p.pivot, o.params.pivot) || !same(p.anchoredPosition, o.params.anchoredPosition) ||
          !same(p.sizeDelta, o.params.sizeDelta)) {
        return false;
      }
    }
  }
  // Alpha is not compared, as takesHit does not read it.
  for (const Group& g : groups)
    if (g.group->blocksRaycasts() != g.blocksRaycasts || g.group->ignoreParentGroups() != g.ignoreParentGroups)
      return false;
  for (const CanvasState& c : canvases) {
    if (c.canvas->receivesPointerEvents() != c.receivesPointer || c.canvas->sortingOrder() != c.sortingOrder)
      return false;
    if (c.root && !same(c.canvas->screenSize(), c.screenSize)) return false;
    if (c.scaler && (!same(c.scaler->referenceResolution(), c.referenceResolution) ||
                     !same(c.scaler->matchWidthOrHeight(), c.match) || c.scaler->screenMatchMode() != c.matchMode))
      return false;
  }
  // A graphic recorded as taking no hits may have had its object's records trimmed, so if it takes
  // hits now the list has to be built again.
  for (const Graphic* g : passive)
    if (g->raycastTarget()) return false;
  return true;
}

std::vector<DrawItem> buildDrawList(const engine::Scene& scene) {
  std::vector<DrawItem> out;
  // Root canvases come in draw order, so items of a later canvas lie over those of an earlier one.
  for (Canvas* c : rootCanvases(scene)) appendDrawList(*c, out);
  return out;
}

bool takesHit(const DrawItem& item, math::Vec2 screen) {
  if (!item.graphic || !item.graphic->raycastTarget() || !item.blocksRaycasts || !item.canvasReceivesPointer) {
    return false;
  }
  // The clip is in screen space, so it is tested before the point is taken into local space.
  if (item.clip && !item.clip->contains(screen)) return false;
  // Sends a ray along screen z back into local space and meets it with the plane z = 0, which also
  // works for tilted graphics. With scale 2 and an origin at (800, 600), the screen point (900,
  // 600) gives o = (50, 0, 0), d = (0, 0, 1), t = 0 and the local point (50, 0).
  const glm::mat4 inv = glm::inverse(item.localToScreen);
  const glm::vec4 o = inv * glm::vec4(screen, 0.f, 1.f);
  const glm::vec4 d = inv * glm::vec4(0.f, 0.f, 1.f, 0.f);
  // A graphic seen edge on has d.z near 0 and no usable crossing point. The finite checks refuse
  // results of a matrix that cannot be inverted, such as one with a zero scale.
  if (!std::isfinite(o.x) || std::abs(d.z) < 1e-6f) return false;
  const float t = -o.z / d.z;
  const math::Vec2 p{o.x + t * d.x, o.y + t * d.y};
  return std::isfinite(p.x) && std::isfinite(p.y) && item.rect.contains(p);
}

}  // namespace ui
