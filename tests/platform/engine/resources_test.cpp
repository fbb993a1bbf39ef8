/*
 * Exercises the store that turns a name and a type into a shared asset. A load checks the name
 * first, then prefers what code has registered, then reads a file below the assets root and keeps
 * the result until unloadUnused finds that nobody else holds it. Failures give null and a log
 * entry: a warning when nothing is found, an error when a name or file is refused or broken.
 * Templates are the exception to sharing, since each instantiate builds a new tree of scene
 * objects.
 */
#include "engine_test_util.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <sys/stat.h>
#include <thread>

using engine::LogLevel;
using engine::Resources;
using engine::SceneObject;
using engine::TextAsset;
using enginetest::LogCapture;
using enginetest::ManualEngine;
using enginetest::TempDir;
using ::testing::ElementsAre;

namespace {

struct LevelConfig {
  std::string title;
  int moves = 0;
};
// at() throws on a missing key and get_to on a value of the wrong type, so a file of the wrong
// shape fails the load and does not yield a half-filled config. This overload is also what makes
// LevelConfig satisfy JsonLoadable.
void from_json(const nlohmann::json& j, LevelConfig& c) {
  j.at("title").get_to(c.title);
  j.at("moves").get_to(c.moves);
}

struct Marker : engine::Behaviour {
  int value = 0;
};
// Has no from_json, so no file can be turned into it, even when the name matches a valid JSON
// file.
struct NotJson {
  int x = 0;
};
static_assert(engine::JsonLoadable<LevelConfig>);
static_assert(!engine::JsonLoadable<NotJson>);

class ResourcesTest : public ::testing::Test {
 protected:
  TempDir dir;
  ManualEngine m;
  // Must be declared after m, since members are initialised in order and this reference is bound
  // to the engine inside it.
  Resources& res = m.engine.resources();
  LogCapture logs;

  void SetUp() override {
    dir.write("assets/App Config.json", R"({"title": "Hello", "moves": 12})");
    dir.write("assets/Levels/First.json", R"({"title": "One", "moves": 3})");
    dir.write("assets/base.txt", "Menu.Play=Play\n");
    dir.write("assets/Broken.json", "{ not json");
    dir.write("assets/Wrong Shape.json", R"({"title": 5})");
    // The two secret files lie next to the assets folder and are well formed, so a load that
    // escaped the folder would succeed visibly and not fail for some other reason.
    dir.write("secret.json", R"({"title": "outside", "moves": 1})");
    dir.write("secret.txt", "outside");
    res.setAssetsRoot(dir.path() / "assets");
  }
};

TEST_F(ResourcesTest, LoadsJsonTextAndTypedAssetsAndCachesThem) {
  auto json = res.load<nlohmann::json>("App Config");
  ASSERT_TRUE(json);
  EXPECT_EQ((*json)["moves"], 12);

  auto typed = res.load<LevelConfig>("Levels/First");
  ASSERT_TRUE(typed);
  EXPECT_EQ(typed->title, "One");
  EXPECT_EQ(typed->moves, 3);
  // Comparing shared pointers compares addresses, so an equal copy read from the file again would
  // not pass.
  EXPECT_EQ(res.load<LevelConfig>("Levels/First"), typed) << "a second load is the cached object";

  auto text = res.load<TextAsset>("base");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text, "Menu.Play=Play\n");
  EXPECT_EQ(text->name, "base");
  EXPECT_EQ(logs.count(LogLevel::Warning) + logs.count(LogLevel::Error), 0u);
}

TEST_F(ResourcesTest, CodeRegisteredAssetsComeFirstAndStay) {
  res.registerText("base", "Menu.Play=Spielen\n");
  auto config = std::make_shared<LevelConfig>(LevelConfig{"code", 1});
  res.registerAsset<LevelConfig>("App Config", config);
  EXPECT_EQ(res.load<TextAsset>("base")->text, "Menu.Play=Spielen\n");
  EXPECT_EQ(res.load<LevelConfig>("App Config"), config);
  // From here only the store holds the config. An asset read from a file would now be unloaded,
  // but a registered one stays, as it could not be read back.
  config.reset();
  EXPECT_EQ(res.unloadUnused(), 0u);
  EXPECT_EQ(res.load<LevelConfig>("App Config")->title, "code");
  EXPECT_TRUE(res.unregisterAsset<LevelConfig>("App Config"));
  EXPECT_EQ(res.load<LevelConfig>("App Config")->title, "Hello") << "the file again";
}

