/*
 * Turns the skins JSON into block skins and pages, and draws skin icons at requested sizes.
 * from_json reads the entries in order; ReadBlockSkin checks one entry and gets its mesh and icons
 * from BlockSkinMeshes, and a bad value throws, which ends the load. IconAt works later, on a
 * loaded skin, from the shape and colour that the load stored.
 */
#include "meta/skins/skins_config.h"

#include "meta/skins/block_skin_meshes.h"
#include "platform/engine/json_reader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>

namespace {

// The progress skin's icon fills 240 pixels of the level-complete popup at the reference size.
constexpr int kProgressIconPixels = 256;

// `what` names the field in the error. The components are not clamped, and one that is no number
// throws the JSON library's own exception.
math::Color ReadColor(const nlohmann::json& j, const std::string& what) {
  if (!j.is_array() || j.size() != 4) throw std::invalid_argument(what + " must be [r, g, b, a]");
  return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()};
}

SkinUnlockType ReadUnlockType(const nlohmann::json& j, const std::string& id) {
  const std::optional<int> value = engine::jsonNumber<int>(j);
  // The check relies on Disabled and Time being the lowest and highest values; a type added
  // outside them is refused until these bounds change.
  if (!value || *value < static_cast<int>(SkinUnlockType::Disabled) || *value > static_cast<int>(SkinUnlockType::Time))
    throw std::invalid_argument("skin \"" + id + "\" has the unknown unlock type " + j.dump());
  return static_cast<SkinUnlockType>(*value);
}

std::shared_ptr<Twinspot::BlockSkinData> ReadBlockSkin(const nlohmann::json& j) {
  auto skin = std::make_shared<Twinspot::BlockSkinData>();
  skin->Id = j.at("id").get<std::string>();
  if (skin->Id.empty()) throw std::invalid_argument("a block skin has an empty id");
  skin->LocalizedName = j.value("localizedName", std::string());
  // When absent, the order keeps the default of BlockSkinData. Fields read with at() are required
  // and throw if missing; those read with value() have a fallback.
  if (auto order = j.find("unlockOrder"); order != j.end()) {
    const std::optional<int> value = engine::jsonNumber<int>(*order);
    if (!value) throw std::invalid_argument("skin \"" + skin->Id + "\" has an unlock order that is no whole number");
    skin->UnlockOrder = *value;
  }
  skin->UnlockedByDefault = j.value("unlockedByDefault", false);
  skin->UnlockType = ReadUnlockType(j.at("unlockType"), skin->Id);
  const std::string shape = j.at("shape").get<std::string>();
  skin->Mesh = BlockSkinMeshes::Mesh(shape);
  // Checked before the icons are drawn, since they use the same shape name.
  if (!skin->Mesh) throw std::invalid_argument("skin \"" + skin->Id + "\" names the unknown shape \"" + shape + "\"");
  const math::Color iconColor =
      j.contains("iconColor") ? ReadColor(j.at("iconColor"), "iconColor of " + skin->Id) : math::Color::white();
  skin->Shape = shape;
  skin->IconColor = iconColor;
  skin->Icon = BlockSkinMeshes::Icon(shape, iconColor, "SkinIcon." + skin->Id);
  if (j.contains("progressIconColor"))
    skin->ProgressIconOverride =
        BlockSkinMeshes::Icon(shape, ReadColor(j.at("progressIconColor"), "progressIconColor of " + skin->Id),
                              "SkinProgressIcon." + skin->Id, kProgressIconPixels);
  skin->SpriteSize = j.value("spriteSize", 1.f);
  skin->SpriteYPos = j.value("spriteYPos", 0.f);
  return skin;
}

}  // namespace

namespace Twinspot {

std::shared_ptr<const ui::Sprite> BlockSkinData::IconAt(int pixels) const {
  constexpr int kLargest = 1024;  // beyond this a bigger texture shows no more detail on a phone
  pixels = std::clamp(pixels, 16, kLargest);
  // Keyed by the clamped size, so requests for 5 and 16 share one entry, as do 1024 and 3000. A
  // failed drawing leaves the entry null: the caller gets the standard Icon and the next request
  // tries again.
  auto& icon = icons_[pixels];
  if (!icon) icon = BlockSkinMeshes::Icon(Shape, IconColor, "SkinIcon." + Id + "." + std::to_string(pixels), pixels);
  return icon ? icon : Icon;
}

}  // namespace Twinspot

std::vector<std::shared_ptr<SkinData>> TwinspotSkinsConfigAsset::GetSkins() const {
  // The list is new, but its pointers share the catalogue's skins.
  return {_blockSkins.begin(), _blockSkins.end()};
}

// Entries are appended as they are read, so start with an empty asset and discard it if this
// throws.
void from_json(const nlohmann::json& j, TwinspotSkinsConfigAsset& asset) {
  if (!j.is_object()) throw std::invalid_argument("the skins catalogue must be a JSON object");
  std::set<std::string> ids;
  for (const auto& entry : j.value("blockSkins", nlohmann::json::array())) {
    auto skin = ReadBlockSkin(entry);
    if (!ids.insert(skin->Id).second) throw std::invalid_argument("the skin id \"" + skin->Id + "\" is listed twice");
    asset._blockSkins.push_back(std::move(skin));
  }
  // Page ids are kept as written and are not matched against the block skins here.
  for (const auto& entry : j.value("skinPages", nlohmann::json::array())) {
    SkinPage page;
    page.LocalizedName = entry.value("localizedName", std::string());
    page.Type = entry.value("type", std::string());
    page.Skins.SkinIds = entry.value("skins", std::vector<std::string>());
    asset._skinPages.push_back(std::move(page));
  }
}
