#pragma once
// The draw list: every graphic that would be drawn this frame, in draw order (root canvases
// by sorting order, then depth first in sibling order), with what a renderer needs and what
// hit testing needs. Building it runs the canvases' layouts first.
//
// Item pointers stay valid until the scene changes (objects or behaviours added, removed or
// destroyed) and, for a label's text layout, until the label or its rectangle changes;
// build a fresh list each frame.
#include "platform/engine/scene.h"
#include "platform/math/math.h"
#include "platform/ui/canvas.h"
#include "platform/ui/font.h"
#include "platform/ui/geometry.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text_layout.h"

#include <glm/mat4x4.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

class Canvas;
class CanvasGroup;
class Label;
class Part;
class RectTransform;

enum class DrawKind { Image, RawImage, Label };

struct DrawItem {
  DrawKind kind = DrawKind::Image;
  const Graphic* graphic = nullptr;
  const Canvas* canvas = nullptr;  // the root canvas
  glm::mat4 localToScreen{1.f};
  math::Rect rect;                      // the graphic's rectangle in its local space
  math::Rect drawRect;                  // the part that is drawn (an image preserving its aspect is smaller)
  std::array<math::Vec2, 4> corners{};  // of drawRect on screen: lower left, upper left, upper right, lower right
  math::Color color;                    // the graphic's colour, alpha multiplied by its canvas groups
  float groupAlpha = 1.f;
  bool interactable = true;           // canvas groups allow interaction
  bool blocksRaycasts = true;         // canvas groups let the graphic take pointer hits
  bool canvasReceivesPointer = true;  // its nearest canvas takes pointer events
  std::optional<math::Rect> clip;     // screen rectangle of the masks above, if any
  // Images: the sprite, how it is drawn, and the part of it shown (fractions of the sprite;
  // linear fills are already cut into drawRect and spriteFraction, radial ones are the
  // renderer's to cut).
  std::shared_ptr<const Sprite> sprite;
  int imageType = 0;   // Image::Type
  int fillMethod = 0;  // Image::FillMethod
  int fillOrigin = 0;
  bool fillClockwise = true;
  float fillAmount = 1.f;
  math::Rect spriteFraction{0.f, 0.f, 1.f, 1.f};
  // Raw images.
  std::shared_ptr<const Texture> texture;
  math::Rect uvRect{0.f, 0.f, 1.f, 1.f};
  // Labels: glyphs and runs in local space, font and material.
  const TextLayout* text = nullptr;
  std::shared_ptr<const Font> font;
  std::shared_ptr<const FontMaterial> fontMaterial;
};

// All active root canvases of the scene.
std::vector<DrawItem> buildDrawList(const engine::Scene& scene);
// One canvas (its layouts run first).
void appendDrawList(Canvas& canvas, std::vector<DrawItem>& out);

// What a list for hit testing was made from, so that a cache of it can tell whether it still
// holds: the poses and rect settings of the objects walked (but for subtrees that hold no
// raycast target and take no part in a layout, whose moves change no hit), the canvas groups and canvases
// that decide what takes hits, the layouts that ran and what they read besides the tree and
// the rect settings (the settings of layout parts, the preferred sizes of the graphics they
// size). It points into the tree: valid while the scene's treeRevision() stays the same.
struct DrawListInputs {
  struct Object {
    const engine::SceneObject* object = nullptr;
    const RectTransform* rect = nullptr;
    math::Vec3 position{0.f};
    math::Quat rotation{1.f, 0.f, 0.f, 0.f};
    math::Vec3 scale{1.f};
    RectParams params;
  };
  struct Group {
    const CanvasGroup* group = nullptr;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
  };
  struct CanvasState {
    const Canvas* canvas = nullptr;
    bool root = false;  // a root canvas: its screen and scaler place everything below
    bool receivesPointer = true;
    int sortingOrder = 0;
    math::Vec2 screenSize{0.f};
    const CanvasScaler* scaler = nullptr;
    math::Vec2 referenceResolution{0.f};
    float match = 0.f;
    CanvasScaler::ScreenMatchMode matchMode = CanvasScaler::ScreenMatchMode::MatchWidthOrHeight;
    float pixelsPerUnit = 100.f;  // the scaler's, which sizes images in layouts
  };
  // A layout element, group or size fitter and its settings.
  struct LayoutPart {
    const Part* part = nullptr;
    std::array<float, 12> settings{};
  };
  // A graphic whose preferred size a layout reads, by what decides it: a label's text
  // revision, an image's sprite, a raw image's texture and the size shown, any other
  // graphic's size itself.
  struct SizedGraphic {
    const Graphic* graphic = nullptr;
    const void* source = nullptr;
    std::uint64_t textRevision = 0;
    math::Vec2 size{0.f};
  };
  std::vector<Object> objects;
  std::vector<Group> groups;
  std::vector<CanvasState> canvases;  // root and nested
  std::vector<Part*> layouts;         // size fitters and layout groups in the order they run
  std::vector<LayoutPart> layoutParts;
  std::vector<SizedGraphic> sizedGraphics;
  std::vector<const Graphic*> passive;  // graphics that are not raycast targets (left out of hit lists)

  void clear();
  // Whether the layouts would place everything as they did, as far as the recorded inputs
  // tell: layout settings, preferred sizes and the root canvases' screens. The tree and the
  // rect settings, which layouts read too, are the caller's to compare (treeRevision,
  // hitSettingsEpoch). Allocates nothing and runs no layout.
  bool layoutInputsHold() const;
  // Takes the layout inputs as they are now (after the layouts ran again).
  void recordLayoutInputs();
  // Runs the recorded layouts again.
  void runLayouts();
  // Whether everything recorded is as it was: poses, rect settings, canvas groups, canvases,
  // and no graphic left out as passive has become a raycast target.
  bool stillHolds() const;
};

// The draw list of one canvas as hit testing needs it (no sprites, fills or text), its layouts
// run first; notes what it was made from in `inputs`.
void appendHitList(Canvas& canvas, std::vector<DrawItem>& out, DrawListInputs& inputs);

// Whether the item takes a pointer hit at the screen point: an active raycast target, not
// let through by a canvas group, inside its masks and its rectangle.
bool takesHit(const DrawItem& item, math::Vec2 screen);

}  // namespace ui
