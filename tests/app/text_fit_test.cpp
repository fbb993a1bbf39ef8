// Every text of every template the app can build fits its box, in every shipped language and
// in "double-length" (each English text twice): the app's wiring with its real fonts builds
// each registered template under the app's canvas, and the laid-out glyphs of each label (and
// each text of the 3D scene) must lie inside the label's rectangle, and no other graphic of a
// button may be drawn over its text (the advert badge beside a caption).
#include "app/fonts.h"
#include "app/screens/main_menu_view.h"
#include "entity/app/generated/App.h"
#include "frame/core/time_service.h"
#include "frame/localization/language_util.h"
#include "frame/localization/localization.h"
#include "frame/ui/ui_animations.h"
#include "frame/ui/ui_labels.h"
#include "game/levels/level_end_popups.h"
#include "meta/skins/skin_views.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/font.h"
#include "platform/ui/graphic.h"
#include "platform/ui/label.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/world_text.h"
#include "support/app_run_fixture.h"
#include "support/scoped_log_listener.h"

#include <fmt/format.h>
#include <glm/vec4.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr float kSlack = 0.5f;  // canvas units a glyph may stand out (rounding)
// The same for texts in the 3D scene, in world units (a board block is about one unit wide).
constexpr float kWorldSlack = 0.01f;

// The object's path below the template's root ("Panel/ContinueButton/Label").
// Whether `object` lies under a glint (up to `top`): the glint's stripe crosses the button's
// caption by design.
bool UnderGlint(const engine::SceneObject& object, const engine::SceneObject& top) {
  for (const engine::SceneObject* o = &object; o != nullptr && o != &top; o = o->parent())
    if (o->getComponent<UiGlint>() != nullptr) return true;
  return false;
}

std::string PathOf(const engine::SceneObject& object, const engine::SceneObject& root) {
  std::string path;
  for (const engine::SceneObject* o = &object; o != nullptr && o != &root; o = o->parent())
    path = path.empty() ? o->name() : o->name() + "/" + path;
  return path.empty() ? root.name() : path;
}

// The bounds of the drawn glyphs (whitespace left out), in the layout's space; none for a
// text without any.
std::optional<math::Rect> InkOf(const ui::TextLayout& layout) {
  std::optional<math::Rect> ink;
  for (const ui::Glyph& g : layout.glyphs) {
    if (g.whitespace || g.character == U'\n') continue;
    if (!ink) {
      ink = g.box;
      continue;
    }
    const float x0 = std::min(ink->xMin(), g.box.xMin()), y0 = std::min(ink->yMin(), g.box.yMin());
    const float x1 = std::max(ink->xMax(), g.box.xMax()), y1 = std::max(ink->yMax(), g.box.yMax());
    ink = math::Rect{x0, y0, x1 - x0, y1 - y0};
  }
  return ink;
}

bool Inside(const math::Rect& ink, const math::Rect& box, float slack = kSlack) {
  return ink.xMin() >= box.xMin() - slack && ink.xMax() <= box.xMax() + slack && ink.yMin() >= box.yMin() - slack &&
         ink.yMax() <= box.yMax() + slack;
}

bool Overlap(const math::Rect& a, const math::Rect& b) {
  return a.xMin() < b.xMax() - kSlack && b.xMin() < a.xMax() - kSlack && a.yMin() < b.yMax() - kSlack &&
         b.yMin() < a.yMax() - kSlack;
}

std::string Describe(const math::Rect& r) {
  return fmt::format("({:.0f}, {:.0f}) {:.0f} x {:.0f}", r.xMin(), r.yMin(), r.width, r.height);
}

