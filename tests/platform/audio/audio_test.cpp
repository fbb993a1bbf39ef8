// Clips, the mixer's voices, audio sources and the backends that need no device.
#include "../engine/engine_test_util.h"
#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/mixer.h"
#include "platform/engine/scene_object.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Call = audio::RecordingAudio::Call;
using ::testing::ElementsAre;

// Checks the audio layer without a sound device, from WAV bytes up to the component on a scene
// object. Clips come from Ramp and Wav, built in memory, or from the shipped sounds folder. The
// mixer tests pull samples and compare values and voice positions, while SourceTest attaches a
// recording backend to a manually stepped engine and compares the calls it received. Its take()
// also empties the record, so each expectation covers just the calls made since the one before.
std::shared_ptr<audio::AudioClip> Ramp(const std::string& name, int frames, int rate = 1000) {
  std::vector<float> samples(frames);
  // Each sample is its frame number over the length, so an output value tells which frame was
  // read: 0.02 in a ramp of 100 is frame 2. At the default rate of 1000 a frame lasts one
  // millisecond.
  for (int i = 0; i < frames; ++i) samples[i] = static_cast<float>(i) / frames;
  return std::make_shared<audio::AudioClip>(name, rate, 1, std::move(samples));
}

// Writes a 44-byte header and the data after it. Nothing is validated, so that the tests can also
// build headers the reader must refuse.
std::vector<std::uint8_t> Wav(int format, int channels, int rate, int bits, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> out;
  auto put32 = [&](std::uint32_t v) {
    // Low byte first, as RIFF wants, whatever the host's order: 8000 (0x1F40) becomes 40 1F 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto put16 = [&](std::uint16_t v) {
    out.push_back(v & 0xFF);
    out.push_back(v >> 8);
  };
  auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
  tag("RIFF");
  // The size counts what follows this field: 4 bytes for WAVE, 24 for the fmt chunk with its
  // header and 8 for the data header make 36, plus the data.
  put32(36 + static_cast<std::uint32_t>(data.size()));
  tag("WAVE");
  tag("fmt ");
  // Length of the six fields that follow: 2 + 2 + 4 + 4 + 2 + 2.
  put32(16);
  put16(static_cast<std::uint16_t>(format));
  put16(static_cast<std::uint16_t>(channels));
  put32(static_cast<std::uint32_t>(rate));
  // Bytes per second, then bytes per frame: 16-bit mono at 8000 Hz gives 16000 and 2.
  put32(static_cast<std::uint32_t>(rate * channels * bits / 8));
  put16(static_cast<std::uint16_t>(channels * bits / 8));
  put16(static_cast<std::uint16_t>(bits));
  tag("data");
  put32(static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

TEST(AudioClipTest, TheShippedClipsAreWavFilesThisLayerReads) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TWINSPOT_SOUNDS_DIR)) {
    if (entry.path().extension() != ".wav") continue;
    audio::AudioBackend& backend = audio::AudioBackend::of(nullptr);
    backend.setClipFolders({TWINSPOT_SOUNDS_DIR});
    // Clips are asked for by file name without folder or extension.
    auto clip = backend.loadClip(entry.path().stem().string());
    ASSERT_TRUE(clip) << entry.path();
    EXPECT_EQ(clip->frequency(), 22050);
    EXPECT_GT(clip->length(), 0.02f);
    EXPECT_LT(clip->length(), 3.f);
    ++count;
  }
  // Keeps the loop from passing on an empty or wrong folder, where no clip would be checked.
  EXPECT_GE(count, 11);
}