TEST_F(ResourcesTest, ReferenceCountsAndUnloadUnused) {
  auto held = res.load<nlohmann::json>("App Config");
  // The result is dropped at once, so the asset is loaded but unheld. The counts below leave out
  // the store's own reference: 0 means loaded and unheld, -1 means not loaded.
  res.load<TextAsset>("base");
  EXPECT_EQ(res.referenceCount<nlohmann::json>("App Config"), 1);
  EXPECT_EQ(res.referenceCount<TextAsset>("base"), 0);
  EXPECT_EQ(res.referenceCount<TextAsset>("never loaded"), -1);
  {
    auto again = res.load<nlohmann::json>("App Config");
    EXPECT_EQ(res.referenceCount<nlohmann::json>("App Config"), 2);
  }
  // Only base goes, with its count of 0; App Config is back at 1 since the inner scope ended, and
  // held keeps it.
  EXPECT_EQ(res.unloadUnused(), 1u);
  EXPECT_FALSE(res.isLoaded<TextAsset>("base"));
  EXPECT_TRUE(res.isLoaded<nlohmann::json>("App Config"));
  held.reset();
  EXPECT_EQ(res.unloadUnused(), 1u);
  EXPECT_EQ(res.loadedCount(), 0u);
}

TEST_F(ResourcesTest, UnknownNamesWarnAndGiveNull) {
  EXPECT_EQ(res.load<nlohmann::json>("Missing Config"), nullptr);
  EXPECT_EQ(res.load<TextAsset>("klingon"), nullptr);
  EXPECT_EQ(res.load<LevelConfig>("base"), nullptr) << "a text is no JSON asset";
  EXPECT_EQ(res.load<engine::Template>("App Config"), nullptr) << "a file is no template";
  EXPECT_EQ(res.load<NotJson>("App Config"), nullptr) << "only code can register such a type";
  EXPECT_EQ(res.instantiate("No Such Popup", m.engine.scene()), nullptr);
  // Five loads and one instantiate make six. The count is exact, so a lookup that warned twice
  // would fail here.
  EXPECT_EQ(logs.count(LogLevel::Warning, {"Resource not found"}), 6u);
  EXPECT_EQ(logs.count(LogLevel::Warning, {"Missing Config"}), 1u);
  // A failed instantiate must not leave an empty object behind in the scene.
  EXPECT_EQ(m.engine.scene().objectCount(), 0u);
}

