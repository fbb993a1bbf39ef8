#pragma once
// The UI kit's feedback requests: a theme sound as a one-shot on the app's audio source
// (optionally with a pitch), and a selection haptic for the haptics feature.
//
// Sounds are theme clip names; the clip loader turns a name into a clip (by default the
// engine's audio backend; tests install their own). A name that gives no clip requests
// nothing. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class AudioEntity;
namespace audio {
class AudioClip;
}
namespace engine {
class Engine;
}

struct UiFeedback {
  using ClipLoader = std::function<std::shared_ptr<audio::AudioClip>(std::string_view name)>;

  // The sound request, or null when the name is empty or gives no clip.
  static AudioEntity* PlaySound(const engine::Engine* engine, const std::string& sound,
                                std::optional<float> pitch = std::nullopt);
  // An App entity flagged TapticSelectionFeedback.
  static void RequestSelectionHaptic();

  // Replaces the clip loader; an empty function restores the engine's.
  static void UseClipLoader(ClipLoader loader);
  static bool HasClipLoader();
};