// Every clip the shipped configurations name: the theme's button sounds and the game's.
TEST(AudioClipTest, EveryClipTheShippedConfigurationsNameIsShipped) {
  const std::filesystem::path assets = TWINSPOT_ASSETS_DIR;
  const auto read = [&](const char* file) {
    std::ifstream in(assets / (std::string(file) + ".json"));
    // With exceptions off, a missing or malformed file gives a discarded value, which then fails
    // the is_object or contains assertion of the caller.
    return nlohmann::json::parse(in, nullptr, false);
  };
  std::vector<std::string> names;
  // Button styles carry a "Sound" each, at any depth of a theme.
  std::function<void(const nlohmann::json&)> collect = [&](const nlohmann::json& j) {
    if (j.is_object()) {
      for (const auto& [key, value] : j.items()) {
        // Empty names are left out, since the lookup at the end would report them as missing
        // clips.
        if (key == "Sound" && value.is_string() && !value.get<std::string>().empty())
          names.push_back(value.get<std::string>());
        collect(value);
      }
    } else if (j.is_array()) {
      for (const auto& value : j) collect(value);
    }
  };
  const nlohmann::json themes = read("Themes Config");
  ASSERT_TRUE(themes.is_object());
  collect(themes);
  const std::size_t themeSounds = names.size();
  // If the key were renamed, nothing would be collected and the test would otherwise pass without
  // checking a theme.
  EXPECT_GT(themeSounds, 0u);
  const std::pair<const char*, const char*> fields[] = {
      {"Twinspot Config", "/selectSound"},         {"Twinspot Config", "/placeSound"},
      {"Twinspot Config", "/matchSound"},          {"Twinspot LevelConfig", "/levelCompleteSfx"},
      {"Twinspot LevelConfig", "/levelFailedSfx"}, {"Twinspot LevelConfig", "/levelCompleteConfettiSfx"},
      {"Twinspot SkinConfig", "/skinFull"},
  };
  for (const auto& [file, pointer] : fields) {
    const nlohmann::json config = read(file);
    const nlohmann::json::json_pointer at(pointer);
    // The path is tested before it is read, because indexing a const document needs the element to
    // exist.
    ASSERT_TRUE(config.contains(at) && config[at].is_string()) << file << pointer;
    names.push_back(config[at].get<std::string>());
  }
  audio::AudioBackend& backend = audio::AudioBackend::of(nullptr);
  backend.setClipFolders({TWINSPOT_SOUNDS_DIR});
  for (const std::string& name : names) EXPECT_TRUE(backend.loadClip(name)) << "no clip \"" << name << "\"";
}

TEST(AudioClipTest, WavReaderTakesPcmAndFloatAndRefusesTheRest) {
  // 16-bit mono: 0, half, minus full.
  auto clip = audio::AudioClip::fromWav("a", Wav(1, 1, 8000, 16, {0, 0, 0x00, 0x40, 0x00, 0x80}));
  ASSERT_TRUE(clip);
  // The byte pairs are little-endian: 00 40 is 0x4000, 16384 / 32768 = 0.5, and 00 80 is -32768,
  // which gives -1.
  EXPECT_THAT(clip->samples(), ElementsAre(0.f, 0.5f, -1.f));
  EXPECT_EQ(clip->frames(), 3u);
  // 8-bit stereo: one frame.
  clip = audio::AudioClip::fromWav("b", Wav(1, 2, 8000, 8, {128, 192}));
  ASSERT_TRUE(clip);
  // 8-bit WAV samples are unsigned with 128 as silence, so 192 becomes (192 - 128) / 128 = 0.5 on
  // the right channel.
  EXPECT_THAT(clip->samples(), ElementsAre(0.f, 0.5f));
  // 32-bit float.
  const float f = 0.25f;
  std::vector<std::uint8_t> bytes(4);
  std::memcpy(bytes.data(), &f, 4);
  // Format tag 3 is IEEE float in WAV; the value comes through unscaled.
  clip = audio::AudioClip::fromWav("c", Wav(3, 1, 8000, 32, bytes));
  ASSERT_TRUE(clip);
  EXPECT_THAT(clip->samples(), ElementsAre(0.25f));

  // Each input is paired with a piece of its message, so a refusal for another reason fails too.
  struct Bad {
    std::vector<std::uint8_t> bytes;
    const char* error;
  };
  std::vector<std::uint8_t> truncated = Wav(1, 1, 8000, 16, {0, 0, 0, 0});
  // One of the four data bytes is left while the header still promises four.
  truncated.resize(truncated.size() - 3);
  const std::vector<Bad> bad = {
      {{'n', 'o', 'p', 'e'}, "not a RIFF WAVE file"},
      {truncated, "runs past the end"},
      {Wav(1, 3, 8000, 16, {0, 0, 0, 0, 0, 0}), "only mono and stereo"},
      {Wav(1, 1, 8000, 12, {0, 0}), "only PCM"},
      {Wav(2, 1, 8000, 16, {0, 0}), "only PCM"},
      {Wav(1, 1, 10, 16, {0, 0}), "sample rate"},
  };
  for (const Bad& b : bad) {
    std::string error;
    EXPECT_FALSE(audio::AudioClip::fromWav("bad", b.bytes, &error));
    EXPECT_THAT(error, ::testing::HasSubstr(b.error));
  }
}

