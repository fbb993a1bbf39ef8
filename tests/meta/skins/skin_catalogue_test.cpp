// The skin catalogue: the queries and their order, the unlock-order list, the remote refresh
// of the skin configuration, and the shipped catalogue with its looks.
#include "meta/skins/block_skin_meshes.h"
#include "platform/engine/resources.h"
#include "platform/render/mesh.h"
#include "platform/ui/graphic.h"
#include "skin_world.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

namespace skins_test {
namespace {

// Small catalogues are handed to a SkinWorld, Start turns them into skin entities, and the static
// SkinService queries read them back; reducing the results to ids lets a whole order be compared
// at once. A configured unlock order is set before Start so that it reaches the skins. The
// configuration tests refresh a bare SkinConfigTemplate from a parsed dictionary and compare the
// logged errors. The shipped tests load the real assets below SourceDir, and the mesh tests ask
// BlockSkinMeshes directly for its bodies and icons.
std::vector<std::string> SkinIds(const SkinService::Skins& skins) {
  std::vector<std::string> ids;
  for (const auto& s : skins) ids.push_back(s->Id);
  return ids;
}

using Ids_ = std::vector<std::string>;

TEST(SkinServiceTest, QueriesSortStablyByUnlockOrderAndSkipUnlockedSkins) {
  SkinWorld world;
  // The columns are id, unlock type, unlock order, unlocked by default, and skin type, which is
  // "Block" when left out. p2 and p3 share order 5 to test the tie.
  world.Catalogue({{"default", SkinUnlockType::Money, 0, true},
                   {"p2", SkinUnlockType::Progress, 5},
                   {"p1", SkinUnlockType::Progress, 1},
                   {"p3", SkinUnlockType::Progress, 5},
                   {"tileP", SkinUnlockType::Progress, 0, false, "Tile"},
                   {"m1", SkinUnlockType::Money, 2},
                   {"p0", SkinUnlockType::Progress, 3}});
  world.Start();
  // With order 3, p0 would stand between p1 and p2, so its absence below shows that the lock is
  // tested.
  world.Skin("p0")->isSkinUnlocked(true);

  // The orders are 0, 1, 5, 5. The tie keeps the catalogue's sequence, p2 before p3.
  EXPECT_EQ(SkinIds(SkinService::GetLockedSkins(SkinUnlockType::Progress)), (Ids_{"tileP", "p1", "p2", "p3"}));
  EXPECT_EQ(SkinIds(SkinService::GetLockedSkins("Block", SkinUnlockType::Progress)), (Ids_{"p1", "p2", "p3"}));
  // The filter comes on top of the lock and unlock type tests and does not replace them.
  EXPECT_EQ(SkinIds(SkinService::GetLockedSkins(SkinUnlockType::Progress,
                                                [](GameEntity* e) { return e->skinUnlockOrder().Value == 5; })),
            (Ids_{"p2", "p3"}));
  EXPECT_EQ(SkinIds(SkinService::GetUnlockedSkins("Block", SkinUnlockType::Progress)), (Ids_{"p0"}));
  // This query ignores the lock: default is unlocked and m1 is not.
  EXPECT_EQ(SkinIds(SkinService::GetAllSkinsByType(SkinUnlockType::Money)), (Ids_{"default", "m1"}));
  // The filter-only overloads apply no lock test of their own.
  EXPECT_EQ(SkinIds(SkinService::GetLockedSkins([](GameEntity* e) { return e->isSkinUnlocked(); })),
            (Ids_{"default", "p0"}));
  EXPECT_EQ(SkinIds(SkinService::GetLockedSkins("Tile", [](GameEntity*) { return true; })), (Ids_{"tileP"}));
}

TEST(SkinServiceTest, LockedSkinsByIdsKeepTheGivenOrderOnTiesAndSkipUnknownIds) {
  SkinWorld world;
  world.Catalogue({{"a", SkinUnlockType::Rewarded, 2},
                   {"b", SkinUnlockType::Rewarded, 1},
                   {"c", SkinUnlockType::Rewarded, 2},
                   {"d", SkinUnlockType::Money, 0}});
  world.Start();
  // b comes first with order 1. c and a tie at 2 and stay as given, although the catalogue lists a
  // first. "nope" is unknown and d has another unlock type, so both drop out without an error.
  EXPECT_EQ(SkinIds(SkinService::GetLockedSkins(Ids_{"c", "nope", "a", "b", "d"}, SkinUnlockType::Rewarded)),
            (Ids_{"b", "c", "a"}));
  // An empty list means no skins, not all skins.
  EXPECT_TRUE(SkinService::GetLockedSkins(Ids_{}, SkinUnlockType::Rewarded).empty());
  EXPECT_TRUE(SkinService::GetLockedSkins(Ids_{"x", "y"}, SkinUnlockType::Rewarded).empty());
}

TEST(SkinServiceTest, SkinTypesInOrderOfFirstOccurrence) {
  {
    // Without a catalogue and without Start there are no skins, and the query answers with an
    // empty list. The scopes end one world before the next is built, since the static queries take
    // no world as an argument.
    SkinWorld world;
    EXPECT_TRUE(SkinService::GetSkinTypes().empty());
  }
  {
    SkinWorld world;
    world.Catalogue({{"a"}, {"b"}});
    world.Start();
    EXPECT_EQ(SkinService::GetSkinTypes(), (Ids_{"Block"}));
  }
  {
    SkinWorld world;
    // The Tile skin comes first, so the result is not sorted by name, and t2 does not add its type
    // a second time.
    world.Catalogue(
        {{"t", SkinUnlockType::Money, 0, true, "Tile"}, {"a"}, {"t2", SkinUnlockType::Money, 0, false, "Tile"}});
    world.Start();
    EXPECT_EQ(SkinService::GetSkinTypes(), (Ids_{"Tile", "Block"}));
  }
}

TEST(SkinServiceTest, TypedQueriesRefuseSkinsOfAnotherType) {
  SkinWorld world;
  world.Catalogue({{"a", SkinUnlockType::Buy}, {"t", SkinUnlockType::Buy, 1, false, "Tile"}});
  world.Start();
  // As converts a whole result list, so the query has to be narrowed to one skin type first.
  EXPECT_EQ(SkinService::As<Twinspot::BlockSkinData>(SkinService::GetLockedSkins("Block", SkinUnlockType::Buy)).size(),
            1u);
  // Without the type argument the Tile skin is in the list too, and one foreign record fails the
  // whole conversion instead of being skipped.
  EXPECT_THROW(SkinService::As<Twinspot::BlockSkinData>(SkinService::GetLockedSkins(SkinUnlockType::Buy)),
               std::bad_cast);
}

// A comma-separated order text and what becomes of the three skins: a named skin gets its
// zero-based place in the text, an unnamed one keeps its catalogue order.
struct UnlockOrderCase {
  std::string text;
  int a, b, c;  // effective orders of the skins a (catalogue 7), b (catalogue 8), c (catalogue 9)
};

class UnlockOrderTest : public ::testing::TestWithParam<UnlockOrderCase> {};

TEST_P(UnlockOrderTest, TheRemoteListReplacesTheOrderOfTheSkinsItNames) {
  SkinWorld world;
  // Set before Start, where the skins receive their effective order.
  world.config->SetSkinUnlockOrder(GetParam().text);
  world.Catalogue({{"a", SkinUnlockType::Level, 7}, {"b", SkinUnlockType::Level, 8}, {"c", SkinUnlockType::Level, 9}});
  world.Start();
  // The order exists twice, as a component on the entity and as a field of the record, and both
  // must agree.
  for (const auto& [id, expected] : {std::pair{"a", GetParam().a}, {"b", GetParam().b}, {"c", GetParam().c}}) {
    EXPECT_EQ(world.Skin(id)->skinUnlockOrder().Value, expected) << id;
    EXPECT_EQ(world.Skin(id)->skinData().Value->UnlockOrder, expected) << id << ": written back into the record";
  }
}

// "b,a" gives b 0 and a 1, and c keeps 9. In "b, a" the second piece is " a", which matches no
// skin, so a keeps 7. In ",,c,,a" the pieces are counted from 0 with the empty ones included, so c
// gets 2 and a gets 4.
INSTANTIATE_TEST_SUITE_P(Texts, UnlockOrderTest,
                         ::testing::Values(UnlockOrderCase{"", 7, 8, 9}, UnlockOrderCase{"b,a", 1, 0, 9},
                                           // a space after a comma stays part of the next id
                                           UnlockOrderCase{"b, a", 7, 0, 9},
                                           // empty pieces keep their places
                                           UnlockOrderCase{",,c,,a", 4, 8, 2}));

TEST(SkinServiceTest, AnEmptyUnlockOrderIsReadAgainAtTheNextCall) {
  SkinWorld world;
  // Nothing is configured yet, so -1 stands for a skin that is not listed. This empty result must
  // not be cached, or the text set next would go unseen.
  EXPECT_EQ(SkinService::GetSkinUnlockOrder("a"), -1);
  world.config->SetSkinUnlockOrder("x,a");
  EXPECT_EQ(SkinService::GetSkinUnlockOrder("a"), 1);
  world.config->SetSkinUnlockOrder("a");  // cached from now on
  // Reading the new text "a" would give 0. The 1 shows that the list from "x,a" is still in use.
  EXPECT_EQ(SkinService::GetSkinUnlockOrder("a"), 1);
}

TEST(SkinServiceTest, DefaultUnlockedSkinsAreUnlockedAndSeenAndADuplicateIdIsSkipped) {
  // Created before the world, so errors logged while the catalogue is read are caught too.
  ErrorLog log;
  SkinWorld world;
  // The second "a" differs in unlock type and order, which makes it possible to tell which entry
  // was kept.
  world.Catalogue({{"a", SkinUnlockType::Money, 0, true}, {"b"}, {"a", SkinUnlockType::Buy, 3}});
  world.Start();
  EXPECT_TRUE(world.Skin("a")->isSkinUnlocked());
  EXPECT_TRUE(world.Skin("a")->isSkinSeen());
  EXPECT_TRUE(world.Skin("a")->isSkinInitializing());
  // Money belongs to the first entry, so the later duplicate changed nothing.
  EXPECT_EQ(world.Skin("a")->skinUnlockType().Value, SkinUnlockType::Money);
  EXPECT_FALSE(world.Skin("b")->isSkinUnlocked());
  // front() needs at least one entry, so an empty log ends the test here.
  ASSERT_FALSE(log.errors.empty());
  EXPECT_NE(log.errors.front().find("\"a\""), std::string::npos);
  world.Frame();
  EXPECT_FALSE(world.Skin("a")->isSkinInitializing()) << "the Game cleanup clears the start-up mark";
}

// --- the remote refresh ----------------------------------------------------------------------

TEST(SkinConfigTest, RemoteKeysAreReadEachOnItsOwn) {
  // Fields that are not set start at 0, which is the old value that a refused number falls back to
  // below.
  SkinConfigTemplate config;
  config.SetSkinUnlockOrder("a,b");
  // All twelve keys are present, so an error can come only from a value of the wrong kind, never
  // from a missing key.
  const auto remote = nlohmann::json::parse(R"({
    "Skin.AdReward": 4294967303, "Skin.BaseThemeCost": 250, "Skin.ThemeCostIncrease": "fifty",
    "Skin.SkinUnlockLevel": 3, "Skin.SkinUnlockOrder": 12, "Skin.MinLevelForProgressSkin": 2,
    "Skin.MinProgress": 15, "Skin.MaxProgress": 1.5, "Skin.ChestLevelStart": -4294967295,
    "Skin.ChestLevelInterval": 6, "Skin.ChestMinCurrency": 10, "Skin.ChestMaxCurrency": 90})");
  ErrorLog log;
  config.UpdateFrom(&remote);
  EXPECT_EQ(config.AdReward(), 7) << "2^32 + 7 keeps its low 32 bits";
  EXPECT_EQ(config.BaseThemeCost(), 250);
  EXPECT_EQ(config.ThemeCostIncrease(), 0) << "a text keeps the old value";
  EXPECT_EQ(config.SkinUnlockLevel(), 3);
  EXPECT_EQ(config.SkinUnlockOrder(), "a,b") << "a number is not an order text";
  EXPECT_EQ(config.MinLevelForProgressSkin(), 2);
  EXPECT_EQ(config.MinProgress(), 15);
  EXPECT_EQ(config.MaxProgress(), 0) << "a fraction is not an integer";
  // -4294967295 is -2^32 + 1, so its low 32 bits are 1. Narrowing works the same way for negative
  // numbers.
  EXPECT_EQ(config.ChestLevelStart(), 1);
  EXPECT_EQ(config.ChestLevelInterval(), 6);
  EXPECT_EQ(config.ChestMinCurrency(), 10);
  EXPECT_EQ(config.ChestMaxCurrency(), 90);
  const std::string tail = " could not be loaded from Firebase. Did you update RemoteConfig in the Firebase dashboard?";
  // The whole list is compared: exactly the three refused values are reported, in the order the
  // fields are read, and the two narrowed numbers raise no error.
  EXPECT_EQ(log.errors, (Ids_{"themeCostIncrease" + tail, "skinUnlockOrder" + tail, "maxProgress" + tail}));
}

TEST(SkinConfigTest, ANullOrderClearsItAndNoDictionaryKeepsEverything) {
  SkinConfigTemplate config;
  config.SetSkinUnlockOrder("a,b");
  // A null counts as a given value for the order text and empties it without an error, unlike the
  // number in the test before.
  const auto remote = nlohmann::json::parse(R"({"Skin.SkinUnlockOrder": null})");
  ErrorLog log;
  config.UpdateFrom(&remote);
  EXPECT_EQ(config.SkinUnlockOrder(), "");
  // The other eleven of the twelve keys are missing, and each is reported once.
  EXPECT_EQ(log.errors.size(), 11u);
  EXPECT_EQ(log.errors.front(), SkinConfigTemplate::RemoteError("adReward"));
  // Cleared so that the next count covers the second refresh alone.
  log.errors.clear();
  config.SetSkinUnlockOrder("c");
  // No dictionary at all reports all twelve keys. The order text is among them this time and keeps
  // its value "c".
  config.UpdateFrom(nullptr);
  EXPECT_EQ(config.SkinUnlockOrder(), "c");
  EXPECT_EQ(log.errors.size(), 12u);
  EXPECT_EQ(log.errors.back(), SkinConfigTemplate::RemoteError("chestMaxCurrency"));
}

// --- the shipped catalogue ---------------------------------------------------------------------

std::string SourceDir() {
  // The variable may be unset, and a std::string must not be built from a null pointer, hence the
  // fallback to the working directory.
  const char* dir = std::getenv("TWINSPOT_SOURCE_DIR");
  return dir ? dir : ".";
}

// Collects the keys of a language file. A file that cannot be opened gives an empty set, so the
// lookups in the test fail instead of passing unnoticed.
std::set<std::string> TextKeys(const std::string& language) {
  std::ifstream in(SourceDir() + "/assets/Localization/" + language + ".txt");
  std::set<std::string> keys;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // The key ends at the first " = ", so a text may contain the separator again. A line without
    // it is taken whole, because substr accepts npos as a length.
    keys.insert(line.substr(0, line.find(" = ")));
  }
  return keys;
}

