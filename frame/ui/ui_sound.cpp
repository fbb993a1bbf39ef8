/*
 * Turns feedback into entities: a sound becomes a request in the Audio context, a haptic a flagged
 * entity in the App context. One clip loader serves all callers, so a replacement stays in force
 * until the next UseClipLoader call.
 */
#include "frame/ui/ui_sound.h"

#include "entity/game/contexts.h"
#include "entity/game/generated.h"
#include "frame/audio/audio_requests.h"
#include "platform/audio/audio_backend.h"

namespace {
UiFeedback::ClipLoader& Loader() {
  // Built on first use, so it does not depend on the initialisation order of other static objects.
  static UiFeedback::ClipLoader loader;
  return loader;
}
}  // namespace

AudioEntity* UiFeedback::PlaySound(const engine::Engine* engine, const std::string& sound, std::optional<float> pitch) {
  if (sound.empty()) return nullptr;
  std::shared_ptr<audio::AudioClip> clip = Loader() ? Loader()(sound) : audio::AudioBackend::of(engine).loadClip(sound);
  if (!clip) return nullptr;
  AudioEntity* request = AppAudioContextExtenstion::CreateAppAudio(Contexts::sharedInstance().audio(), clip);
  if (pitch) request->AddPitch(*pitch);
  return request;
}

void UiFeedback::RequestSelectionHaptic() {
  Contexts::sharedInstance().app().CreateEntity()->isTapticSelectionFeedback(true);
}

void UiFeedback::UseClipLoader(ClipLoader loader) { Loader() = std::move(loader); }

bool UiFeedback::HasClipLoader() { return static_cast<bool>(Loader()); }
