#pragma once
// Skin records: one catalogue entry per look the player can unlock and select. The records
// are data loaded from the skins catalogue; Game skin entities hold them by reference.
#include "entity/game/types.h"  // SkinUnlockType
#include "platform/math/math.h"

#include <map>
#include <memory>
#include <string>

namespace engine {
class Mesh;
}
namespace ui {
struct Sprite;
}

// One catalogue skin. `Type` names the skin type; every per-type rule runs once for each type
// present among the skin entities.
class SkinData {
 public:
  virtual ~SkinData() = default;
  virtual std::string Type() const = 0;

  std::string Id;             // unique id: the key of the "SkinId" index and of stored id sets
  std::string LocalizedName;  // text key of the display name
  int UnlockOrder = 0;        // sort key; start-up may replace it (written back here)
  bool UnlockedByDefault = false;
  SkinUnlockType UnlockType = SkinUnlockType::Money;
  std::shared_ptr<const ui::Sprite> Icon;
  std::shared_ptr<const ui::Sprite> ProgressIconOverride;  // may be empty

  // The icon drawn for `pixels` per side, where the skin can draw it at any size (made once
  // per size); else Icon.
  virtual std::shared_ptr<const ui::Sprite> IconAt(int pixels) const {
    (void)pixels;
    return Icon;
  }
};

namespace Twinspot {

// The skin-type constants of the puzzle.
struct SkinType {
  static constexpr const char* Block = "Block";
};

// The look of the puzzle's blocks: the body mesh and where the icon faces sit on it.
class BlockSkinData : public SkinData {
 public:
  std::string Type() const override { return SkinType::Block; }

  std::shared_ptr<engine::Mesh> Mesh;
  float SpriteSize = 1.f;  // uniform scale of the icon faces
  float SpriteYPos = 0.f;  // local height of the icon faces
  std::string Shape;       // the shape the mesh and the icons are made of
  math::Color IconColor = math::Color::white();

  std::shared_ptr<const ui::Sprite> IconAt(int pixels) const override;

 private:
  mutable std::map<int, std::shared_ptr<const ui::Sprite>> icons_;
};

}  // namespace Twinspot