TEST(MixerTest, PitchVolumeAndMuteApplyToVoicesAlreadyPlaying) {
  audio::Mixer mixer;
  const audio::SourceId source = mixer.addSource();
  mixer.playOneShot(source, Ramp("ramp", 100), 0.5f);
  // Pitch set after the one-shot started: the voice runs twice as fast.
  mixer.setPitch(source, 2.f);
  std::vector<float> out(10);
  // Output and clip share the rate of 1000, so only the pitch scales the step: 10 output frames at
  // pitch 2 move the voice 20 clip frames.
  mixer.mix(out.data(), 10, 1, 1000);
  EXPECT_NEAR(out[1], 0.02f * 0.5f, 1e-6f);  // frame 2 of the ramp at half volume
  EXPECT_NEAR(mixer.voices()[0].position, 20.0, 1e-9);
  mixer.setMute(source, true);
  mixer.mix(out.data(), 10, 1, 1000);
  EXPECT_THAT(out, ::testing::Each(0.f));
  EXPECT_NEAR(mixer.voices()[0].position, 40.0, 1e-9);  // a muted voice goes on
  mixer.advance(0.025);                                 // 25 ms at pitch 2: 50 frames more, 90 of 100
  EXPECT_TRUE(mixer.isPlaying(source));
  // 6 ms at pitch 2 is 12 frames: 90 + 12 passes the end at 100, and the voice is dropped.
  mixer.advance(0.006);
  EXPECT_FALSE(mixer.isPlaying(source));
}

TEST(MixerTest, StereoOutputOfAMonoClipAndTheSourcesOwnClip) {
  audio::Mixer mixer;
  const audio::SourceId a = mixer.addSource();
  const audio::SourceId b = mixer.addSource();
  mixer.play(a, Ramp("music", 1000));
  mixer.play(a, Ramp("music2", 1000));  // replaces the source's own clip
  mixer.playOneShot(b, Ramp("shot", 4), 1.f);
  std::vector<float> out(8);
  mixer.mix(out.data(), 4, 2, 1000);
  EXPECT_EQ(out[2], out[3]);  // one mono sample on both channels
  // Index 2 is the left sample of frame 1: 1/1000 from music2 plus 1/4 from the shot, as voices
  // are summed.
  EXPECT_NEAR(out[2], 0.001f + 0.25f, 1e-6f);
  // The four-frame shot ended within the four frames mixed, and the first music clip was replaced,
  // which leaves one voice.
  ASSERT_EQ(mixer.voices().size(), 1u);
  EXPECT_EQ(mixer.voices()[0].clip->name(), "music2");
  mixer.stop(a);
  EXPECT_FALSE(mixer.isPlaying(a));
}

class SourceTest : public ::testing::Test {
 protected:
  enginetest::ManualEngine m;
  enginetest::LogCapture logs;
  audio::RecordingAudio recording;
  // The engine is declared first, so it exists before attach and, as members die in reverse order,
  // is still there when the destructor detaches.
  SourceTest() { recording.attach(m.engine); }
  ~SourceTest() override { recording.detach(); }
};

