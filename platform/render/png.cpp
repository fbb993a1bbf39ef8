#include "platform/engine/log.h"
#include "platform/render/renderer.h"

#include <stb_image.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

namespace render {

namespace {

// Screenshots are written often and read rarely: a fast deflate level and one cheap filter
// (each byte minus the one a pixel to its left) cost a little size and save most of the time.
constexpr int kDeflateLevel = 2;
constexpr std::uint8_t kSubFilter = 1;
constexpr std::size_t kChunkBytes = 64 * 1024;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

void putBigEndian(std::uint8_t* out, std::uint32_t v) {
  out[0] = static_cast<std::uint8_t>(v >> 24);
  out[1] = static_cast<std::uint8_t>(v >> 16);
  out[2] = static_cast<std::uint8_t>(v >> 8);
  out[3] = static_cast<std::uint8_t>(v);
}

bool writeChunk(std::FILE* f, const char (&type)[5], const std::uint8_t* data, std::size_t size) {
  std::uint8_t head[8];
  putBigEndian(head, static_cast<std::uint32_t>(size));
  std::memcpy(head + 4, type, 4);
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
  if (size) crc = crc32(crc, data, static_cast<uInt>(size));
  std::uint8_t tail[4];
  putBigEndian(tail, static_cast<std::uint32_t>(crc));
  return std::fwrite(head, 1, 8, f) == 8 && (size == 0 || std::fwrite(data, 1, size, f) == size) &&
         std::fwrite(tail, 1, 4, f) == 4;
}

// Rows asked for at a time: at 1080 pixels a row, 270 KB instead of the 8 MB picture.
constexpr int kBandRows = 64;

// The picture's rows, fetched a band at a time, filtered one row at a time and deflated into
// IDAT chunks as the output buffer fills: the encoder holds one band, one row and one chunk.
bool writeImageData(std::FILE* f, int width, int height, const PictureRows& rows) {
  z_stream z{};
  if (deflateInit(&z, kDeflateLevel) != Z_OK) return false;
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> band(stride * static_cast<std::size_t>(std::min(height, kBandRows)));
  std::vector<std::uint8_t> row(stride + 1);
  std::vector<std::uint8_t> out(kChunkBytes);
  bool ok = true;
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  int bandFirst = 0, bandCount = 0;
  for (int y = 0; y <= height && ok; ++y) {
    const bool last = y == height;
    if (!last) {
      if (y == bandFirst + bandCount) {
        bandFirst = y;
        bandCount = std::min(kBandRows, height - y);
        if (!rows(bandFirst, bandCount, band.data())) {
          engine::logError("The picture's rows {} to {} could not be read", bandFirst, bandFirst + bandCount - 1);
          ok = false;
          break;
        }
      }
      const std::uint8_t* src = band.data() + static_cast<std::size_t>(y - bandFirst) * stride;
      row[0] = kSubFilter;
      std::memcpy(row.data() + 1, src, 4);
      for (std::size_t i = 4; i < stride; ++i) row[i + 1] = static_cast<std::uint8_t>(src[i] - src[i - 4]);
      z.next_in = row.data();
      z.avail_in = static_cast<uInt>(row.size());
    }
    const int flush = last ? Z_FINISH : Z_NO_FLUSH;
    for (;;) {
      const int r = deflate(&z, flush);
      if (r == Z_STREAM_ERROR) {
        ok = false;
        break;
      }
      if (z.avail_out == 0) {
        ok = writeChunk(f, "IDAT", out.data(), out.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        if (!ok) break;
        continue;
      }
      if (last ? r == Z_STREAM_END : z.avail_in == 0) break;
    }
  }
  if (ok && z.avail_out < out.size()) ok = writeChunk(f, "IDAT", out.data(), out.size() - z.avail_out);
  deflateEnd(&z);
  return ok;
}

}  // namespace

bool writePng(const std::filesystem::path& path, const Image& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
    engine::logError("Cannot write '{}': the picture is empty or malformed", path.string());
    return false;
  }
  const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
  return writePng(path, image.width, image.height, [&](int first, int count, std::uint8_t* out) {
    std::memcpy(out, image.pixels.data() + static_cast<std::size_t>(first) * stride,
                static_cast<std::size_t>(count) * stride);
    return true;
  });
}

bool writePng(const std::filesystem::path& path, int width, int height, const PictureRows& rows) {
  if (width <= 0 || height <= 0 || !rows) {
    engine::logError("Cannot write '{}': the picture is empty", path.string());
    return false;
  }
  // Written beside the target and renamed over it when whole: a failed write leaves the
  // file that was there (or nothing), never half a picture.
  std::filesystem::path part = path;
  part += ".part";
  bool ok = false, opened = false;
  {
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(part.string().c_str(), "wb"));
    opened = f != nullptr;
    if (opened) {
      static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
      std::uint8_t header[13];
      putBigEndian(header, static_cast<std::uint32_t>(width));
      putBigEndian(header + 4, static_cast<std::uint32_t>(height));
      header[8] = 8;  // bits per channel
      header[9] = 6;  // RGBA
      header[10] = header[11] = header[12] = 0;
      ok = std::fwrite(kSignature, 1, 8, f.get()) == 8 && writeChunk(f.get(), "IHDR", header, sizeof header) &&
           writeImageData(f.get(), width, height, rows) && writeChunk(f.get(), "IEND", nullptr, 0);
      ok = std::fclose(f.release()) == 0 && ok;
    }
  }
  std::error_code error;
  if (ok) {
    std::filesystem::rename(part, path, error);
    ok = !error;
  }
  if (!ok) {
    engine::logError("Cannot write the picture '{}'", path.string());
    if (opened) std::filesystem::remove(part, error);
    return false;
  }
  return true;
}

bool readPng(const std::filesystem::path& path, Image& image) {
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(path.string().c_str(), &w, &h, &n, 4);
  if (!data) {
    engine::logError("Cannot read the picture '{}': {}", path.string(), stbi_failure_reason());
    return false;
  }
  image.width = w;
  image.height = h;
  image.pixels.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(data);
  return true;
}

}  // namespace render
