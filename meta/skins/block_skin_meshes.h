#pragma once
// The block skins' looks, made in code (no art ships with the app): one body mesh and one
// icon sprite per shape name. The catalogue "Twinspot SkinsConfig" names a shape for each
// block skin; the block view takes the mesh, the skin screen and the progress skin the icon.
//
// Every body fills the unit cube around the origin (x and y in [-0.5, 0.5], depth along z),
// with its front face towards -z where the block's icon faces sit. Meshes are made once per
// shape and shared; icons are made per call (their colour differs). Main thread only.
#include "platform/math/math.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Mesh;
}
namespace ui {
struct Sprite;
}

namespace BlockSkinMeshes {

// The shape names, in no particular order.
const std::vector<std::string>& Shapes();

// The shared body mesh of a shape; null for an unknown shape.
std::shared_ptr<engine::Mesh> Mesh(std::string_view shape);

// The shape's outline in the x-y plane (counter-clockwise, within [-0.5, 0.5]); empty for an
// unknown shape.
std::vector<math::Vec2> Outline(std::string_view shape);

// A square icon of `pixels` per side: the shape's silhouette in `color`, shaded and rimmed;
// null for an unknown shape. `name` names the sprite and its texture.
std::shared_ptr<const ui::Sprite> Icon(std::string_view shape, math::Color color, const std::string& name,
                                       int pixels = 64);

}  // namespace BlockSkinMeshes
