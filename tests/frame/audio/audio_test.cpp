// The frame's audio: sound requests played once per clip per frame, the stored mute setting,
// the two long-lived sources and the pool of lent sources, against a recording backend.
#include "entity/app/generated/Audio.h"

#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/audio/audio_requests.h"
#include "frame/audio/audio_systems.h"
#include "frame/view/assets.h"
#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/settings_store.h"
#include "tests/platform/engine/engine_test_util.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using Call = audio::RecordingAudio::Call;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Builds a mono clip at 1000 samples per second, so a sample index equals milliseconds:
// Clip("Click", 1.f) has 1000 samples. The tests rely on this when they compare voice positions
// and playing times.
std::shared_ptr<audio::AudioClip> Clip(const std::string& name, float seconds = 0.1f) {
  return std::make_shared<audio::AudioClip>(name, 1000, 1,
                                            std::vector<float>(static_cast<std::size_t>(seconds * 1000), 0.1f));
}

// Supplies just the template source that the pool clones; the other configuration getters keep
// what IGameConfig gives them.
class PooledTemplateConfig final : public IGameConfig {
 public:
  explicit PooledTemplateConfig(std::shared_ptr<audio::AudioSource> source) : source_(std::move(source)) {}
  std::shared_ptr<audio::AudioSource> PooledAudioSource() const override { return source_; }

 private:
  std::shared_ptr<audio::AudioSource> source_;
};

// Member order matters here: systems is declared after the engine, the settings and the contexts
// it works on, so it is destroyed before them.
class AudioFeatureTest : public ::testing::Test {
 protected:
  enginetest::ManualEngine m;
  enginetest::LogCapture logs;
  audio::RecordingAudio recording;
  engine::MemorySettingsStore settings;
  Contexts contexts;
  Feature systems;
  // Bound to contexts, so it has to be declared after it. The name does not get in the way of the
  // audio namespace, because lookup of a name before :: ignores variables.
  AudioContext& audio = contexts.audio();

  AudioFeatureTest() {
    // Attached before any system exists, so the recording sees the sources from their set-up on.
    recording.attach(m.engine);
    RegisterAudioSourceTemplates(m.engine.resources());
  }
  ~AudioFeatureTest() override {
    // The systems are torn down while the engine, the contexts and the backend are still in place;
    // the backend is detached last.
    systems.TearDown();
    Assets::ClearCaches();
    recording.detach();
  }

  // The frame's audio rows as the main list runs them: InitAudioSystem, then (after the
  // event systems) AudioFeature, then the Audio cleanup.
  void Start() {
    // Order is part of the set-up: the sources have to exist before AudioFeature handles requests,
    // and the cleanup comes last so that a request survives until it has been handled.
    systems.Add(std::make_shared<InitAudioSystem>(contexts));
    systems.Add(std::make_shared<AudioFeature>(contexts, &settings));
    systems.Add(std::make_shared<AudioCleanupSystems>(audio));
    systems.Initialize();
    recording.take();  // the sources' set-up
  }
  // Engine time advances first, then the systems run. A sound asked for before this call therefore
  // starts after the time step and gains no playing time until the next Frame.
  void Frame(double seconds = 1.0 / 60.0) {
    m.frame(seconds);
    systems.Execute();
    systems.Cleanup();
  }
  // What reached the sources, without their set-up calls.
  std::vector<Call> Sounds() {
    std::vector<Call> out;
    // Taking also empties the recording, so each call to Sounds covers what happened since the
    // previous one, and the entries can be moved out of the taken list.
    for (Call& c : recording.take())
      if (c.what == "PlayOneShot" || c.what == "pitch" || c.what == "mute") out.push_back(std::move(c));
    return out;
  }

  // Filled by position as game, clip, volume, pitch: {false, pop, {}, 1.2f} asks the app source
  // for Pop at pitch 1.2 with no volume given.
  struct Request {
    bool game = false;
    std::shared_ptr<audio::AudioClip> clip;
    std::optional<float> volume, pitch;
  };
  void Ask(const Request& r) {
    AudioEntity* e = r.game ? GameAudioContextExtenstion::CreateGameAudio(audio, r.clip)
                            : AppAudioContextExtenstion::CreateAppAudio(audio, r.clip);
    // An absent value adds no component at all, which is how the tests reach the defaults of 1 for
    // volume and pitch.
    if (r.volume) e->AddVolume(*r.volume);
    if (r.pitch) e->AddPitch(*r.pitch);
  }
};

// Covers what Initialize alone must provide, without running a frame: both long-lived sources and
// the pool.
TEST_F(AudioFeatureTest, InitAudioSystemSetsUpTheTwoSources) {
  Start();
  ASSERT_TRUE(audio.hasAppAudioSource());
  ASSERT_TRUE(audio.hasGameAudioSource());
  EXPECT_EQ(audio.appAudioSource().Value->sceneObject().name(), "App Audio Source");
  EXPECT_EQ(audio.gameAudioSource().Value->sceneObject().name(), "Game Audio Source");
  EXPECT_TRUE(audio.appAudioSource().Value->sceneObject().survivesSceneLoads());
  EXPECT_TRUE(audio.hasAudioSourcePool());
}