// A local rectangle of `rect`'s object in screen space (the bounding box of its corners).
math::Rect ToScreen(const ui::RectTransform& rect, const math::Rect& local) {
  const glm::mat4 m = rect.localToScreen();
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (const math::Vec2 corner : {math::Vec2{local.xMin(), local.yMin()}, math::Vec2{local.xMax(), local.yMin()},
                                  math::Vec2{local.xMin(), local.yMax()}, math::Vec2{local.xMax(), local.yMax()}}) {
    const glm::vec4 p = m * glm::vec4(corner.x, corner.y, 0.f, 1.f);
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

// Every object of the tree in drawing order (depth first, siblings in order), inactive ones
// included: a template shows its hidden parts later (the bottom bar, the bonus offer).
void Walk(engine::SceneObject& object, std::vector<engine::SceneObject*>& out) {
  out.push_back(&object);
  for (engine::SceneObject* child : object.children()) Walk(*child, out);
}

bool IsAncestor(const engine::SceneObject& ancestor, const engine::SceneObject& object) {
  for (const engine::SceneObject* o = &object; o != nullptr; o = o->parent())
    if (o == &ancestor) return true;
  return false;
}

// Some templates hold a text key in a label, which their view replaces with the key's text
// when it shows: the label is checked with that text.
void ShowKeysAsTheirTexts(engine::SceneObject& root, const Localization& texts) {
  for (ui::Label* label : root.getComponentsInChildren<ui::Label>(true)) {
    const std::string text = texts.Item(label->text());
    if (!label->text().empty() && text != label->text()) label->setText(text);
  }
}

// A timed skin's countdown a day before it opens ("23h 59m"), with the time service's unit
// suffixes of the current language.
std::string DayLongCountdown() {
  const DateTime now{};
  return TimeService::Instance->GetReadableTimeSpan(now, now + std::chrono::hours(24) - std::chrono::seconds(1));
}

// Texts views write into plain labels of a template when it shows, each with its widest
// argument, written as the views write them: in the font the theme lists for the language (a
// plain label takes it when it is built; the bonus slot's view sets its caption's).
void ShowViewTexts(engine::SceneObject& root, const std::string& templateName, const Localization& texts) {
  struct ViewText {
    const char* templateName;
    const char* path;
    std::string text;
  };
  for (const ViewText& v : {ViewText{"Twinspot GameUi", "CurrentLevel", texts.GameMenuLevel("10000")},
                            ViewText{"TileView", "Caption", texts.TwinspotBonusSlotCaption()},
                            ViewText{"SkinSelectionTime", "RemainingTime/Text", DayLongCountdown()}}) {
    if (templateName != v.templateName) continue;
    engine::SceneObject* object = root.findChild(v.path);
    ASSERT_NE(object, nullptr) << templateName << " has " << v.path;
    if (auto* label = object->getComponent<ui::Label>()) label->setText(v.text);
    if (auto* world = object->getComponent<ui::WorldText>()) {
      if (ThemeFont font = WorldLanguageFont()) world->setFont(font);
      world->setText(v.text);
    }
  }
}

// A centred text that wraps into lines of its own choosing reads well only with lines of
// similar width: a line under a third as wide as the widest (a word left alone below the rest)
// is a fault, named with the line. Texts broken by hand ("...our\nprivacy policy") are left out.
std::string LoneLine(const ui::Label& label) {
  const ui::TextLayout& layout = label.layout();
  if (label.alignment().horizontal != ui::HorizontalAlignment::Center || layout.lines.size() < 2 ||
      label.text().find('\n') != std::string::npos)
    return {};
  float widest = 0.f;
  for (const ui::TextLine& line : layout.lines) widest = std::max(widest, line.width);
  for (const ui::TextLine& line : layout.lines) {
    if (line.width * 3.f >= widest) continue;
    std::u32string text;
    for (size_t g = line.firstGlyph; g < line.firstGlyph + line.glyphCount; ++g) text += layout.glyphs[g].character;
    return fmt::format("leaves \"{}\" alone on a line ({:.0f} of {:.0f} wide)", ui::encodeUtf8(text), line.width,
                       widest);
  }
  return {};
}

// The faults of one built template: texts that leave their boxes, and graphics of a button
// drawn over its caption.
// With `picturesBeneath`, also pictures drawn before a caption in its button that lie under a
// part of its text (a template that shows one of several parts at a time leaves it off).
void CheckTree(engine::SceneObject& root, const std::string& templateName, const std::string& language,
               std::vector<std::string>& faults, bool picturesBeneath = false) {
  std::vector<engine::SceneObject*> objects;
  Walk(root, objects);
  for (size_t i = 0; i < objects.size(); ++i) {
    engine::SceneObject& object = *objects[i];
    const auto fault = [&](const std::string& text, const std::string& what) {
      faults.push_back(fmt::format("{}: template \"{}\", label {} (\"{}\") {}", language, templateName,
                                   PathOf(object, root), text, what));
    };
    if (auto* world = object.getComponent<ui::WorldText>()) {
      if (const auto ink = InkOf(world->layout()); ink && !Inside(*ink, world->rect(), kWorldSlack))
        fault(world->text(), fmt::format("leaves its box: text {} in box {} at size {:.1f}", Describe(*ink),
                                         Describe(world->rect()), world->layout().fontSize));
    }
    auto* label = object.getComponent<ui::Label>();
    const ui::RectTransform* rect = ui::rectOf(object);
    if (label == nullptr || rect == nullptr) continue;
    const ui::TextLayout& layout = label->layout();
    const auto ink = InkOf(layout);
    if (!ink) continue;
    if (!Inside(*ink, rect->rect())) {
      fault(label->text(), fmt::format("leaves its box: text {} in box {} at size {:.1f}", Describe(*ink),
                                       Describe(rect->rect()), layout.fontSize));
    }
    if (const std::string lone = LoneLine(*label); !lone.empty()) fault(label->text(), lone);
    // Another graphic of the same button drawn after the caption must stay off its text.
    const engine::SceneObject* button = &object;
    while (button != nullptr && button->getComponent<ui::Button>() == nullptr) button = button->parent();
    if (button == nullptr || !IsAncestor(root, *button)) continue;
    const math::Rect inkOnScreen = ToScreen(*rect, *ink);
    // One drawn before it (a coin beside an amount) may lie under the whole text as its
    // background, but not under a part of it.
    const size_t buttonAt = static_cast<size_t>(std::find(objects.begin(), objects.end(), button) - objects.begin());
    for (size_t j = buttonAt + 1; picturesBeneath && j < i; ++j) {
      engine::SceneObject& other = *objects[j];
      const auto* graphic = other.getComponent<ui::Image>();
      const ui::RectTransform* otherRect = ui::rectOf(other);
      // Everything counts as shown: the parts that come in later (the coins' offer) too.
      if (graphic == nullptr || otherRect == nullptr || graphic->color().a <= 0.f || IsAncestor(other, object) ||
          UnderGlint(other, *button))
        continue;
      const math::Rect drawn = ToScreen(*otherRect, otherRect->rect());
      if (Overlap(drawn, inkOnScreen) && !Inside(inkOnScreen, drawn))
        fault(label->text(), fmt::format("is partly over {} {} (its text {})", PathOf(other, root), Describe(drawn),
                                         Describe(inkOnScreen)));
    }
    for (size_t j = i + 1; j < objects.size(); ++j) {
      engine::SceneObject& other = *objects[j];
      if (!IsAncestor(*button, other)) break;  // past the button's subtree
      const auto* graphic = other.getComponent<ui::Graphic>();
      const ui::RectTransform* otherRect = ui::rectOf(other);
      if (graphic == nullptr || otherRect == nullptr || graphic->color().a <= 0.f || IsAncestor(other, object))
        continue;
      // Not drawn (an unlock flourish waiting for its moment), or a glint's shine that sweeps
      // over the whole button on purpose.
      if (!other.activeInHierarchy() || UnderGlint(other, *button)) continue;
      const math::Rect drawn = ToScreen(*otherRect, otherRect->rect());
      if (Overlap(drawn, inkOnScreen))
        fault(label->text(), fmt::format("is covered by {} {} (its text {})", PathOf(other, root), Describe(drawn),
                                         Describe(inkOnScreen)));
    }
  }
}

// The languages every text is laid out in: each shipped one (the resources the app finds, then
// English) and "double-length", every English text twice.
std::vector<std::string> LanguagesToCheck() {
  std::vector<std::string> languages = LanguageUtil::GetImplementedLanguages();
  languages.emplace_back("double-length");
  return languages;
}

// The code points of a laid-out text that are drawn (no blanks, no line ends).
std::vector<char32_t> DrawnCharacters(const ui::TextLayout& layout) {
  std::vector<char32_t> out;
  for (const ui::Glyph& g : layout.glyphs)
    if (!g.whitespace && g.character != U'\n') out.push_back(g.character);
  return out;
}

// A text's letters against the font it is drawn with: a character no face of the font has
// shows as a box; letters from two faces (a script the main face lacks drawn by its fallback
// beside the main face's digits and stops) mix two fonts in one word.
void CheckLetters(const std::string& text, const ui::TextLayout& layout, const ui::Font& font, const std::string& where,
                  std::vector<std::string>& faults) {
  std::vector<int> faces;
  for (const char32_t c : DrawnCharacters(layout)) {
    if (!font.metrics->covers(c))
      faults.push_back(fmt::format("{} (\"{}\"): U+{:04X} shows as a box in \"{}\"", where, text,
                                   static_cast<unsigned>(c), font.name));
    const int face = font.metrics->faceIndex(c);
    if (std::find(faces.begin(), faces.end(), face) == faces.end()) faces.push_back(face);
  }
  if (faces.size() > 1)
    faults.push_back(fmt::format("{} (\"{}\"): drawn from {} faces of \"{}\"", where, text, faces.size(), font.name));
}

// Offline, seeded, starting in English; each test steps through the languages itself.
class TextFitTest : public test_support::AppRunFixture {
 protected:
  TextFitTest() {
    options.offline = true;
    options.seed = 7;
    options.language = "English";
  }
};

// The app's fonts read their files when text first needs them: the main menu drawn in English
// does not read the themes' "DejaVuSans" font, in Russian it does; neither reads the default
// font's fallback (the rate button's star is a picture, not a character Quicksand lacks).
TEST_F(TextFitTest, FontFilesAreReadWhenTheirTextFirstShows) {
  ASSERT_FALSE(dir.empty());
  options.screen.width = 90;
  options.screen.height = 160;
  struct Case {
    const char* language;
    bool sansRead;
  };
  for (const Case c : {Case{"English", false}, Case{"Russian", true}}) {
    SCOPED_TRACE(c.language);
    options.language = c.language;
    options.screen.screenshot = dir / (std::string(c.language) + ".png");
    std::shared_ptr<const ui::TrueTypeMetrics> main, sans;
    {
      AppRun run(options);
      Frames(run, 30);  // the main menu shows from frame 10
      main = std::dynamic_pointer_cast<const ui::TrueTypeMetrics>(ui::Font::named("Default")->metrics);
      sans = std::dynamic_pointer_cast<const ui::TrueTypeMetrics>(ui::Font::named("DejaVuSans")->metrics);
      ASSERT_TRUE(main && sans) << "the app's fonts are registered";
    }  // the picture is drawn as the run finishes
    ASSERT_TRUE(std::filesystem::exists(*options.screen.screenshot));
    ASSERT_EQ(main->faces().size(), 3u);
    EXPECT_TRUE(main->faceRead(0));
    EXPECT_FALSE(main->faceRead(1)) << "the rate button's star is a picture";
    EXPECT_EQ(sans->facesRead() > 0, c.sansRead);
    EXPECT_FALSE(main->faceIndex(U'\u2605') == 0) << "a character Quicksand lacks comes from the fallback";
  }
}

// The app's fonts with the fallbacks' folders missing: nothing is logged while no text needs
// them; the first character Quicksand lacks logs each fallback's file once and is measured
// with Quicksand, and "DejaVuSans" logs its file once and measures as a fixed-advance font.
TEST(AppFonts, AMissingFallbackFolderIsLoggedWhenItsTextFirstShows) {
  const std::string missing = "/nonexistent/twinspot-dejavu";
  const std::string missingIpa = "/nonexistent/twinspot-ipa";
  std::vector<std::string> errors;
  test_support::ScopedLogListener listener([&](engine::LogLevel level, std::string_view line) {
    if (level == engine::LogLevel::Error) errors.emplace_back(line);
  });
  const auto fonts = app_fonts::Load({.dejavu = missing, .ipa = missingIpa});
  ASSERT_EQ(fonts.size(), 3u);
  EXPECT_TRUE(errors.empty()) << errors.front();
  const ui::GlyphMetrics& main = *fonts[0]->metrics;
  const ui::GlyphMetrics& sans = *fonts[1]->metrics;
  EXPECT_EQ(fonts[0]->name, "Default");
  EXPECT_EQ(fonts[1]->name, "DejaVuSans");
  EXPECT_EQ(fonts[2]->name, "IPAPGothic");
  const float star = main.advance(U'\u2605', false);
  EXPECT_EQ(main.faceIndex(U'\u2605'), 0);
  EXPECT_FLOAT_EQ(main.advance(U'\u2605', false), star);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find(missing + "/DejaVuSans.ttf"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find(missingIpa + "/ipagp.ttf"), std::string::npos) << errors[1];
  EXPECT_FALSE(main.fixedAdvance()) << "Latin text keeps Quicksand";
  EXPECT_TRUE(sans.fixedAdvance());
  EXPECT_FLOAT_EQ(sans.advance(U'W', false), ui::FixedMetrics().advance(U'W', false));
  EXPECT_EQ(errors.size(), 2u) << "the same files, logged once";
}

TEST_F(TextFitTest, EveryTextOfEveryTemplateFitsItsBoxInEveryLanguage) {
  ASSERT_FALSE(dir.empty());
  AppRun run(options);
  Frames(run, 5);
  AppContext& app = run.contexts().app();
  ASSERT_TRUE(app.hasLocalization() && app.localization().value) << "the texts are loaded at start";
  engine::Engine& engine = run.engine();
  engine::Scene& scene = engine.scene();
  engine::SceneObject* canvas = engine.resources().instantiate("Safe App Canvas", scene);
  ASSERT_NE(canvas, nullptr);

  const std::vector<std::string> names = engine.resources().namesOf<engine::Template>();
  ASSERT_GE(names.size(), 40u) << "every template of the app is registered";
  std::vector<std::string> faults;
  size_t labelsChecked = 0;
  const std::vector<std::string> languages = LanguagesToCheck();
  ASSERT_GE(languages.size(), 13u) << "the shipped languages are found";
  for (const std::string& language : languages) {
    app.ReplaceLanguage(language);
    Frames(run, 1);
    ASSERT_TRUE(app.hasLocalization() && app.localization().value);
    if (language != "English") {
      ASSERT_NE(app.localization().value->Item("LevelFail.Continue"), "Try again") << language << " is loaded";
    }
    for (const std::string& name : names) {
      engine::SceneObject* root = engine.resources().instantiate(name, scene, canvas);
      if (root == nullptr) {
        faults.push_back(fmt::format("{}: \"{}\" cannot be built", language, name));
        continue;
      }
      ShowKeysAsTheirTexts(*root, *app.localization().value);
      ShowViewTexts(*root, name, *app.localization().value);
      ui::runLayouts(*root);
      CheckTree(*root, name, language, faults);
      labelsChecked += root->getComponentsInChildren<ui::Label>(true).size();
      root->setActive(false);
      scene.destroy(root);
    }
    Frames(run, 1);
  }
  EXPECT_GT(labelsChecked, 100u);
  std::string list;
  for (const std::string& f : faults) list += "\n  " + f;
  EXPECT_TRUE(faults.empty()) << faults.size() << " texts leave their boxes or are covered:" << list;
}

// Every label of every template, in every shipped language, is drawn with a font that has
// all the letters of its text, from one face: the theme gives the languages Quicksand lacks
// DejaVu Sans ("Russian", "Ukrainian", "Greek") or IPA P Gothic ("Japanese"); Polish and
// Turkish letters are Quicksand's.
// A label checks against the font it takes in that language (a themed label's language font,
// else the font it was built with).
TEST_F(TextFitTest, EveryTemplatesLabelsGetAFontThatHasTheirLetters) {
  AppRun run(options);
  Frames(run, 5);
  AppContext& app = run.contexts().app();
  engine::Engine& engine = run.engine();
  engine::Scene& scene = engine.scene();
  engine::SceneObject* canvas = engine.resources().instantiate("Safe App Canvas", scene);
  ASSERT_NE(canvas, nullptr);
  const std::vector<std::string> names = engine.resources().namesOf<engine::Template>();
  std::vector<std::string> faults;
  std::size_t letters = 0;
  for (const std::string& language : LanguagesToCheck()) {
    app.ReplaceLanguage(language);
    Frames(run, 1);
    ASSERT_TRUE(app.hasLocalization() && app.localization().value);
    for (const std::string& name : names) {
      engine::SceneObject* root = engine.resources().instantiate(name, scene, canvas);
      ASSERT_NE(root, nullptr) << name;
      ShowKeysAsTheirTexts(*root, *app.localization().value);
      ShowViewTexts(*root, name, *app.localization().value);
      ui::runLayouts(*root);
      std::vector<engine::SceneObject*> objects;
      Walk(*root, objects);
      for (engine::SceneObject* object : objects) {
        const std::string where = fmt::format("{}: \"{}\" {}", language, name, PathOf(*object, *root));
        if (auto* label = object->getComponent<ui::Label>()) {
          std::shared_ptr<const ui::Font> font = label->font();
          if (auto* themed = object->getComponent<UiLabel>())
            font = themed->GetFont(themed->GetStyleContent(themed->Style).Font);
          if (!font) font = ui::Font::defaultFont();
          CheckLetters(label->text(), label->layout(), *font, where, faults);
          letters += DrawnCharacters(label->layout()).size();
        }
        if (auto* world = object->getComponent<ui::WorldText>()) {
          std::shared_ptr<const ui::Font> font = world->font();
          if (auto* themed = object->getComponent<WorldLabel>())
            font = themed->GetFont(themed->Element().Theme().WorldText().Font);
          if (!font) font = ui::Font::defaultFont();
          CheckLetters(world->text(), world->layout(), *font, where, faults);
        }
      }
      root->setActive(false);
      scene.destroy(root);
    }
    Frames(run, 1);
  }
  EXPECT_GT(letters, 10000u);
  std::string list;
  for (const std::string& f : faults) list += "\n  " + f;
  EXPECT_TRUE(faults.empty()) << faults.size() << " texts lack letters or mix faces:" << list;
}

// The same for what the running app shows, texts its views write included (the HUD's level,
// the bonus slot's caption over the board, the level-end popups), in a language of each script
// beyond Quicksand's basic Latin (Cyrillic, Greek, Latin with Polish letters, Japanese): each shown text's
// letters come from one face of the font it is drawn with.
TEST_F(TextFitTest, TheShownTextsOfAPlayedLevelHaveTheirLettersInEachScript) {
  ASSERT_FALSE(dir.empty());
  options.screen.width = 90;
  options.screen.height = 160;
  options.regionLookupUrl = "http://127.0.0.1:9/";
  const auto check = [&](AppRun& run, const std::string& where, std::vector<std::string>& faults) {
    std::size_t shown = 0;
    for (engine::SceneObject* root : run.engine().scene().roots()) {
      std::vector<engine::SceneObject*> objects;
      Walk(*root, objects);
      for (engine::SceneObject* object : objects) {
        if (!object->activeInHierarchy()) continue;
        const std::string at = where + " " + object->name();
        if (auto* label = object->getComponent<ui::Label>(); label != nullptr && label->enabled()) {
          CheckLetters(label->text(), label->layout(), label->font() ? *label->font() : *ui::Font::defaultFont(), at,
                       faults);
          shown += DrawnCharacters(label->layout()).size();
          const ui::RectTransform* rect = ui::rectOf(*object);
          if (const auto ink = InkOf(label->layout()); ink && rect != nullptr && !Inside(*ink, rect->rect()))
            faults.push_back(fmt::format("{} (\"{}\") leaves its box", at, label->text()));
          if (const std::string lone = LoneLine(*label); !lone.empty())
            faults.push_back(fmt::format("{} (\"{}\") {}", at, label->text(), lone));
        }
        if (auto* world = object->getComponent<ui::WorldText>(); world != nullptr && world->enabled()) {
          CheckLetters(world->text(), world->layout(), world->font() ? *world->font() : *ui::Font::defaultFont(), at,
                       faults);
          if (const auto ink = InkOf(world->layout()); ink && !Inside(*ink, world->rect(), kWorldSlack))
            faults.push_back(fmt::format("{} (\"{}\") leaves its box", at, world->text()));
          if (world->layout().lines.size() > 1) faults.push_back(fmt::format("{} (\"{}\") wraps", at, world->text()));
        }
      }
    }
    return shown;
  };
  for (const char* language : {"Russian", "Greek", "Polish", "Japanese"}) {
    SCOPED_TRACE(language);
    options.language = language;
    std::vector<std::string> faults;
    AppRun run(options);
    GameContext& game = run.contexts().game();
    MainMenuView* menu = nullptr;
    for (int i = 0; i < 600 && (!game.hasCurrentLevel() || (menu = OpenModal<MainMenuView>(run)) == nullptr); ++i)
      Frames(run, 1);
    ASSERT_NE(menu, nullptr);
    Frames(run, 30);
    EXPECT_GT(check(run, std::string(language) + " menu", faults), 0u);
    menu->OnPlayButton();
    Frames(run, 60);
    game.isBonusTileAvailable(true);  // as a watched advert opens the bonus slot
    Frames(run, 30);
    const std::size_t hud = check(run, std::string(language) + " HUD", faults);
    EXPECT_GT(hud, 0u);
    game.isLevelFailed(true);  // as a full tray sets it
    ASSERT_NE(WaitForModal<CustomLevelFailPopupView>(run), nullptr);
    Frames(run, 300);
    EXPECT_GT(check(run, std::string(language) + " fail popup", faults), hud);
    for (const std::string& f : faults) ADD_FAILURE() << f;
  }
}

// The progress skin's bar and choice get their texts only when a level is won: the unlocked
// and lost labels (the unlocked one punched up to 1.1) stay on the bar, the choice's captions
// on their buttons, in every language. The unlocked label once sat in the bar's left corner
// and lost its first letter to the punch.
TEST_F(TextFitTest, TheProgressSkinsTextsStayOnTheBarAndTheButtonsInEveryLanguage) {
  ASSERT_FALSE(dir.empty());
  AppRun run(options);
  Frames(run, 5);
  AppContext& app = run.contexts().app();
  engine::Engine& engine = run.engine();
  engine::SceneObject* canvas = engine.resources().instantiate("Safe App Canvas", engine.scene());
  ASSERT_NE(canvas, nullptr);
  std::vector<std::string> faults;
  for (const std::string& language : LanguagesToCheck()) {
    app.ReplaceLanguage(language);
    Frames(run, 1);
    ASSERT_TRUE(app.hasLocalization() && app.localization().value);
    const Localization& texts = *app.localization().value;
    engine::SceneObject* root =
        engine.resources().instantiate("Twinspot LevelCompleteSkinPopup", engine.scene(), canvas);
    ASSERT_NE(root, nullptr);
    auto* view = root->getComponentInChildren<SkinProgressView>(true);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->ProgressText, nullptr);
    ASSERT_NE(view->Frame, nullptr);
    ASSERT_NE(view->ButtonLabel, nullptr);
    view->ShowOnComplete->sceneObject().setActive(true);
    auto* lose = view->LoseSkinButton->sceneObject().getComponentInChildren<ui::Label>();
    ASSERT_NE(lose, nullptr);
    lose->setText(texts.SkinProgressLoseButton());
    // The longest skin name a progress skin has in this language.
    std::string longest;
    for (const std::string& name : {texts.SkinProgressSkinHexBlock(), texts.SkinProgressSkinStarBlock()})
      if (name.size() > longest.size()) longest = name;
    view->ButtonLabel->setText(texts.SkinProgressGetSkinButton(longest));
    ui::RectTransform& bar = *view->Frame->rectTransform();
    ui::RectTransform& label = *view->ProgressText->rectTransform();
    for (const std::string& text :
         {texts.SkinProgressProgressLabel("100"), texts.SkinProgressUnlockedLabel(), texts.SkinProgressLostLabel()}) {
      view->ProgressText->setText(text);
      label.setLocalScale({1.1f, 1.1f, 1.f});
      ui::runLayouts(*root);
      const auto ink = InkOf(view->ProgressText->layout());
      ASSERT_TRUE(ink.has_value()) << text;
      const math::Rect onScreen = ToScreen(label, *ink), barOnScreen = ToScreen(bar, bar.rect());
      if (!Inside(onScreen, barOnScreen))
        faults.push_back(fmt::format("{}: \"{}\" at 1.1 {} leaves the bar {}", language, text, Describe(onScreen),
                                     Describe(barOnScreen)));
    }
    for (ui::Label* caption : {view->ButtonLabel, lose}) {
      const auto ink = InkOf(caption->layout());
      ASSERT_TRUE(ink.has_value()) << caption->text();
      // The choice is read at a glance: its captions keep most of their size in the shipped
      // languages (the get button once shrank to half beside its badge).
      if (language != "double-length" && caption->layout().fontSize < 32.f)
        faults.push_back(
            fmt::format("{}: \"{}\" shrinks to {:.1f}", language, caption->text(), caption->layout().fontSize));
      const ui::RectTransform& button = *ui::rectOf(
          caption->sceneObject().parent() != nullptr ? *caption->sceneObject().parent() : caption->sceneObject());
      const math::Rect onScreen = ToScreen(*caption->rectTransform(), *ink);
      if (!Inside(onScreen, ToScreen(button, button.rect())))
        faults.push_back(fmt::format("{}: \"{}\" {} leaves its button", language, caption->text(), Describe(onScreen)));
    }
    std::vector<std::string> treeFaults;
    CheckTree(*root, "Twinspot LevelCompleteSkinPopup", language, treeFaults);
    faults.insert(faults.end(), treeFaults.begin(), treeFaults.end());
    root->setActive(false);
    engine.scene().destroy(root);
    Frames(run, 1);
  }
  std::string list;
  for (const std::string& f : faults) list += "\n  " + f;
  EXPECT_TRUE(faults.empty()) << faults.size() << " texts leave their place:" << list;
}

// The level-end popups are as tall as their parts: from the title down to the last button
// every part follows the one above with no empty band between, nothing that shows at the same
// time overlaps, and the panel ends just below its last button; with the coins shown too. The
// panels once held an empty band of more than 200 units above their buttons.
TEST_F(TextFitTest, TheLevelEndPopupsHoldNoEmptyBandAndNoOverlap) {
  AppRun run(options);
  Frames(run, 5);
  engine::Engine& engine = run.engine();
  engine::SceneObject* canvas = engine.resources().instantiate("Safe App Canvas", engine.scene());
  ASSERT_NE(canvas, nullptr);
  constexpr float kMostGap = 80.f, kMostFoot = 80.f;  // canvas units (pixels on this screen)
  struct Case {
    const char* popup;
    bool coins;
  };
  for (const Case c : {Case{"Twinspot LevelCompletePopup", false}, Case{"Twinspot LevelCompletePopup", true},
                       Case{"Twinspot LevelCompleteSkinPopup", false}, Case{"Twinspot LevelCompleteSkinPopup", true},
                       Case{"Twinspot LevelFailPopup", false}}) {
    SCOPED_TRACE(::testing::Message() << c.popup << (c.coins ? " with coins" : ""));
    engine::SceneObject* root = engine.resources().instantiate(c.popup, engine.scene(), canvas);
    ASSERT_NE(root, nullptr);
    engine::SceneObject* panelObject = root->findChild("Panel");
    ASSERT_NE(panelObject, nullptr);
    ui::RectTransform& panel = *ui::rectOf(*panelObject);
    if (c.coins) {
      auto* view = root->getComponent<LevelCompletePopupView>();
      ASSERT_NE(view, nullptr);
      ASSERT_GT(view->BonusHeight, 0.f);
      view->MakeRoomForCoins(true);
      BonusCurrencyView& coins = *view->CurrencyReward;
      coins.sceneObject().setActive(true);
      // The widest amounts a level gives: the texts the coins' setup writes.
      coins._bonusCurrency->setText("+999");
      coins._multiplierLabel->setText("x3");
      coins._bonusCurrencyWithRewarded->setText("2997");
    }
    ui::runLayouts(*root);
    // Shown as a player sees it, every text clear of the pictures beside it.
    std::vector<std::string> faults;
    CheckTree(*root, c.popup, "English", faults, /*picturesBeneath=*/true);
    for (const std::string& fault : faults) ADD_FAILURE() << fault;
    // The parts from the top down; `alone` marks the skin's choice, which shows only while
    // continue is held back.
    struct Part {
      std::string name;
      math::Rect box;
      bool alone = false;
    };
    std::vector<Part> parts;
    const auto add = [&](const std::string& path, bool alone = false) {
      engine::SceneObject* object = panelObject->findChild(path);
      if (object == nullptr) return;
      const ui::RectTransform* rect = ui::rectOf(*object);
      parts.push_back({path, ToScreen(*rect, rect->rect()), alone});
    };
    add("Title");
    add("Subtitle");
    if (auto* skin = root->getComponentInChildren<SkinProgressView>(true)) {
      parts.push_back({"skin icon", ToScreen(*skin->ImageGroup, skin->ImageGroup->rect())});
      parts.push_back({"skin bar", ToScreen(*skin->Frame->rectTransform(), skin->Frame->rectTransform()->rect())});
      const ui::RectTransform* choice = ui::rectOf(skin->ShowOnComplete->sceneObject());
      parts.push_back({"skin choice", ToScreen(*choice, choice->rect()), true});
    }
    if (c.coins) {
      add("CurrencyReward/Earned");
      add("CurrencyReward/Bonus");
    }
    add("ReviveButton");
    add("ContinueButton");
    add("RetryButton");
    ASSERT_GE(parts.size(), 3u);
    const math::Rect frame = ToScreen(panel, panel.rect());
    // Screen y grows upwards: a part's top is yMax.
    std::sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) { return a.box.yMax() > b.box.yMax(); });
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const Part& part = parts[i];
      EXPECT_TRUE(Inside(part.box, frame))
          << part.name << " " << Describe(part.box) << " leaves the panel " << Describe(frame);
      for (std::size_t j = i + 1; j < parts.size(); ++j)
        if (!(part.alone || parts[j].alone))
          EXPECT_FALSE(Overlap(part.box, parts[j].box)) << part.name << " " << Describe(part.box) << " overlaps "
                                                        << parts[j].name << " " << Describe(parts[j].box);
      if (i == 0) continue;
      // The room between this part and the lowest bottom of the parts above it.
      float above = frame.yMax();
      for (std::size_t j = 0; j < i; ++j) above = std::min(above, parts[j].box.yMin());
      EXPECT_LE(above - part.box.yMax(), kMostGap) << "an empty band above " << part.name;
    }
    float lowest = frame.yMax();
    for (const Part& part : parts) lowest = std::min(lowest, part.box.yMin());
    EXPECT_LE(lowest - frame.yMin(), kMostFoot) << "an empty foot below the last button";
    root->setActive(false);
    engine.scene().destroy(root);
    Frames(run, 1);
  }
}

}  // namespace