TEST(ShippedSkinsTest, TheCatalogueHasTwelveDistinctBlockSkinsAcrossTheUnlockTypes) {
  engine::Resources resources(SourceDir() + "/assets");
  auto catalogue = resources.load<TwinspotSkinsConfigAsset>(TwinspotSkinsConfigAsset::AssetName);
  auto config = resources.load<SkinConfigTemplate>(SkinConfigTemplate::AssetName);
  // Both assets are dereferenced below, so a failed load has to end the test here.
  ASSERT_TRUE(catalogue);
  ASSERT_TRUE(config);
  const auto& skins = catalogue->BlockSkins();
  // A lower bound, so the catalogue can grow without a change to this test.
  ASSERT_GE(skins.size(), 12u);
  std::set<SkinUnlockType> types;
  std::set<const engine::Mesh*> meshes;
  std::set<std::size_t> vertexCounts;
  int defaults = 0;
  for (const auto& skin : skins) {
    types.insert(skin->UnlockType);
    ASSERT_TRUE(skin->Mesh) << skin->Id;
    ASSERT_TRUE(skin->Icon) << skin->Id;
    // Meshes are collected by address. If two skins shared one, the set would end up smaller than
    // the catalogue.
    meshes.insert(skin->Mesh.get());
    // The number of vertices serves as a cheap sign of a different shape. Two shapes may happen to
    // have the same number, so ten distinct values are enough.
    vertexCounts.insert(skin->Mesh->vertices().size());
    defaults += skin->UnlockedByDefault ? 1 : 0;
    EXPECT_GT(skin->SpriteSize, 0.f) << skin->Id;
  }
  EXPECT_EQ(meshes.size(), skins.size()) << "each skin has a body of its own";
  EXPECT_GE(vertexCounts.size(), 10u) << "the bodies differ in shape, not only by name";
  EXPECT_EQ(defaults, 1);
  // A new catalogue must keep at least one skin for each of these nine unlock types.
  for (SkinUnlockType t : {SkinUnlockType::Money, SkinUnlockType::Level, SkinUnlockType::Instagram,
                           SkinUnlockType::Progress, SkinUnlockType::Buy, SkinUnlockType::Chest,
                           SkinUnlockType::Rewarded, SkinUnlockType::RewardedRandom, SkinUnlockType::Time})
    EXPECT_TRUE(types.count(t)) << "unlock type " << static_cast<int>(t);
  ASSERT_EQ(catalogue->SkinPages().size(), 1u);
  EXPECT_EQ(catalogue->SkinPages()[0].Type, "Block");
  // Compares the number of ids on the page with the catalogue, not the ids themselves.
  EXPECT_EQ(catalogue->SkinPages()[0].Skins.SkinIds.size(), skins.size());
  for (const std::string language : {"base", "German", "French", "Spanish"}) {
    // Names are keys into the language files, so a new skin needs an entry in all four of them.
    const auto keys = TextKeys(language);
    for (const auto& skin : skins)
      EXPECT_TRUE(keys.count(skin->LocalizedName)) << skin->LocalizedName << " in " << language;
    EXPECT_TRUE(keys.count(catalogue->SkinPages()[0].LocalizedName)) << language;
  }
  EXPECT_LT(config->MinProgress(), config->MaxProgress());
  EXPECT_FALSE(config->SelectionTemplate(SkinUnlockType::Progress).empty());
}

