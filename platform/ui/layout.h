#pragma once
// Layout: elements with minimum, preferred and flexible sizes, horizontal and vertical
// layout groups that place their children by them, and a size fitter.
//
// Sizes of an object along an axis come from its layout group (what its children need), or
// else from its graphic (a label's text, an image's sprite), and then from its
// LayoutElement, whose values of 0 or more override. A group gives its controlled children
// their minimum sizes, grows them towards their preferred sizes as room allows, and shares
// what is left by the flexible sizes. Layout runs top down from each canvas before hit
// tests and draw lists (Canvas::updateLayout).
#include "platform/engine/behaviour.h"
#include "platform/engine/scene_object.h"
#include "platform/math/math.h"
#include "platform/ui/part.h"

#include <array>
#include <vector>

namespace ui {

enum class Axis { Horizontal = 0, Vertical = 1 };

struct LayoutSizes {
  float min = 0.f;
  float preferred = 0.f;
  float flexible = 0.f;
};

class LayoutElement : public Part {
 public:
  PartKind partKind() const override { return PartKind::LayoutElement; }
  // Negative values mean "not set".
  float minWidth = -1.f, minHeight = -1.f;
  float preferredWidth = -1.f, preferredHeight = -1.f;
  float flexibleWidth = -1.f, flexibleHeight = -1.f;
  // Leave this object out of its parent's layout group.
  bool ignoreLayout = false;
};

enum class ChildAlignment {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

struct Padding {
  float left = 0.f, right = 0.f, top = 0.f, bottom = 0.f;
};

class LayoutGroup : public Part {
 public:
  PartKind partKind() const override { return PartKind::LayoutGroup; }
  Padding padding;
  float spacing = 0.f;
  ChildAlignment childAlignment = ChildAlignment::UpperLeft;
  bool childControlWidth = false, childControlHeight = false;
  bool childForceExpandWidth = true, childForceExpandHeight = true;

  virtual Axis mainAxis() const = 0;
  // What the children need along an axis, padding and spacing included.
  LayoutSizes sizes(Axis axis) const;
  // Places and sizes the children in the group's rectangle.
  void apply();

 private:
  // Kept from run to run (cleared, capacity kept), so a layout run allocates nothing once
  // they have grown to the group's children.
  std::vector<engine::SceneObject*> children_;
  std::vector<LayoutSizes> childSizes_;
  std::vector<float> placedSizes_;
};

class HorizontalLayoutGroup : public LayoutGroup {
 public:
  Axis mainAxis() const override { return Axis::Horizontal; }
};

class VerticalLayoutGroup : public LayoutGroup {
 public:
  Axis mainAxis() const override { return Axis::Vertical; }
};

// Sizes its own rectangle to its minimum or preferred size along chosen axes.
class ContentSizeFitter : public Part {
 public:
  PartKind partKind() const override { return PartKind::ContentSizeFitter; }
  enum class Fit { Unconstrained, MinSize, PreferredSize };
  Fit horizontalFit = Fit::Unconstrained;
  Fit verticalFit = Fit::Unconstrained;
  void apply();
};

// The settings of a layout element, layout group or size fitter as numbers (zeros for any
// other part), so that a change of them can be told without running the layout.
using LayoutSettings = std::array<float, 12>;
LayoutSettings layoutSettingsOf(const Part& part);

// The layout sizes of an object along an axis.
LayoutSizes layoutSizesOf(const engine::SceneObject& object, Axis axis);
// Runs fitters and groups of the subtree, top down.
void runLayouts(engine::SceneObject& root);

}  // namespace ui