TEST_F(SourceTest, ASourceSendsItsSettingsAndSoundsToTheBackendInOrder) {
  engine::SceneObject& o = m.engine.scene().create("UI");
  auto& source = o.addComponent<audio::AudioSource>();
  source.PlayOneShot(Ramp("Click", 100), 0.5f);
  source.pitch(1.2f);
  source.mute(true);
  // Assigning a clip sends nothing by itself; the record shows its name only with the Play that
  // follows.
  source.clip(Ramp("Theme", 100));
  source.Play();
  source.Stop();
  o.setActive(false);
  EXPECT_THAT(recording.take(),
              ElementsAre(Call{"addSource", "UI", "", 0.f}, Call{"pitch", "UI", "", 1.f}, Call{"volume", "UI", "", 1.f},
                          Call{"mute", "UI", "", 0.f}, Call{"PlayOneShot", "UI", "Click", 0.5f},
                          Call{"pitch", "UI", "", 1.2f}, Call{"mute", "UI", "", 1.f}, Call{"Play", "UI", "Theme", 0.f},
                          Call{"Stop", "UI", "", 0.f}, Call{"removeSource", "UI", "", 0.f}));
  // Off: nothing plays, and it says so.
  source.PlayOneShot(Ramp("Click", 100));
  EXPECT_TRUE(recording.take().empty());
  EXPECT_EQ(logs.count(engine::LogLevel::Warning, {"UI", "not active"}), 1u);
  // On again: the settings go with it.
  o.setActive(true);
  // The backend forgot the source when it was removed, so the component sends its kept values
  // again, pitch 1.2 and mute included. No Play is among them: the clip does not restart.
  EXPECT_THAT(recording.take(), ElementsAre(Call{"addSource", "UI", "", 0.f}, Call{"pitch", "UI", "", 1.2f},
                                            Call{"volume", "UI", "", 1.f}, Call{"mute", "UI", "", 1.f}));
}

TEST_F(SourceTest, OneShotsCountAsPlayingUntilTheirClipHasPlayedInRealTime) {
  engine::SceneObject& o = m.engine.scene().create("Pooled");
  auto& source = o.addComponent<audio::AudioSource>();
  m.frame(0.0);
  source.PlayOneShot(Ramp("Blip", 100, 1000));  // 0.1 s
  EXPECT_TRUE(source.isPlaying());
  m.engine.time().setTimeScale(0.f);  // sound does not follow the game's time scale
  m.frame(0.05);
  EXPECT_TRUE(source.isPlaying());
  // 0.05 + 0.06 = 0.11 s, just past the clip's 0.1 s.
  m.frame(0.06);
  EXPECT_FALSE(source.isPlaying());
  source.PlayOneShot(Ramp("Blip", 100, 1000));
  // Ends the sounds at once, with no frame run in between.
  recording.finishAll();
  EXPECT_FALSE(source.isPlaying());
}

TEST_F(SourceTest, ACloneCopiesTheSettingsOntoANewObject) {
  engine::SceneObject& o = m.engine.scene().create("Pooled Audio Source");
  auto& source = o.addComponent<audio::AudioSource>();
  source.pitch(0.8f);
  source.volume(0.4f);
  audio::AudioSource& copy = source.Clone();
  EXPECT_EQ(copy.sceneObject().name(), "Pooled Audio Source (Clone)");
  EXPECT_FLOAT_EQ(copy.pitch(), 0.8f);
  EXPECT_FLOAT_EQ(copy.volume(), 0.4f);
  EXPECT_NE(&copy, &source);
  // The clone's handle must point at the clone; one copied along with the settings would still
  // lead to the source.
  EXPECT_EQ(copy.pointer().get(), &copy);
}

TEST_F(SourceTest, ClipNamesStayInsideTheClipFolders) {
  recording.setClipFolders({TWINSPOT_SOUNDS_DIR});
  EXPECT_TRUE(recording.loadClip("Click"));
  EXPECT_EQ(recording.loadClip("Click"), recording.loadClip("Click"));  // kept by name
  EXPECT_FALSE(recording.loadClip("../sounds/Click"));
  EXPECT_FALSE(recording.loadClip("/etc/passwd"));
  EXPECT_FALSE(recording.loadClip("NoSuchClip"));
  // The parent path and the absolute path are refused as errors, while a plain name with no file
  // gives just a warning.
  EXPECT_EQ(logs.count(engine::LogLevel::Error, {"refused"}), 2u);
  EXPECT_EQ(logs.count(engine::LogLevel::Warning, {"NoSuchClip"}), 1u);
  EXPECT_FALSE(recording.hasDevice());
}

}  // namespace