TEST(ShippedSkinsTest, ACatalogueWithAnUnknownShapeOrATwiceListedIdIsRefused) {
  // Each text has one fault: a shape that does not exist, an id used twice by otherwise valid
  // skins, and an unlock type number that is not accepted.
  for (const char* text : {R"({"blockSkins": [{"id": "a", "unlockType": 0, "shape": "Blob"}]})",
                           R"({"blockSkins": [{"id": "a", "unlockType": 0, "shape": "Box"},
                                              {"id": "a", "unlockType": 1, "shape": "Star"}]})",
                           R"({"blockSkins": [{"id": "a", "unlockType": 12, "shape": "Box"}]})"}) {
    // A new asset for each text, so nothing a refused read may have left behind reaches the next
    // one.
    TwinspotSkinsConfigAsset asset;
    EXPECT_ANY_THROW(from_json(nlohmann::json::parse(text), asset)) << text;
  }
}

TEST(BlockSkinMeshesTest, EveryShapeIsAClosedBodyInTheUnitCubeWithOutwardNormals) {
  for (const auto& shape : BlockSkinMeshes::Shapes()) {
    auto mesh = BlockSkinMeshes::Mesh(shape);
    ASSERT_TRUE(mesh) << shape;
    // Compares the pointers: asking twice for a shape must return the same object, not an equal
    // copy.
    EXPECT_EQ(mesh, BlockSkinMeshes::Mesh(shape)) << "meshes are shared";
    ASSERT_FALSE(mesh->indices().empty()) << shape;
    // The indices form triangles, three at a time.
    EXPECT_EQ(mesh->indices().size() % 3, 0u);
    for (int axis = 0; axis < 3; ++axis) {
      // The cube reaches from -0.5 to 0.5 on each axis, with a little room for rounding. The
      // extent check below also refuses a body that is flat or too small.
      EXPECT_GE(mesh->boundsMin()[axis], -0.5f - 1e-4f) << shape;
      EXPECT_LE(mesh->boundsMax()[axis], 0.5f + 1e-4f) << shape;
      EXPECT_GT(mesh->boundsMax()[axis] - mesh->boundsMin()[axis], 0.5f) << shape;
    }
    for (const auto& v : mesh->vertices()) {
      ASSERT_NEAR(glm::length(v.normal), 1.f, 1e-3f) << shape;
      // Positions are measured from the origin in the middle of the cube, so an outward normal has
      // a positive product with its position. Values near 0 are allowed, where the surface runs
      // along the line from the centre.
      ASSERT_GT(glm::dot(v.normal, v.position), -1e-4f) << shape << ": a normal points inwards";
    }
  }
  // An unknown shape gives a null mesh and does not throw. Refusing it is left to the reader of
  // the catalogue.
  EXPECT_FALSE(BlockSkinMeshes::Mesh("Blob"));
}