TEST_F(ResourcesTest, BrokenFilesAreLoggedErrorsAndNull) {
  // The brackets balance, so this is well-formed JSON whose only fault is its depth: 100,000
  // arrays against a limit of 64.
  dir.write("assets/Deep.json",
            "{\"xpromoEntries\": [{\"VideoClip\": " + std::string(100'000, '[') + std::string(100'000, ']') + "}]}");
  // 1e400 is beyond the largest double, about 1.8e308, so the text fails while being parsed,
  // before from_json sees it.
  dir.write("assets/Huge Number.json", R"({"title": "One", "moves": 1e400})");
  EXPECT_EQ(res.load<nlohmann::json>("Broken"), nullptr);
  EXPECT_EQ(res.load<LevelConfig>("Wrong Shape"), nullptr);
  EXPECT_EQ(res.load<nlohmann::json>("Deep"), nullptr);
  EXPECT_EQ(res.load<LevelConfig>("Huge Number"), nullptr);
  EXPECT_EQ(logs.count(LogLevel::Error, {"Deep", "not valid JSON", "nests deeper than 64 levels"}), 1u);
  EXPECT_EQ(logs.count(LogLevel::Error, {"Huge Number", "not valid JSON", "number overflow"}), 1u);
  EXPECT_EQ(logs.count(LogLevel::Error, {"Broken", "not valid JSON"}), 1u);
  // This file parses, and fails only when title turns out to be a number, so the message names the
  // target type.
  EXPECT_EQ(logs.count(LogLevel::Error, {"Wrong Shape", "LevelConfig"}), 1u);
  EXPECT_FALSE(res.isLoaded<LevelConfig>("Wrong Shape"));
}

TEST_F(ResourcesTest, PathLikeNamesAreRefused) {
  // Spellings such as "./base" and "Levels//First" are refused although a file system would
  // resolve them to real assets. The name with the zero byte needs its length of 9 (4 + 1 + 4), or
  // the string would be cut to the valid name "base".
  const std::string refused[] = {
      "../secret",
      "Levels/../../secret",
      "./base",
      "Levels//First",
      "Levels/",
      dir.path().string() + "/secret",
      "/etc/passwd",
      "Levels\\First",
      "C:secret",
      std::string("base\0.txt", 9),
      "bad\nname",
      "",
      std::string(300, 'a'),
  };
  for (const auto& name : refused) {
    EXPECT_FALSE(engine::isValidResourceName(name)) << name;
    EXPECT_EQ(res.load<TextAsset>(name), nullptr) << name;
    EXPECT_EQ(res.load<LevelConfig>(name), nullptr) << name;
    EXPECT_FALSE(res.registerText(name, "x")) << name;
  }
  // Each name is tried three times, by two loads and one registration, and each try logs one
  // error: 13 names give 39.
  EXPECT_EQ(logs.count(LogLevel::Error, {"Refused resource name"}), 3 * std::size(refused));
  EXPECT_EQ(logs.count(LogLevel::Warning), 0u) << "refused names are not looked up";
  for (const char* ok : {"App Config", "Levels/First", "base", "Twinspot Config", "a.b"})
    EXPECT_TRUE(engine::isValidResourceName(ok)) << ok;
}

TEST_F(ResourcesTest, LinkOutOfTheAssetsFolderIsRefused) {
  // The name "leak" is valid in itself, so only a check of where the link leads can stop this
  // load.
  std::filesystem::create_symlink(dir.path() / "secret.txt", dir.path() / "assets" / "leak.txt");
  EXPECT_EQ(res.load<TextAsset>("leak"), nullptr);
  EXPECT_EQ(logs.count(LogLevel::Error, {"leak", "outside the assets folder"}), 1u);
}

TEST_F(ResourcesTest, LinksThatStayInsideAreFollowed) {
  // A relative target is resolved from the folder of the link, so this reaches
  // assets/Levels/First.json. The second link stands for a folder, so that a link in the middle of
  // a path is covered too.
  std::filesystem::create_symlink("Levels/First.json", dir.path() / "assets" / "Alias.json");
  std::filesystem::create_symlink("Levels", dir.path() / "assets" / "Stages");
  ASSERT_TRUE(res.load<LevelConfig>("Alias"));
  EXPECT_EQ(res.load<LevelConfig>("Alias")->title, "One");
  ASSERT_TRUE(res.load<LevelConfig>("Stages/First"));
  EXPECT_EQ(logs.count(LogLevel::Error), 0u);
}

// A link swapped between an inside and an outside target while loads run: whatever a load
// opens is what it checks, so no load ever gives the outside file.
TEST_F(ResourcesTest, ALinkSwappedDuringLoadsNeverLeadsOutside) {
  namespace fs = std::filesystem;
  const fs::path assets = dir.path() / "assets";
  const fs::path link = assets / "swap.txt";
  const fs::path staged = assets / "swap.staged";
  dir.write("assets/inside.txt", "inside");
  fs::create_symlink(assets / "inside.txt", link);
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    for (std::size_t n = 0; !stop.load(); ++n) {
      // The error_code overloads keep these calls from throwing; an exception leaving the thread
      // function would end the whole program.
      std::error_code ec;
      // A symlink cannot be created over an existing name, so a leftover from a failed rename has
      // to go first.
      fs::remove(staged, ec);
      // Even rounds point outside and odd ones inside, so the very first swap already leads to the
      // secret file.
      fs::create_symlink(n % 2 ? assets / "inside.txt" : dir.path() / "secret.txt", staged, ec);
      fs::rename(staged, link, ec);  // atomic: the name always holds one of the two links
    }
  });
  std::size_t inside = 0, outside = 0;
  for (int n = 0; n < 4000; ++n) {
    auto text = res.load<TextAsset>("swap");
    // A null result counts on neither side, because refusing the load is a correct outcome while
    // the link points outside.
    if (text) (text->text == "outside" ? outside : inside) += 1;
    // Both steps are needed to make the next round open the file again. While text is held the
    // asset is not unused, and without the unload one good load would answer all the later ones
    // from the cache.
    text.reset();
    res.unloadUnused();
  }
  stop.store(true);
  // The thread uses locals by reference, and destroying a std::thread that is still joinable ends
  // the program, so the join must come before the end of the test.
  swapper.join();
  EXPECT_EQ(outside, 0u);
  EXPECT_GT(inside, 0u) << "the swap let no load through at all";
}

