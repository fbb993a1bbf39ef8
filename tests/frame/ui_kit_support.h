#pragma once
// A host for the UI kit tests: the hosting test host on the shared contexts, the shipped
// "Default" theme active, an empty GoBackActions list, and a clip loader that makes a short
// silent clip for every sound name, so sound requests can be counted without sound files.
#include "frame/ui/theme_config.h"
#include "frame/ui/theme_systems.h"
#include "frame/ui/ui_buttons.h"
#include "frame/ui/ui_labels.h"
#include "frame/ui/ui_sound.h"
#include "frame/ui/ui_widgets.h"
#include "platform/audio/audio_clip.h"
#include "platform/engine/scene.h"
#include "platform/engine/settings_store.h"
#include "platform/ui/graphic.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "tests/frame/hosting_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace uikittest {

class UiKitHost {
 public:
  UiKitHost() {
    InitThemesSystem(host.contexts()).Initialize();
    ThemeUserDataSystem(host.contexts(), &store_).Initialize();
    host.app().ReplaceGoBackActions(std::make_shared<std::vector<Action>>());
    UiFeedback::UseClipLoader([](std::string_view name) {
      return std::make_shared<audio::AudioClip>(std::string(name), 44100, 1, std::vector<float>(4, 0.f));
    });
  }
  ~UiKitHost() { UiFeedback::UseClipLoader(nullptr); }

  engine::Scene& scene() { return host.engine().scene(); }
  const IThemeConfig& theme() { return *host.contexts().config().themeConfig().value; }

  // The shipped "Default" theme with one change made to its JSON, made the active theme.
  void UseEditedTheme(const std::function<void(nlohmann::json&)>& edit) {
    nlohmann::json all = *host.engine().resources().load<nlohmann::json>("Themes Config");
    nlohmann::json theme = all["themes"][0];
    edit(theme);
    auto edited = std::make_shared<ThemeConfigTemplate>();
    from_json(theme, *edited);
    host.contexts().config().ReplaceThemeConfig(edited);
  }

  int SoundRequests() { return host.contexts().audio().GetGroup(AudioMatcher::Audio()).count(); }
  std::vector<float> PitchedRequests() {
    std::vector<float> out;
    for (AudioEntity* e : host.contexts().audio().GetGroup(AudioMatcher::Pitch()).GetEntities())
      out.push_back(e->pitch().Value);
    return out;
  }
  int HapticRequests() { return host.app().GetGroup(AppMatcher::TapticSelectionFeedback()).count(); }
  std::vector<Action>& GoBack() { return *host.app().goBackActions().Value; }

  // A UI object with a UiElement (added first, as templates do).
  engine::SceneObject& Element(const char* name, engine::SceneObject* parent = nullptr, bool themeable = true) {
    engine::SceneObject& object = ui::createUiObject(scene(), name, parent).sceneObject();
    object.addComponent<UiElement>().IsThemeable = themeable;
    return object;
  }
  UiImage& Image(engine::SceneObject& object) {
    auto& image = object.addComponent<UiImage>();
    image.Image = &object.addComponent<ui::Image>();
    return image;
  }
  UiLabel& Label(const char* name, engine::SceneObject* parent, bool themeable = true) {
    engine::SceneObject& object = Element(name, parent, themeable);
    auto* text = &object.addComponent<ui::Label>();
    auto& label = object.addComponent<UiLabel>();
    label.Label = text;
    return label;
  }
  UiButton& Button(const char* name, engine::SceneObject* parent = nullptr, bool themeable = true) {
    engine::SceneObject& object = Element(name, parent, themeable);
    UiImage& image = Image(object);
    auto& button = object.addComponent<UiButton>();
    button.Image = &image;
    return button;
  }

  hostingtest::Host host{true};

 private:
  engine::MemorySettingsStore store_;
};

// Notes each element call-back it gets.
class RecordingDelegate : public engine::Behaviour, public IUiElementDelegate {
 public:
  std::vector<std::string> calls;
  void OnEnabledChanged(bool v) override { calls.push_back(v ? "own:on" : "own:off"); }
  void OnParentEnabledChanged(bool v) override { calls.push_back(v ? "parent:on" : "parent:off"); }
  void OnThemeChanged(const IThemeConfig&) override { calls.push_back("theme"); }
};

inline ui::PointerEventData Pointer() { return ui::PointerEventData{}; }

}  // namespace uikittest
