/*
 * Turns the bytes of a WAV file into interleaved floats. fromWav first walks the chunk list,
 * noting the format fields and where the sample data lies, then checks them, and only then
 * converts sample by sample. Refusals go through fail, which returns null and fills in the message
 * if the caller gave a place for it. The constructor has the last word on how many samples are
 * kept.
 */
#include "platform/audio/audio_clip.h"

#include <cstring>
#include <utility>

namespace audio {
namespace {

// Built byte by byte, lowest first, so p needs no alignment and the host's byte order does not
// matter.
std::uint32_t u32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::shared_ptr<AudioClip> fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return nullptr;
}

}  // namespace

AudioClip::AudioClip(std::string name, int frequency, int channels, std::vector<float> samples)
    : name_(std::move(name)),
      frequency_(frequency > 0 ? frequency : 0),
      channels_(channels > 0 ? channels : 0),
      samples_(std::move(samples)) {
  // Drops a trailing partial frame, so the size is a multiple of the channel count: 7 stereo
  // samples become 6, or 3 frames.
  if (channels_ > 0) samples_.resize(samples_.size() - samples_.size() % static_cast<std::size_t>(channels_));
}

std::shared_ptr<AudioClip> AudioClip::fromWav(std::string name, std::span<const std::uint8_t> bytes,
                                              std::string* error) {
  const std::uint8_t* p = bytes.data();
  const std::size_t size = bytes.size();
  if (size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0)
    return fail(error, "not a RIFF WAVE file");
  int format = 0, channels = 0, bits = 0;
  std::uint32_t rate = 0;
  const std::uint8_t* data = nullptr;
  std::size_t dataSize = 0;
  for (std::size_t at = 12; at + 8 <= size;) {
    const std::uint32_t chunk = u32(p + at + 4);
    const std::size_t body = at + 8;
    // Subtracting keeps the test free of overflow; body is at most size because the loop asks for
    // 8 header bytes.
    if (chunk > size - body) return fail(error, "a chunk runs past the end of the file");
    if (std::memcmp(p + at, "fmt ", 4) == 0) {
      if (chunk < 16) return fail(error, "the format chunk is too short");
      format = u16(p + body);
      channels = u16(p + body + 2);
      rate = u32(p + body + 4);
      bits = u16(p + body + 14);
      if (format == 0xFFFE && chunk >= 26) format = u16(p + body + 24);  // extensible: the sub-format
    } else if (std::memcmp(p + at, "data", 4) == 0) {
      data = p + body;
      dataSize = chunk;
    }
    // Chunks start at even offsets: a body of 5 bytes is followed by one pad byte, so the walk
    // moves 6.
    at = body + chunk + (chunk & 1u);
  }
  if (!data) return fail(error, "no data chunk");
  // Without a format chunk channels is still 0 and is refused here.
  if (channels < 1 || channels > 2) return fail(error, "only mono and stereo are read");
  if (rate < 1000 || rate > 384000) return fail(error, "the sample rate is out of range");
  const bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24);
  const bool floats = format == 3 && bits == 32;
  if (!pcm && !floats) return fail(error, "only PCM of 8, 16 or 24 bits and 32-bit float are read");
  const std::size_t width = static_cast<std::size_t>(bits / 8);
  const std::size_t count = dataSize / width;
  std::vector<float> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* s = data + i * width;
    switch (bits) {
      case 8:
        samples[i] = (static_cast<float>(s[0]) - 128.f) / 128.f;
        break;
      case 16:
        samples[i] = static_cast<float>(static_cast<std::int16_t>(u16(s))) / 32768.f;
        break;
      case 24: {
        std::int32_t v = std::int32_t(s[0]) | std::int32_t(s[1]) << 8 | std::int32_t(s[2]) << 16;
        // Restores the sign of a 24-bit value: 0xFFFFFF is 16777215, and less 16777216 that gives
        // -1.
        if (v & 0x800000) v -= 0x1000000;
        samples[i] = static_cast<float>(v) / 8388608.f;
        break;
      }
      default: {
        float f;
        std::memcpy(&f, s, 4);
        samples[i] = f;
      }
    }
  }
  return std::make_shared<AudioClip>(std::move(name), static_cast<int>(rate), channels, std::move(samples));
}

}  // namespace audio