TEST_F(ResourcesTest, FilesPastTheSizeCapAreRefused) {
  // The cap is inclusive: 32 bytes load and 33 are refused.
  res.setMaxFileBytes(32);
  dir.write("assets/big.txt", std::string(33, 'x'));
  dir.write("assets/fits.txt", std::string(32, 'x'));
  EXPECT_EQ(res.load<TextAsset>("big"), nullptr);
  EXPECT_EQ(logs.count(LogLevel::Error, {"big", "larger than 32 bytes"}), 1u);
  ASSERT_TRUE(res.load<TextAsset>("fits"));
  EXPECT_EQ(res.load<TextAsset>("fits")->text.size(), 32u);
  EXPECT_EQ(Resources().maxFileBytes(), Resources::kDefaultMaxFileBytes);
}

TEST_F(ResourcesTest, AFifoInTheAssetsFolderDoesNotBlockALoad) {
  // Opening a FIFO for reading normally waits for a writer. None ever comes here, so a blocking
  // open would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((dir.path() / "assets" / "pipe.txt").c_str(), 0600), 0);
  EXPECT_EQ(res.load<TextAsset>("pipe"), nullptr);
}

TEST_F(ResourcesTest, TemplatesBuildFreshTreesUnderAParent) {
  int builds = 0;
  // The builder runs once per instantiate on a root that already exists, and fills it in. It holds
  // builds by reference, so the template must not be used after this test ends.
  res.registerTemplate("Popup", [&](SceneObject& root) {
    ++builds;
    root.addComponent<Marker>().value = builds;
    SceneObject& title = root.scene().create("Title", &root);
    title.setLocalPosition({0.f, 50.f, 0.f});
  });
  engine::Scene& scene = m.engine.scene();
  SceneObject& canvas = scene.create("Canvas");
  scene.create("Existing", &canvas);

  SceneObject* a = res.instantiate("Popup", canvas);
  SceneObject* b = res.instantiate("Popup", canvas);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->name(), "Popup");
  EXPECT_EQ(a->parent(), &canvas);
  // Existing has index 0 and the first popup 1, so new trees go after the children already there.
  EXPECT_EQ(b->siblingIndex(), 2);
  EXPECT_EQ(a->getComponent<Marker>()->value, 1);
  EXPECT_EQ(b->getComponent<Marker>()->value, 2);
  ASSERT_NE(b->findChild("Title"), nullptr);
  EXPECT_EQ(b->findChild("Title")->localPosition().y, 50.f);

  SceneObject* root = res.instantiate("Popup", scene);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->parent(), nullptr);
  EXPECT_EQ(res.load<engine::Template>("Popup")->name(), "Popup");
}

TEST_F(ResourcesTest, TheTemplatesCanBeListedByName) {
  res.registerTemplate("Panel", [](SceneObject&) {});
  res.registerTemplate("Button", [](SceneObject&) {});
  res.registerText("Popup", "not a template");
  // The names come back sorted, not in order of registration, and the list is kept per type: the
  // text called Popup does not show among the templates.
  EXPECT_EQ(res.namesOf<engine::Template>(), (std::vector<std::string>{"Button", "Panel"}));
  EXPECT_EQ(res.namesOf<engine::TextAsset>(), (std::vector<std::string>{"Popup"}));
}

}  // namespace
