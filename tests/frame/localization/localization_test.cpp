// Localisation: the properties reader, substitution, the look-up chain, the key getters, the
// language names, the shipped text resources and the feature's two systems.
#include "frame/localization/localization.h"

#include "entity/app/generated/App.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/localization/language_util.h"
#include "frame/localization/locale_service.h"
#include "frame/localization/localization_feature.h"
#include "frame/localization/properties_table.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings_store.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// A row with an error set expects Parse to throw, and its expected list is then not read. Other
// rows are compared entry by entry, so the order of the list matters as well as its content.
struct ParseCase {
  const char* name;
  const char* text;
  std::vector<std::pair<std::string, std::string>> expected;  // key, raw value, in key order
  const char* error = nullptr;                                // expected parse error
};

class PropertiesReaderTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(PropertiesReaderTest, ReadsExactlyTheFormat) {
  const ParseCase& c = GetParam();
  if (c.error) {
    try {
      // FAIL returns from the test, so a text that parses when it should not is reported instead
      // of falling through to the end.
      PropertiesTable::Parse(c.text);
      FAIL() << "no error";
    } catch (const PropertiesParseError& e) {
      // The whole message is compared, including a trailing space or tab where the bad line was
      // blank.
      EXPECT_EQ(std::string(e.what()), c.error);
    }
    return;
  }
  const PropertiesTable table = PropertiesTable::Parse(c.text);
  // The sizes must agree before the loop, which indexes Keys() by the expected list.
  ASSERT_EQ(table.size(), c.expected.size());
  for (std::size_t i = 0; i < c.expected.size(); ++i) {
    EXPECT_EQ(table.Keys()[i], c.expected[i].first);
    // Ends the test on a missing key, since the next line dereferences the result.
    ASSERT_TRUE(table.Raw(c.expected[i].first));
    EXPECT_EQ(*table.Raw(c.expected[i].first), c.expected[i].second);
  }
}