// One scenario: {{0, 0, 0}, {0}} means three requests for entry 0 in the first frame and one more
// in the second.
struct RuleCase {
  const char* name;
  std::vector<std::vector<int>> frames;  // per frame, indexes into the requests below
  std::vector<Call> expected;
};

// All cases share one running feature, so a case starts clean because Sounds drained the previous
// one and its requests are gone.
TEST_F(AudioFeatureTest, RequestsPlayByTheRules) {
  const auto click = Clip("Click");
  const auto pop = Clip("Pop");
  // 0 Click on App; 1 Click on Game; 2 Pop on App at pitch 1.2; 3 Click on App at volume 0.5.
  const std::vector<Request> requests = {
      {false, click, {}, {}}, {true, click, {}, {}}, {false, pop, {}, 1.2f}, {false, click, 0.5f, {}}};
  // A Call lists the operation, the source's name, the clip's name and the value. Pitch calls have
  // no clip, so that text is empty.
  const std::vector<RuleCase> cases = {
      {"three requests for one clip play once, and again the next frame",
       {{0, 0, 0}, {0}},
       {{"PlayOneShot", "App Audio Source", "Click", 1.f},
        {"pitch", "App Audio Source", "", 1.f},
        {"PlayOneShot", "App Audio Source", "Click", 1.f},
        {"pitch", "App Audio Source", "", 1.f}}},
      {"one clip on two sources plays once, on the first",
       {{0, 1}},
       {{"PlayOneShot", "App Audio Source", "Click", 1.f}, {"pitch", "App Audio Source", "", 1.f}}},
      {"two clips on one source: both play, the pitch set after each one-shot",
       {{0, 2}},
       {{"PlayOneShot", "App Audio Source", "Click", 1.f},
        {"pitch", "App Audio Source", "", 1.f},
        {"PlayOneShot", "App Audio Source", "Pop", 1.f},
        {"pitch", "App Audio Source", "", 1.2f}}},
      {"volume scale from Volume",
       {{3}},
       {{"PlayOneShot", "App Audio Source", "Click", 0.5f}, {"pitch", "App Audio Source", "", 1.f}}},
      {"the game source plays what is asked of it",
       {{1}},
       {{"PlayOneShot", "Game Audio Source", "Click", 1.f}, {"pitch", "Game Audio Source", "", 1.f}}},
  };
  Start();
  Frame();
  Sounds();  // the first frame's mute settings
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& frame : c.frames) {
      // Requests are created in index order, which decides the winner when one clip is asked for
      // on two sources: in {0, 1} the app source comes first.
      for (int i : frame) Ask(requests[i]);
      Frame();
    }
    // Compared once after all frames of the case, so the order across frames is checked too.
    EXPECT_EQ(Sounds(), c.expected);
    EXPECT_EQ(audio.GetGroup(AudioMatcher::Audio()).count(), 0) << "requests live one frame";
  }
}

// Pitch belongs to the source, not to a single sound, so the second request's 1.2 also speeds up
// the first clip, which asked for no pitch.
TEST_F(AudioFeatureTest, APitchSetAfterTheOneShotReachesThatSound) {
  Start();
  Frame();
  // One-second clips are long enough to be still playing at the check, 0.6 s in; the default 0.1 s
  // clips would have ended.
  Ask({false, Clip("Click", 1.f), {}, {}});
  Ask({false, Clip("Pop", 1.f), {}, 1.2f});
  Frame();
  const auto& source = audio.appAudioSource().Value;
  EXPECT_FLOAT_EQ(source->pitch(), 1.2f);
  // Both voices are on the source and play at its pitch now: after 0.5 s of real time at 1.2
  // they are 0.6 s into their clips.
  Frame(0.5);
  const auto voices = recording.voices();
  ASSERT_EQ(voices.size(), 2u);
  // 0.5 s x 1.2 x 1000 samples per second gives position 600, with one sample of tolerance. The
  // frame that started the voices adds nothing, since it moved time before playing them.
  for (const auto& v : voices) EXPECT_NEAR(v.position, 0.5 * 1.2 * 1000.0, 1.0);
}

