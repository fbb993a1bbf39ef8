#pragma once
// Sprites and textures as named resources. Registered in code
// (resources.registerAsset<ui::Sprite>(name, sprite)) or described by a JSON data asset
// `<assets>/<name>.json`:
//   sprite:  {"size": [w, h], "pixelsPerUnit": 100, "pivot": [x, y], "border": [l, b, r, t],
//             "texture": "atlas"}   (pivot in pixels, the centre by default)
//   texture: {"width": w, "height": h}
// Only "size" (sprite) and "width"/"height" (texture) are required. A missing or malformed
// asset is logged by the resource loader and gives null.
#include "platform/engine/resources.h"
#include "platform/ui/graphic.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string_view>

namespace ui {

void from_json(const nlohmann::json& j, Sprite& sprite);
void from_json(const nlohmann::json& j, Texture& texture);

// The named sprite or texture; its name is the resource name when the asset gives none.
std::shared_ptr<const Sprite> loadSprite(engine::Resources& resources, std::string_view name);
std::shared_ptr<const Texture> loadTexture(engine::Resources& resources, std::string_view name);

}  // namespace ui
