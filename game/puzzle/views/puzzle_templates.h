#pragma once
// The puzzle's view templates, built by code: "BlockView" (a rounded cube with an icon face on
// each of its six sides), "TileView" (a tray slot with the bonus badge and its countdown),
// "BoxView" (walls, door floors and leaves, two frames, the boost holder), "GroundView" (the
// box's floor), "Twinspot Camera" (the game camera with its CustomCameraView) and "Twinspot
// Directional Light" (the scene's directional light, linked to its request by a plain view).
// Also the block icons "Block Icon 0" ... "Block Icon 15" (illustrated objects on a white
// disc: fruit, animals, everyday things) and the Same-boost icon "Block Icon Same" (a sparkle),
// whose pictures are made at build time (puzzle_icon_art.h).
#include "platform/math/math.h"

#include <memory>
#include <string>

namespace engine {
class Material;
class Mesh;
class MeshRenderer;
class Resources;
class SceneObject;
}  // namespace engine
namespace ui {
struct Sprite;
}
namespace PuzzleIconArt {
struct Art;
}

namespace PuzzleTemplates {

inline constexpr int kIconCount = 16;
inline constexpr const char* kSameIcon = "Block Icon Same";
inline constexpr const char* kDirectionalLight = "Twinspot Directional Light";
// The directional light's object rotation (Euler degrees), colour and intensity (below 1, so
// the pale floor facing the camera does not wash out to white over the ambient light).
inline constexpr math::Vec3 kSunAngles{35.f, -25.f, 0.f};
inline constexpr math::Color kSunColor{1.f, 0.97f, 0.9f, 1.f};
inline constexpr float kSunIntensity = 0.8f;

// "Block Icon <index>".
std::string IconName(int index);
// The icon sprite of that index (0 to kIconCount - 1; others wrap), made on first use.
std::shared_ptr<const ui::Sprite> Icon(int index);
std::shared_ptr<const ui::Sprite> SameIcon();
// The same sprites as the engine's resources hold them.
std::shared_ptr<ui::Sprite> IconAsset(int index);
std::shared_ptr<ui::Sprite> SameIconAsset();
// A sprite over a picture made at build time, its texture filled from the bytes now.
std::shared_ptr<ui::Sprite> SpriteFromArt(const std::string& name, const PuzzleIconArt::Art& art);
// The default block body: a rounded unit cube.
std::shared_ptr<engine::Mesh> BlockMesh();

// The boost buttons' icons, registered under these names.
inline constexpr const char* kBoostMatchIcon = "Boost Match";
inline constexpr const char* kBoostShuffleIcon = "Boost Shuffle";
inline constexpr const char* kBoostSameIcon = "Boost Same";
enum class BoostIcon { Match, Shuffle, Same };
std::shared_ptr<ui::Sprite> BoostIconAsset(BoostIcon icon);

// Template building: a lit material of its own (per-object colours go through property
// blocks), a mesh with its renderer on an object, and a child placed under a parent.
std::shared_ptr<engine::Material> LitMaterial(const char* name, const math::Color& color, float smoothness);
engine::MeshRenderer& AddMesh(engine::SceneObject& object, const std::shared_ptr<const engine::Mesh>& mesh,
                              const std::shared_ptr<engine::Material>& material);
engine::SceneObject& Child(engine::SceneObject& parent, const char* name, const math::Vec3& position);

// Registers every template and icon above into `resources`.
void Register(engine::Resources& resources);

}  // namespace PuzzleTemplates
