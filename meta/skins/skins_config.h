#pragma once
// The skin catalogue: TwinspotSkinsConfigAsset, shipped as "Twinspot SkinsConfig" (a JSON
// asset in assets/), with the block skins in catalogue order and the skin screen's pages.
//
// A block skin's JSON: "id", "localizedName", "unlockOrder", "unlockedByDefault",
// "unlockType" (the number of its SkinUnlockType), "shape" (a BlockSkinMeshes shape: the
// body mesh and the icon's silhouette), "iconColor" ([r, g, b, a]), "spriteSize",
// "spriteYPos", and optionally "progressIconColor" for a progress-icon override. A page:
// "localizedName", "type" and "skins" (ids in display order). Unknown shapes and duplicate
// ids fail the load, so a broken catalogue is reported instead of half read.
#include "entity/app/config_types.h"
#include "frame/config/searchable.h"
#include "meta/skins/skin_data.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <vector>

// The ids shown on one page, in display order.
struct SkinsOnPage {
  std::vector<std::string> SkinIds;
};

struct SkinPage {
  std::string LocalizedName;  // text key of the page title
  std::string Type;           // the skin type shown on the page
  SkinsOnPage Skins;
};

// The skin screen's pages, in order.
class SkinPageList : public std::vector<SkinPage> {
 public:
  using std::vector<SkinPage>::vector;
};

class TwinspotSkinsConfigAsset final : public SearchableAsset, public ITwinspotSkinsConfig {
 public:
  static constexpr const char* AssetName = "Twinspot SkinsConfig";

  TwinspotSkinsConfigAsset() = default;
  TwinspotSkinsConfigAsset(std::vector<std::shared_ptr<Twinspot::BlockSkinData>> blockSkins, SkinPageList pages)
      : _blockSkins(std::move(blockSkins)), _skinPages(std::move(pages)) {}

  // A new list of the block skins in array order.
  std::vector<std::shared_ptr<SkinData>> GetSkins() const override;
  const SkinPageList& SkinPages() const override { return _skinPages; }
  const std::vector<std::shared_ptr<Twinspot::BlockSkinData>>& BlockSkins() const override { return _blockSkins; }

  friend void from_json(const nlohmann::json& j, TwinspotSkinsConfigAsset& asset);

 private:
  std::vector<std::shared_ptr<Twinspot::BlockSkinData>> _blockSkins;
  SkinPageList _skinPages;
};
