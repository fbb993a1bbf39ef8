// The block, Same-boost and boost icons: sprites over the pictures made at build time
// (puzzle_icon_art.h), each made on first use and kept.
#include "game/puzzle/views/puzzle_icon_art.h"
#include "game/puzzle/views/puzzle_templates.h"
#include "platform/ui/graphic.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace PuzzleTemplates {

// IconAsset wraps its index with kIconCount and then indexes kBlockIcons with it, so a mismatch
// would read past the pictures or leave some unused.
static_assert(kIconCount == PuzzleIconArt::kBlockIconCount);

std::shared_ptr<ui::Sprite> SpriteFromArt(const std::string& name, const PuzzleIconArt::Art& art) {
  constexpr int kSize = PuzzleIconArt::kSize;
  auto texture = ui::Texture::make(name, kSize, kSize);
  const auto* bytes = reinterpret_cast<const unsigned char*>(art.rgba);
  // The count comes from the texture's buffer, so art.rgba must hold at least that many bytes.
  std::copy_n(bytes, texture->rgba().size(), texture->rgba().begin());
  ++texture->revision;
  auto sprite = std::make_shared<ui::Sprite>();
  sprite->name = name;
  sprite->size = {static_cast<float>(kSize), static_cast<float>(kSize)};
  // 128 pixels at 128 per unit make the sprite one unit wide; an object's scale is then the icon's
  // size.
  sprite->pixelsPerUnit = static_cast<float>(kSize);
  sprite->pivot = sprite->size * 0.5f;
  sprite->sourceTexture = texture;
  return sprite;
}

namespace {

// Slots 0 to 15 hold the block icons and the extra last one the Same icon. The index is unchecked,
// and the reference lets callers fill an empty slot in place.
std::shared_ptr<ui::Sprite>& Slot(int index) {
  static std::array<std::shared_ptr<ui::Sprite>, kIconCount + 1> sprites;
  return sprites[static_cast<std::size_t>(index)];
}

}  // namespace

std::string IconName(int index) { return "Block Icon " + std::to_string(index); }

std::shared_ptr<ui::Sprite> IconAsset(int index) {
  // The second modulo brings negative indices into range: -1 gives -1, then 15; 17 gives 1.
  const int i = ((index % kIconCount) + kIconCount) % kIconCount;
  auto& sprite = Slot(i);
  if (!sprite) sprite = SpriteFromArt(IconName(i), PuzzleIconArt::kBlockIcons[static_cast<std::size_t>(i)]);
  return sprite;
}

std::shared_ptr<ui::Sprite> SameIconAsset() {
  auto& sprite = Slot(kIconCount);
  if (!sprite) sprite = SpriteFromArt(kSameIcon, PuzzleIconArt::kSameIcon);
  return sprite;
}

std::shared_ptr<ui::Sprite> BoostIconAsset(BoostIcon icon) {
  static std::array<std::shared_ptr<ui::Sprite>, 3> sprites;
  // Names, pictures and BoostIcon values share one order: Match, Shuffle, Same. Reordering one
  // alone would pair a name with the wrong picture.
  static constexpr std::array<const char*, 3> kNames{kBoostMatchIcon, kBoostShuffleIcon, kBoostSameIcon};
  const auto i = static_cast<std::size_t>(icon);
  auto& sprite = sprites[i];
  if (!sprite) sprite = SpriteFromArt(kNames[i], PuzzleIconArt::kBoostIcons[i]);
  return sprite;
}

std::shared_ptr<const ui::Sprite> Icon(int index) { return IconAsset(index); }
std::shared_ptr<const ui::Sprite> SameIcon() { return SameIconAsset(); }

}  // namespace PuzzleTemplates
