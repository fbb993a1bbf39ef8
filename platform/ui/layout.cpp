/*
 * Sizes and positions the children of layout groups and fits objects to their content. Size wishes
 * travel up: layoutSizesOf() asks an object's group, which asks its children in turn, or else its
 * graphics, and layout elements then override the result. Placement travels down: runLayouts()
 * settles an object before its children, so a nested group divides the space its parent has just
 * given it. Each group lends its own buffers to applyAxis(), which handles one axis per call.
 */
#include "platform/ui/layout.h"

#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

#include <algorithm>
#include <vector>

namespace ui {

namespace {

int idx(Axis a) { return a == Axis::Horizontal ? 0 : 1; }

// Calls fn for each behaviour of the object that is a T, in order, without making a list.
template <class T, class Fn>
void forEachOf(const engine::SceneObject& o, Fn&& fn) {
  const std::size_t n = o.behaviourCount();
  for (std::size_t i = 0; i < n; ++i)
    if (const auto* t = dynamic_cast<const T*>(o.behaviour(i))) fn(*t);
}

const LayoutGroup* groupOf(const engine::SceneObject& o) {
  const LayoutGroup* found = nullptr;
  forEachOf<LayoutGroup>(o, [&found](const LayoutGroup& g) {
    if (!found && g.enabled()) found = &g;
  });
  return found;
}

bool takesPartInLayout(const engine::SceneObject& o) {
  // Children without a rect transform are dropped here, which is why later code dereferences
  // rectOf(child) without a test.
  if (!o.activeSelf() || !rectOf(o)) return false;
  bool ignored = false;
  forEachOf<LayoutElement>(
      o, [&ignored](const LayoutElement& e) { ignored = ignored || (e.enabled() && e.ignoreLayout); });
  return !ignored;
}

void layoutChildren(const engine::SceneObject& o, std::vector<engine::SceneObject*>& out) {
  out.clear();
  for (size_t i = 0; i < o.childCount(); ++i)
    if (takesPartInLayout(*o.child(i))) out.push_back(o.child(i));
}

float paddingStart(const Padding& p, Axis a) { return a == Axis::Horizontal ? p.left : p.top; }
float paddingTotal(const Padding& p, Axis a) { return a == Axis::Horizontal ? p.left + p.right : p.top + p.bottom; }

// Share of the free space before the children: 0 at the start (left, top), 1 at the end.
float alignmentShare(ChildAlignment c, Axis a) {
  // The alignment values run row by row, three to a row: value 5 is column 2 and row 1, giving 1
  // horizontally and 0.5 vertically.
  const int n = static_cast<int>(c);
  const int k = a == Axis::Horizontal ? n % 3 : n / 3;
  return static_cast<float>(k) * 0.5f;
}

bool controls(const LayoutGroup& g, Axis a) {
  return a == Axis::Horizontal ? g.childControlWidth : g.childControlHeight;
}
bool forceExpands(const LayoutGroup& g, Axis a) {
  return a == Axis::Horizontal ? g.childForceExpandWidth : g.childForceExpandHeight;
}

// A child's sizes as its group sees them: its own rectangle when the group does not
// control that axis.
LayoutSizes childSizes(const LayoutGroup& g, const engine::SceneObject& child, Axis a) {
  LayoutSizes s;
  if (controls(g, a)) {
    s = layoutSizesOf(child, a);
  } else {
    const float current = rectOf(child)->size()[idx(a)];
    // Minimum and preferred are both the current size, so an uncontrolled child neither shrinks
    // nor grows; its flexible share still counts in the group's totals.
    s = {current, current, layoutSizesOf(child, a).flexible};
  }
  if (forceExpands(g, a)) s.flexible = std::max(s.flexible, 1.f);
  return s;
}

void placeChild(RectTransform& rt, Axis a, float pos, float size, bool setSize) {
  // Both anchors go to the parent's upper-left corner, so that positions can be measured from
  // there.
  rt.setAnchorMin({0.f, 1.f});
  rt.setAnchorMax({0.f, 1.f});
  math::Vec2 ap = rt.anchoredPosition();
  math::Vec2 sd = rt.sizeDelta();
  const math::Vec2 pivot = rt.pivot();
  if (a == Axis::Horizontal) {
    if (setSize) sd.x = size;
    ap.x = pos + size * pivot.x;
  } else {
    if (setSize) sd.y = size;
    // Layout positions grow downwards while y points up, hence the sign. For pos 10, size 40 and
    // pivot 0.5 this gives -30, which puts the top edge at -10.
    ap.y = -(pos + size * (1.f - pivot.y));
  }
  rt.setSizeDelta(sd);
  rt.setAnchoredPosition(ap);
}

// The buffers are the group's own, kept between runs.
void applyAxis(const LayoutGroup& g, const engine::SceneObject& self, Axis a,
               std::vector<engine::SceneObject*>& children, std::vector<LayoutSizes>& sizes,
               std::vector<float>& childSize) {
  const RectTransform* own = rectOf(self);
  if (!own) return;
  layoutChildren(self, children);
  if (children.empty()) return;
  const float size = own->size()[idx(a)];
  const float inner = size - paddingTotal(g.padding, a);
  const float start = paddingStart(g.padding, a);
  const float share = alignmentShare(g.childAlignment, a);
  const bool control = controls(g, a);

  if (a != g.mainAxis()) {
    for (engine::SceneObject* c : children) {
      const LayoutSizes s = childSizes(g, *c, a);
      // For an inner size of 100, a minimum of 20 and a preferred size of 60, an inflexible child
      // gets 60 and a flexible one 100. An inflexible child with minimum 120 gets 120 and
      // overflows.
      const float across =
          control ? std::clamp(inner, s.min, s.flexible > 0.f ? size : std::max(s.min, s.preferred)) : s.preferred;
      placeChild(*rectOf(*c), a, start + (inner - across) * share, across, control);
    }
    return;
  }

  sizes.clear();
  float totalMin = 0.f, totalPreferred = 0.f, totalFlexible = 0.f;
  for (engine::SceneObject* c : children) {
    LayoutSizes s = childSizes(g, *c, a);
    // Keeps the interpolation below from running backwards when a child prefers less than its
    // minimum.
    s.preferred = std::max(s.preferred, s.min);
    totalMin += s.min;
    totalPreferred += s.preferred;
    totalFlexible += s.flexible;
    sizes.push_back(s);
  }
  // The early return for no children keeps this unsigned subtraction from wrapping.
  const float spacingTotal = g.spacing * static_cast<float>(children.size() - 1);
  const float room = inner - spacingTotal;
  float minToPreferred = 0.f;
  // Below the preferred total, all children move the same fraction from minimum to preferred. Two
  // children with minimum 50 and preferred 100 in a room of 150 get fraction 0.5, so 75 each. When
  // both totals are equal the fraction stays 0, which avoids a division by zero.
  if (totalPreferred > totalMin) minToPreferred = std::clamp((room - totalMin) / (totalPreferred - totalMin), 0.f, 1.f);
  float perFlexible = 0.f;
  // Only space beyond the preferred total is shared by flexible weight: with a room of 300, a
  // preferred total of 200 and weights 0 and 1, the second child takes the extra 100.
  if (room > totalPreferred && totalFlexible > 0.f) perFlexible = (room - totalPreferred) / totalFlexible;

  childSize.clear();
  float used = spacingTotal;
  for (const LayoutSizes& s : sizes) {
    const float v = control ? s.min + (s.preferred - s.min) * minToPreferred + s.flexible * perFlexible : s.preferred;
    childSize.push_back(v);
    used += v;
  }
  // Children that need more than the inner size start at the padding whatever the alignment, and
  // run over the far end.
  float pos = start + std::max(0.f, inner - used) * share;
  for (size_t i = 0; i < children.size(); ++i) {
    placeChild(*rectOf(*children[i]), a, pos, childSize[i], control);
    pos += childSize[i] + g.spacing;
  }
}

}  // namespace

LayoutSizes LayoutGroup::sizes(Axis a) const {
  LayoutSizes total;
  const float pad = paddingTotal(padding, a);
  const engine::SceneObject& self = sceneObject();
  std::size_t count = 0;
  for (size_t i = 0; i < self.childCount(); ++i) {
    const engine::SceneObject* c = self.child(i);
    if (!takesPartInLayout(*c)) continue;
    ++count;
    LayoutSizes s = childSizes(*this, *c, a);
    // The same correction as in applyAxis(), so the reported totals agree with the later
    // placement.
    s.preferred = std::max(s.preferred, s.min);
    // Sizes add up along the main axis, while across it the largest child decides. Preferred sizes
    // 50 and 70 with spacing 10 and padding 5 on each side give 140 along and 80 across.
    if (a == mainAxis()) {
      total.min += s.min;
      total.preferred += s.preferred;
      total.flexible += s.flexible;
    } else {
      total.min = std::max(total.min, s.min);
      total.preferred = std::max(total.preferred, s.preferred);
      total.flexible = std::max(total.flexible, s.flexible);
    }
  }
  if (a == mainAxis() && count > 0) {
    const float gaps = spacing * static_cast<float>(count - 1);
    total.min += gaps;
    total.preferred += gaps;
  }
  // Added even without children, so an empty group still asks for its padding.
  total.min += pad;
  total.preferred += pad;
  return total;
}

void LayoutGroup::apply() {
  // Horizontal must come first: a label's preferred height depends on its current width, so the
  // vertical pass has to see the widths set here.
  applyAxis(*this, sceneObject(), Axis::Horizontal, children_, childSizes_, placedSizes_);
  applyAxis(*this, sceneObject(), Axis::Vertical, children_, childSizes_, placedSizes_);
}

LayoutSettings layoutSettingsOf(const Part& part) {
  const auto f = [](auto v) { return static_cast<float>(v); };
  switch (part.partKind()) {
    case PartKind::LayoutElement: {
      const auto& e = static_cast<const LayoutElement&>(part);
      return {e.minWidth,
              e.minHeight,
              e.preferredWidth,
              e.preferredHeight,
              e.flexibleWidth,
              e.flexibleHeight,
              f(e.ignoreLayout),
              0.f,
              0.f,
              0.f,
              0.f,
              0.f};
    }
    case PartKind::LayoutGroup: {
      const auto& g = static_cast<const LayoutGroup&>(part);
      // Each switch has its own power of two, so every combination gives a different number:
      // controlled width with expanded height is 1 + 8 = 9.
      const float flags = f(g.childControlWidth) + 2.f * f(g.childControlHeight) + 4.f * f(g.childForceExpandWidth) +
                          8.f * f(g.childForceExpandHeight);
      return {g.padding.left,
              g.padding.right,
              g.padding.top,
              g.padding.bottom,
              g.spacing,
              f(g.childAlignment),
              flags,
              f(g.mainAxis()),
              0.f,
              0.f,
              0.f,
              0.f};
    }
    case PartKind::ContentSizeFitter: {
      const auto& c = static_cast<const ContentSizeFitter&>(part);
      return {f(c.horizontalFit), f(c.verticalFit), 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f};
    }
    default:
      return {};
  }
}

LayoutSizes layoutSizesOf(const engine::SceneObject& o, Axis a) {
  LayoutSizes s;
  if (const LayoutGroup* g = groupOf(o)) {
    // An enabled group speaks for the object alone; graphics on the same object, such as a
    // background image, are then not measured.
    s = g->sizes(a);
  } else {
    forEachOf<Graphic>(o, [&s, a](const Graphic& gr) {
      if (gr.enabled()) s.preferred = std::max(s.preferred, gr.preferredSize()[idx(a)]);
    });
  }
  forEachOf<LayoutElement>(o, [&s, a](const LayoutElement& e) {
    if (!e.enabled()) return;
    const bool h = a == Axis::Horizontal;
    const float mn = h ? e.minWidth : e.minHeight;
    const float pf = h ? e.preferredWidth : e.preferredHeight;
    const float fx = h ? e.flexibleWidth : e.flexibleHeight;
    // A negative value means not set, while 0 is a real override. A set value replaces the
    // measured one even when smaller, and among several elements the last one that sets a value
    // wins.
    if (mn >= 0.f) s.min = mn;
    if (pf >= 0.f) s.preferred = pf;
    if (fx >= 0.f) s.flexible = fx;
  });
  s.preferred = std::max(s.preferred, s.min);
  return s;
}

void ContentSizeFitter::apply() {
  RectTransform* rt = rectOf(sceneObject());
  if (!rt) return;
  // Starts from the current size so that an unconstrained axis keeps its value when the other is
  // fitted.
  math::Vec2 size = rt->size();
  bool changed = false;
  for (Axis a : {Axis::Horizontal, Axis::Vertical}) {
    const Fit fit = a == Axis::Horizontal ? horizontalFit : verticalFit;
    if (fit == Fit::Unconstrained) continue;
    const LayoutSizes s = layoutSizesOf(sceneObject(), a);
    size[idx(a)] = fit == Fit::MinSize ? s.min : s.preferred;
    changed = true;
  }
  if (changed) rt->setSize(size);
}

void runLayouts(engine::SceneObject& root) {
  if (!root.activeSelf()) return;
  const LayoutGroup* group = nullptr;
  // Fitters run during the walk but the group only after it, so the group divides the fitted size
  // whatever the order of the parts. Only the first enabled group is applied, the same choice
  // groupOf() makes when measuring.
  forEachPart(root, [&](PartKind kind, const Part& p) {
    if (kind == PartKind::ContentSizeFitter && p.enabled()) {
      const_cast<ContentSizeFitter&>(static_cast<const ContentSizeFitter&>(p)).apply();
    } else if (kind == PartKind::LayoutGroup && p.enabled() && !group) {
      group = static_cast<const LayoutGroup*>(&p);
    }
  });
  if (group) const_cast<LayoutGroup*>(group)->apply();
  // Children come last because their rectangles may just have been changed by this object's group.
  for (size_t i = 0; i < root.childCount(); ++i) runLayouts(*root.child(i));
}

}  // namespace ui
