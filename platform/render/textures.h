#pragma once
// Textures drawn by code (no art ships with the app) and how a renderer finds the texture of
// a sprite.
//
// Built-in textures, made on first use: "UI/White", "UI/Circle" (a filled disc), "UI/Ring",
// "UI/RoundedRect" (a rounded rectangle for nine-slicing, border 24 px), "UI/Star" (a
// five-pointed star with rounded points, one point up), "UI/Cross" (an X of two rounded
// bars, the close mark), "FX/SoftDot" (a soft
// round particle). registerBuiltinSprites puts a sprite of each, under the same name, into the
// engine's resources for templates and themes to use.
//
// A sprite's texture is, in this order: its run-time texture (Sprite::sourceTexture); a
// built-in of its texture name (or its own name when it names none); a ui::Texture with
// pixels registered in the engine's resources under that name. Anything else draws white, with
// one warning per name.
#include "platform/engine/resources.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace ui {
struct Sprite;
struct Texture;
}  // namespace ui

namespace render {

std::shared_ptr<const ui::Texture> builtinTexture(const std::string& name);
void registerBuiltinSprites(engine::Resources& resources);

class TextureResolver {
 public:
  // Null: draw white.
  const std::shared_ptr<const ui::Texture>& textureOf(const ui::Sprite& sprite, engine::Resources* resources);
  const std::shared_ptr<const ui::Texture>& textureNamed(const std::string& name, engine::Resources* resources);

 private:
  std::unordered_map<std::string, std::shared_ptr<const ui::Texture>> named_;
};

}  // namespace render