TEST_F(AudioFeatureTest, TheStoredMuteSettingHoldsFromTheFirstFrameAndDropsRequests) {
  // Stored before Start, because the setting is read during initialisation: isMuted is already
  // true before the first frame.
  settings.setInt("Velmar.Audio.Muted", 1);
  Start();
  EXPECT_TRUE(audio.isMuted());
  Ask({false, Clip("Click"), {}, {}});
  Frame();
  // Just the two mute calls, with 1 meaning on: no PlayOneShot for Click, although it was
  // requested before the frame.
  EXPECT_THAT(Sounds(),
              ElementsAre(Call{"mute", "App Audio Source", "", 1.f}, Call{"mute", "Game Audio Source", "", 1.f}));
  EXPECT_TRUE(audio.appAudioSource().Value->mute());

  // Unmuting: stored 0 in the same frame; what was asked while muted stays dropped.
  Ask({false, Clip("Dropped"), {}, {}});
  Frame();
  // The mute state did not change, so it is not sent to the sources again.
  EXPECT_THAT(Sounds(), IsEmpty());
  audio.isMuted(false);
  Frame();
  // The fallback of -1 tells a stored 0 from a key that was never written.
  EXPECT_EQ(settings.getInt("Velmar.Audio.Muted", -1), 0);
  EXPECT_THAT(Sounds(),
              ElementsAre(Call{"mute", "App Audio Source", "", 0.f}, Call{"mute", "Game Audio Source", "", 0.f}));
  Ask({false, Clip("Click"), {}, {}});
  Frame();
  EXPECT_THAT(Sounds(), ElementsAre(Call{"PlayOneShot", "App Audio Source", "Click", 1.f},
                                    Call{"pitch", "App Audio Source", "", 1.f}));
  audio.isMuted(true);
  Frame();
  EXPECT_EQ(settings.getInt("Velmar.Audio.Muted", -1), 1);
}

TEST_F(AudioFeatureTest, AMissingSettingReadsAsNotMuted) {
  Start();
  Frame();
  EXPECT_FALSE(audio.isMuted());
  // Reading the default must not store it; the key stays absent until the setting changes.
  EXPECT_FALSE(settings.hasKey("Velmar.Audio.Muted"));
}

TEST_F(AudioFeatureTest, PooledSourcesGoBackToThePoolWhenTheyHaveFinished) {
  // The scene object that acts as the template; the clone takes its name with "(Clone)" appended.
  engine::SceneObject& templateObject = m.engine.scene().create("Pooled Audio Source");
  auto& templateSource = templateObject.addComponent<audio::AudioSource>();
  Start();
  Frame();
  // Before a game configuration exists the pool cannot make a source.
  EXPECT_THROW(PooledAudioContextExtenstion::CreatePooledAudio(audio, Clip("Chime")), std::exception);
  contexts.config().ReplaceGameConfig(std::make_shared<PooledTemplateConfig>(templateSource.pointer()));

  std::shared_ptr<audio::AudioSource> lent;
  AudioEntity* request = PooledAudioContextExtenstion::CreatePooledAudio(audio, Clip("Chime", 0.2f), lent);
  // The third argument is an output: it receives the lent source at once, before any frame has
  // run.
  ASSERT_TRUE(lent);
  EXPECT_EQ(request->audio().AudioSource, lent);
  EXPECT_EQ(lent->sceneObject().name(), "Pooled Audio Source (Clone)");
  Frame();
  EXPECT_TRUE(lent->isPlaying());
  EXPECT_TRUE(lent->sceneObject().activeSelf());
  EXPECT_EQ(audio.GetGroup(AudioMatcher::PooledAudioSource()).count(), 1);
  Frame(0.1);
  EXPECT_TRUE(lent->sceneObject().activeSelf());  // still playing
  // 0.1 s plus 0.15 s is 0.25 s, past the end of the 0.2 s clip, so this frame must switch the
  // source off and return it.
  Frame(0.15);
  EXPECT_FALSE(lent->sceneObject().activeSelf());
  EXPECT_EQ(audio.GetGroup(AudioMatcher::PooledAudioSource()).count(), 0);
  // One idle source in the pool: the one just returned.
  EXPECT_EQ(audio.audioSourcePool().Value->count(), 1);

  // The next lend takes the same source out again, active.
  std::shared_ptr<audio::AudioSource> again;
  PooledAudioContextExtenstion::CreatePooledAudio(audio, Clip("Chime", 0.2f), again);
  EXPECT_EQ(again, lent);
  EXPECT_TRUE(again->sceneObject().activeSelf());
  // Pooled sources keep their own mute switch when the app is muted.
  audio.isMuted(true);
  Frame();
  EXPECT_FALSE(again->mute());
}

TEST_F(AudioFeatureTest, MusicPlaysItsClipOrStopsItsSource) {
  Start();
  // Music is played on the source handed over with the clip, here the game source, and not as a
  // one-shot.
  const auto& source = audio.gameAudioSource().Value;
  audio.ReplaceMusic(Clip("Theme", 5.f), source);
  Frame();
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->clip()->name(), "Theme");
  // A null clip is the request to stop, not an error.
  audio.ReplaceMusic(nullptr, source);
  Frame();
  EXPECT_FALSE(source->isPlaying());
}

// Made before Start, when no app source exists yet, so the request carries a null source. The
// frame must get past it without playing and still clean it up.
TEST_F(AudioFeatureTest, ARequestWithoutASourceIsSkippedWithAWarning) {
  AudioEntity* early = AppAudioContextExtenstion::CreateAppAudio(audio, Clip("Early"));
  EXPECT_EQ(early->audio().AudioSource, nullptr);
  Start();
  Frame();
  EXPECT_THAT(Sounds(), IsEmpty());
  EXPECT_EQ(audio.GetGroup(AudioMatcher::Audio()).count(), 0);  // and it went with the frame
}

}  // namespace
