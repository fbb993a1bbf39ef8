#include "platform/engine/log.h"
#include "platform/render/renderer.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstring>

namespace render {

bool writePng(const std::filesystem::path& path, const Image& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
    engine::logError("Cannot write '{}': the picture is empty or malformed", path.string());
    return false;
  }
  if (!stbi_write_png(path.string().c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4)) {
    engine::logError("Cannot write the picture '{}'", path.string());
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