// A backslash at a line's end joins the next line without its indent, skipping a comment between
// them; with no next line, the whole entry is dropped. Values are trimmed before escapes are
// decoded, so "end\n" keeps its newline. A repeated key takes the last value but keeps its first
// position. Empty lines are skipped, but a line of spaces or a tab is an error. Only spaces are
// stripped ahead of the comment check, so a tab before "#" makes the line an ordinary entry.
INSTANTIATE_TEST_SUITE_P(
    Edges, PropertiesReaderTest,
    ::testing::Values(ParseCase{"FirstEqualsSplits", "a = b = c", {{"a", "b = c"}}},
                      ParseCase{"Continuation", "key = first \\\n  second", {{"key", "first second"}}},
                      ParseCase{
                          "CommentInsideContinuation", "key = first \\\n# note\n  second", {{"key", "first second"}}},
                      ParseCase{"LastContinuationIsLost", "a = 1\nb = 2 \\", {{"a", "1"}}},
                      ParseCase{"Escapes", "v = Line\\nTwo\\tTab", {{"v", "Line\nTwo\tTab"}}},
                      ParseCase{"TrimBeforeUnescape", "v =   wide  \nw = end\\n", {{"v", "wide"}, {"w", "end\n"}}},
                      ParseCase{"QuotesStay", "q = \"quoted\"", {{"q", "\"quoted\""}}},
                      ParseCase{"LineEnds", "a=1\r\nb=2\rc=3\n\n", {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
                      ParseCase{"HashInsideALine", "  # comment\nk = a # b", {{"k", "a # b"}}},
                      ParseCase{"DuplicateKeepsFirstPlace", "a=1\nb=2\na=3", {{"a", "3"}, {"b", "2"}}},
                      ParseCase{"TabIndentedCommentIsALine", "\t# x = y", {{"# x", "y"}}},
                      ParseCase{"NoEquals", "a = 1\njust text", {}, "Invalid key: just text"},
                      ParseCase{"SpacesOnly", "a = 1\n   \nb = 2", {}, "Invalid key: "},
                      ParseCase{"TabOnly", "a = 1\n\t\n", {}, "Invalid key: \t"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Substitution is a single pass: "title" becomes "Welcome to Blocks", while "nested" receives the
// stored text of "title" with its placeholder still in it.
TEST(PropertiesTableTest, SubstitutesNamesFromTheSameTableOnEveryRead) {
  const PropertiesTable t = PropertiesTable::Parse(
      "app = Blocks\ntitle = Welcome to ${app}\nnested = ${title}!\nunknown = ${nobody} and ${}\n"
      "twice = ${app}${app}\nopen = ${app");
  EXPECT_EQ(t.Get("title"), "Welcome to Blocks");
  EXPECT_EQ(t.Get("nested"), "Welcome to ${app}!");  // the stored value, not substituted again
  // A name the table lacks, an empty name and, below, an unclosed brace are left as written and
  // raise no error.
  EXPECT_EQ(t.Get("unknown"), "${nobody} and ${}");
  EXPECT_EQ(t.Get("twice"), "BlocksBlocks");
  EXPECT_EQ(t.Get("open"), "${app");
}

TEST(LocalizationTest, LanguageThenBaseThenTheKey) {
  // The first text is the base and the second the language. Each placeholder is filled from the
  // table that supplied the text, never from the other one.
  const Localization l(
      "GameMenu.Level = Level ${level}\nLevelFail.Title = Out of space!\napp = Twinspot\n"
      "Gdpr.Title = Welcome to ${app}",
      "LevelFail.Title = Kein Platz mehr!\nGdpr.Title = Willkommen bei ${app}\nlevel = 3");
  EXPECT_EQ(l.LevelFailTitle(), "Kein Platz mehr!");
  EXPECT_EQ(l["GameMenu.Level"], "Level ${level}");      // the language table's "level" is not used
  EXPECT_EQ(l.GdprTitle("X"), "Willkommen bei ${app}");  // no base value in the language's placeholder
  // Neither table has this key, so the key itself comes back and a missing text shows up on
  // screen.
  EXPECT_EQ(l.LevelCompleteTitle(), "LevelComplete.Title");
  // Four is the number of base keys. The language's extra "level" is not counted, or the total
  // would be five.
  EXPECT_EQ(l.Keys().size(), 4u);
  // A malformed language text makes the constructor throw even though the base is valid; it does
  // not fall back to the base.
  EXPECT_THROW(Localization("ok = 1", "broken"), PropertiesParseError);
}

TEST(LocalizationTest, ArgumentGettersFillInTheirOrder) {
  // Only a base table is given. Its own entries fill placeholders first, then the getter's
  // arguments go in one after another, each into the result so far.
  const Localization l(
      "SkinSelector.SkinButton.LevelLock = ${current}/${total}\nGameMenu.Level = Level\n"
      "Cubelore.BoostShop.Description = ${amount} x ${booster}\nlevel = 9\nCurrency.Multiplier = x${multiplier}\n"
      "SkinProgress.ProgressLabel = ${level}: ${progress}%");
  EXPECT_EQ(l.SkinSelectorSkinButtonLevelLock("3", "10"), "3/10");
  // The first argument makes "${total}/${total}", and the second then fills both places. An
  // argument that looks like a later placeholder is therefore replaced too.
  EXPECT_EQ(l.SkinSelectorSkinButtonLevelLock("${total}", "10"), "10/10");
  EXPECT_EQ(l.GameMenuLevel("5"), "Level");
  EXPECT_EQ(l.CubeloreBoostShopDescription("${booster}", "Bomb"), "Bomb x Bomb");
  // Here "${amount}" arrives after that name has been handled, so it stays in the text.
  EXPECT_EQ(l.CubeloreBoostShopDescription("2", "${amount}"), "2 x ${amount}");
  EXPECT_EQ(l.CurrencyMultiplier("2"), "x2");
  EXPECT_EQ(l.SkinProgressProgressLabel("50"), "9: 50%");  // the table's own value came first
}

TEST(LocalizationTest, KeyListHas160KeysWithTheirConstants) {
  const auto& keys = Localization::AllKeys();
  EXPECT_EQ(keys.size(), 160u);
  // A set drops repeats, so equal counts show that no key is listed twice.
  EXPECT_EQ(std::set<std::string_view>(keys.begin(), keys.end()).size(), 160u);
  EXPECT_EQ(Localization::KeyGdprOptOutSaveButton, "Gdpr.OptOut.SaveButton");
  // The spelling of this key and the next is what the look-up uses. A respelling on one side only
  // would make the getter return the key instead of its text.
  EXPECT_EQ(Localization::KeyConsertAlertInfoButton, "ConsertAlert.Info.Button");
  EXPECT_EQ(Localization::KeyAllLevelsCompleteTile, "AllLevelsComplete.Tile");
  EXPECT_EQ(Localization::ArgumentKeys().size(), 13u);
}

TEST(LanguageUtilTest, TheFixedNamesAndTheImplementedOnes) {
  const auto all = LanguageUtil::GetAvailableLanguages();
  // Guards the fixed indexes below, the highest of which is 42.
  ASSERT_EQ(all.size(), 43u);
  EXPECT_EQ(all[10], "English");
  EXPECT_EQ(all[18], "Hungarian");
  EXPECT_EQ(all[42], "Unknown");
  EXPECT_EQ(all[0], "Afrikaans");
  // In the list expected below English stands last, out of alphabetical order. The shipped texts
  // test relies on this when it replaces the last name.
  engine::Engine engine;
  // The shipped resources are named as the device names its languages: a misspelt file
  // would never be read.
  EXPECT_EQ(LanguageUtil::GetImplementedLanguages(),
            (std::vector<std::string>{"Dutch", "French", "German", "Greek", "Italian", "Japanese", "Polish",
                                      "Portuguese", "Russian", "Spanish", "Turkish", "Ukrainian", "English"}));
}

TEST(LanguageUtilTest, ResourceNamesNeverBecomePaths) {
  // A refused name gives an empty string, not a repaired one. Separators, dots, spaces and line
  // ends are all refused, while the hyphen in "double-length" is accepted.
  for (const char* bad : {"../base", "a/b", "", "..", "Ger man", "German\n", "/etc/passwd", "C:x", "base.txt"})
    EXPECT_EQ(LanguageUtil::ResourceName(bad), "") << bad;
  EXPECT_EQ(LanguageUtil::ResourceName("double-length"), "Localization/double-length");
  EXPECT_EQ(LanguageUtil::ResourceName("German"), "Localization/German");
}

// Returns a set, so a translation may reorder or repeat placeholders but may not lose or invent
// one. The pattern needs at least one character between the braces, so "${}" does not count.
std::set<std::string> Placeholders(const std::string& text) {
  std::set<std::string> out;
  // Static, so the expression is compiled once and not for each text.
  static const std::regex placeholder(R"(\$\{[^}\n]+\})");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder); it != std::sregex_iterator(); ++it)
    out.insert(it->str());
  return out;
}

TEST(ShippedTextsTest, EveryResourceParsesHasEveryKeyAndKeepsThePlaceholders) {
  engine::Engine engine;
  auto load = [&](const std::string& name) {
    auto text = engine.resources().load<engine::TextAsset>(LanguageUtil::ResourceName(name));
    EXPECT_TRUE(text) << name;
    // A missing resource yields an empty table, so the test goes on to name what is lacking
    // instead of dereferencing null.
    return text ? PropertiesTable::Parse(text->text) : PropertiesTable{};
  };
  const PropertiesTable base = load("base");
  for (std::string_view key : Localization::AllKeys()) EXPECT_TRUE(base.Has(key)) << key;
  // The base holds two entries beyond the 160 listed keys, so a new text changes this count as
  // well as the key list.
  EXPECT_EQ(base.size(), 162u);
  std::vector<std::string> names = LanguageUtil::GetImplementedLanguages();
  names.back() = "double-length";  // in place of the closing "English", which is "base"
  names.emplace_back("keys");
  ASSERT_GE(names.size(), 13u);
  for (const std::string& name : names) {
    const PropertiesTable language = load(name);
    // The bound after the loop uses whole numbers: 162 * 3 / 4 is 121, so at least 122 texts must
    // differ from the base.
    std::size_t translated = 0;  // texts that differ from the English
    for (const std::string& key : base.Keys()) {
      ASSERT_TRUE(language.Has(key)) << name << " lacks " << key;
      // Raw values are compared, because Get would fill in placeholders and hide differences
      // between the stored texts.
      translated += *language.Raw(key) != *base.Raw(key) ? 1 : 0;
      if (name == "keys") {
        EXPECT_EQ(*language.Raw(key), key);  // a key has no placeholders of its own
        continue;
      }
      EXPECT_EQ(Placeholders(*language.Raw(key)), Placeholders(*base.Raw(key))) << name << ": " << key;
      if (name == "double-length") {
        // Each text is the base twice with a space between. Its placeholders still match above,
        // since the set ignores repeats.
        EXPECT_EQ(*language.Raw(key), *base.Raw(key) + " " + *base.Raw(key));
      }
    }
    // A language is translated, not the English copied (names and addresses stay alike).
    EXPECT_GT(translated, base.size() * 3 / 4) << name;
  }
  EXPECT_NE(*load("German").Raw("LevelComplete.Title"), *base.Raw("LevelComplete.Title"));
}

class LocalizationFeatureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LocalizationSystem::OverrideRegionLookupUrl("http://127.0.0.1:1");  // nothing listens: the lookup fails
  }
  void TearDown() override {
    // The override and the service instance are static, so both would carry over into later tests
    // if they were left set.
    LocalizationSystem::OverrideRegionLookupUrl(std::nullopt);
    LocaleService::Instance.reset();
  }
  engine::MemorySettingsStore store_;
};

// The store is shared by the four cases, and each ends with "Spanish" in it. The next case still
// starts from its device language, so a start overwrites the stored name and does not read it.
TEST_F(LocalizationFeatureTest, StartsFromTheDeviceLanguageAndFallsBackToTheBaseTexts) {
  struct Case {
    const char* device;
    const char* title;
  };
  // Only German has texts of its own here. Korean is not among the implemented languages, and
  // "../French" is refused as a resource name, so both end at the base texts.
  for (const Case& c : {Case{"German", "Level geschafft!"}, Case{"Unknown", "Level complete!"},
                        Case{"Korean", "Level complete!"}, Case{"../French", "Level complete!"}}) {
    engine::Engine engine;
    engine.device().info().systemLanguage = c.device;
    engine.device().info().country = "FR";
    Contexts contexts;
    LocalizationFeature feature(contexts, &store_);
    feature.Initialize();
    ASSERT_TRUE(LocaleService::Instance);
    EXPECT_EQ(LocaleService::Instance->CountryCode(), "FR");  // no lookup answer: the device's country
    feature.Execute();
    ASSERT_TRUE(contexts.app().hasLocalization()) << c.device;
    EXPECT_EQ(contexts.app().localization().value->LevelCompleteTitle(), c.title) << c.device;
    // The device's name is stored as given, even when no texts exist for it.
    EXPECT_EQ(store_.getString(LanguageUserDataSystem::Key), c.device);

    // A later change of language takes effect at the next Execute, which replaces the texts and
    // the stored name together.
    contexts.app().ReplaceLanguage("Spanish");
    feature.Execute();
    EXPECT_EQ(contexts.app().localization().value->LevelCompleteTitle(), "¡Nivel completado!");
    EXPECT_EQ(store_.getString(LanguageUserDataSystem::Key), "Spanish");
  }
}

}  // namespace