// A level draws about 150 blocks a frame on software rasterisers too: every body stays within
// 300 triangles, and a curved one keeps enough distinct wall normals to light round.
TEST(BlockSkinMeshesTest, EveryBodyStaysWithinItsTriangleBudgetAndCurvedOnesStayRound) {
  // The least number of normals a shape may have. Six is one for each face of the box, while the
  // curved bodies need 30 to 80.
  struct Case {
    const char* shape;
    std::size_t minNormals;  // distinct vertex normals, rounded to a hundredth
  };
  const Case cases[] = {{"RoundedCube", 40}, {"Sphere", 80},  {"Cylinder", 30}, {"Heart", 30},
                        {"Flower", 30},      {"Cushion", 30}, {"Box", 6},       {"Star", 10}};
  // The budget applies to all shapes, also to one added later without an entry in the table above.
  for (const auto& shape : BlockSkinMeshes::Shapes()) {
    auto mesh = BlockSkinMeshes::Mesh(shape);
    ASSERT_TRUE(mesh) << shape;
    // Three indices make one triangle, so 300 triangles are at most 900 indices.
    EXPECT_LE(mesh->indices().size() / 3, 300u) << shape;
  }
  for (const Case& c : cases) {
    auto mesh = BlockSkinMeshes::Mesh(c.shape);
    ASSERT_TRUE(mesh) << c.shape;
    // Rounding to hundredths, for example 0.7071 to 71, keeps tiny float differences from counting
    // as separate directions.
    std::set<std::tuple<int, int, int>> normals;
    for (const auto& v : mesh->vertices())
      normals.insert({static_cast<int>(std::lround(v.normal.x * 100.f)),
                      static_cast<int>(std::lround(v.normal.y * 100.f)),
                      static_cast<int>(std::lround(v.normal.z * 100.f))});
    EXPECT_GE(normals.size(), c.minNormals) << c.shape;
  }
}

