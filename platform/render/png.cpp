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

}  // namespace

// Each row is filtered on its own and deflated into IDAT chunks as the output buffer fills:
// the writer holds one row and one chunk.
struct PngWriter::Impl {
  std::filesystem::path path, part;
  std::unique_ptr<std::FILE, FileCloser> file;
  z_stream z{};
  bool deflating = false;
  bool failed = false;
  bool created = false;  // the partial file exists
  int width = 0, height = 0, rowsAdded = 0;
  std::vector<std::uint8_t> row, out;

  ~Impl() {
    if (deflating) deflateEnd(&z);
  }

  // Deflates what is in z.next_in (all of it, or to the end with Z_FINISH) into chunks.
  bool pump(int flush) {
    for (;;) {
      const int r = deflate(&z, flush);
      if (r == Z_STREAM_ERROR) return false;
      if (z.avail_out == 0) {
        if (!writeChunk(file.get(), "IDAT", out.data(), out.size())) return false;
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        continue;
      }
      if (flush == Z_FINISH ? r == Z_STREAM_END : z.avail_in == 0) return true;
    }
  }

  // Closes and removes the partial file (nothing once it has been renamed into place).
  void abandon() {
    file.reset();
    if (deflating) deflateEnd(&z);
    deflating = false;
    std::error_code error;
    if (created) std::filesystem::remove(part, error);
    created = false;
  }
};

PngWriter::PngWriter() = default;
PngWriter::~PngWriter() {
  if (impl_) impl_->abandon();
}

bool PngWriter::open(const std::filesystem::path& path, int width, int height) {
  if (impl_) impl_->abandon();
  impl_.reset();
  if (width <= 0 || height <= 0) {
    engine::logError("Cannot write '{}': the picture is empty", path.string());
    return false;
  }
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  // Written beside the target and renamed over it when whole: a failed write leaves the
  // file that was there (or nothing), never half a picture.
  impl->part = path;
  impl->part += ".part";
  impl->width = width;
  impl->height = height;
  impl->file.reset(std::fopen(impl->part.string().c_str(), "wb"));
  bool ok = impl->file != nullptr;
  impl->created = ok;
  if (ok) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::uint8_t header[13];
    putBigEndian(header, static_cast<std::uint32_t>(width));
    putBigEndian(header + 4, static_cast<std::uint32_t>(height));
    header[8] = 8;  // bits per channel
    header[9] = 6;  // RGBA
    header[10] = header[11] = header[12] = 0;
    ok = std::fwrite(kSignature, 1, 8, impl->file.get()) == 8 &&
         writeChunk(impl->file.get(), "IHDR", header, sizeof header) && deflateInit(&impl->z, kDeflateLevel) == Z_OK;
    impl->deflating = ok;
  }
  if (!ok) {
    engine::logError("Cannot write the picture '{}'", path.string());
    impl->abandon();
    return false;
  }
  impl->row.resize(static_cast<std::size_t>(width) * 4 + 1);
  impl->out.resize(kChunkBytes);
  impl->z.next_out = impl->out.data();
  impl->z.avail_out = static_cast<uInt>(impl->out.size());
  impl_ = std::move(impl);
  return true;
}

bool PngWriter::addRows(const std::uint8_t* rgba, int count) {
  if (!impl_ || impl_->failed) return false;
  Impl& w = *impl_;
  if (count < 0 || count > w.height - w.rowsAdded) {
    engine::logError("Cannot write the picture '{}': rows past its {} rows", w.path.string(), w.height);
    w.failed = true;
    return false;
  }
  const std::size_t stride = static_cast<std::size_t>(w.width) * 4;
  for (int y = 0; y < count; ++y) {
    const std::uint8_t* src = rgba + static_cast<std::size_t>(y) * stride;
    w.row[0] = kSubFilter;
    std::memcpy(w.row.data() + 1, src, 4);
    for (std::size_t i = 4; i < stride; ++i) w.row[i + 1] = static_cast<std::uint8_t>(src[i] - src[i - 4]);
    w.z.next_in = w.row.data();
    w.z.avail_in = static_cast<uInt>(w.row.size());
    if (!w.pump(Z_NO_FLUSH)) {
      engine::logError("Cannot write the picture '{}'", w.path.string());
      w.failed = true;
      return false;
    }
  }
  w.rowsAdded += count;
  return true;
}

bool PngWriter::finish() {
  if (!impl_) return false;
  Impl& w = *impl_;
  bool ok = !w.failed;
  if (ok && w.rowsAdded != w.height) {
    engine::logError("Cannot write the picture '{}': {} of its {} rows came", w.path.string(), w.rowsAdded, w.height);
    ok = false;
  }
  if (ok) {
    ok = w.pump(Z_FINISH) &&
         (w.z.avail_out == w.out.size() ||
          writeChunk(w.file.get(), "IDAT", w.out.data(), w.out.size() - w.z.avail_out)) &&
         writeChunk(w.file.get(), "IEND", nullptr, 0);
    ok = std::fclose(w.file.release()) == 0 && ok;
  }
  std::error_code error;
  if (ok) {
    std::filesystem::rename(w.part, w.path, error);
    ok = !error;
    w.created = !ok;
  }
  if (!ok && !w.failed) engine::logError("Cannot write the picture '{}'", w.path.string());
  w.abandon();
  impl_.reset();
  return ok;
}

bool writePng(const std::filesystem::path& path, const Image& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
    engine::logError("Cannot write '{}': the picture is empty or malformed", path.string());
    return false;
  }
  PngWriter writer;
  return writer.open(path, image.width, image.height) && writer.addRows(image.pixels.data(), image.height) &&
         writer.finish();
}

bool writePng(const std::filesystem::path& path, int width, int height, const PictureRows& rows) {
  if (width <= 0 || height <= 0 || !rows) {
    engine::logError("Cannot write '{}': the picture is empty", path.string());
    return false;
  }
  PngWriter writer;
  if (!writer.open(path, width, height)) return false;
  // The picture's rows, fetched a band at a time: the picture is never held whole.
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> band(stride * static_cast<std::size_t>(std::min(height, kBandRows)));
  for (int first = 0; first < height; first += kBandRows) {
    const int count = std::min(kBandRows, height - first);
    if (!rows(first, count, band.data())) {
      engine::logError("The picture's rows {} to {} could not be read", first, first + count - 1);
      engine::logError("Cannot write the picture '{}'", path.string());
      return false;  // the writer leaves the old file
    }
    if (!writer.addRows(band.data(), count)) return false;
  }
  return writer.finish();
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