TEST(BlockSkinMeshesTest, IconsShowTheSilhouetteInTheirColour) {
  const math::Color red(1.f, 0.f, 0.f, 1.f);
  for (const auto& shape : BlockSkinMeshes::Shapes()) {
    // The last argument is the edge length in pixels, which the buffer size below confirms.
    auto icon = BlockSkinMeshes::Icon(shape, red, "Icon." + shape, 32);
    ASSERT_TRUE(icon && icon->sourceTexture) << shape;
    const ui::Texture& texture = *icon->sourceTexture;
    // 32 * 32 pixels with four channels are 4096 values. The buffer has its full size even before
    // anything is drawn.
    ASSERT_EQ(texture.rgba().size(), 32u * 32u * 4u);
    // Drawn when first read, as a renderer reads it: nothing before.
    EXPECT_EQ(texture.at(16, 16).a, 0.f) << shape;
    // Fills the pixels. Without this call the centre would still be transparent, as just checked.
    texture.ensurePixels();
    const math::Color centre = texture.at(16, 16), corner = texture.at(0, 0);
    EXPECT_GT(centre.a, 0.99f) << shape;
    // Shading may darken the red, but not below half, and green has to stay at exactly 0 so that
    // no other colour mixes in.
    EXPECT_GT(centre.r, 0.5f) << shape;
    EXPECT_EQ(centre.g, 0.f) << shape;
    EXPECT_EQ(corner.a, 0.f) << shape << ": the icon keeps a margin";
  }
  // As with the meshes, an unknown shape gives null.
  EXPECT_FALSE(BlockSkinMeshes::Icon("Blob", red, "x"));
}

}  // namespace
}  // namespace skins_test
