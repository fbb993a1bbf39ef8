#pragma once
// The screen: size in pixels, the safe area (the part free of notches and home bars, origin
// at the bottom left) and the pixel density. The window or a test sets them; the defaults are
// a portrait phone-sized screen without insets.
#include "platform/math/math.h"

namespace engine {

class Screen {
 public:
  int width() const { return width_; }
  int height() const { return height_; }
  float dpi() const { return dpi_; }
  // The full screen unless a safe area was set.
  math::Rect safeArea() const;

  // Sizes below 1 pixel are refused (logged); the last good size stays.
  bool setSize(int width, int height);
  // Clipped to the screen; an empty result is refused (logged) and the last one stays.
  bool setSafeArea(const math::Rect& area);
  void clearSafeArea() { hasSafeArea_ = false; }
  void setDpi(float dpi);

 private:
  int width_ = 1080;
  int height_ = 1920;
  float dpi_ = 96.f;
  math::Rect safeArea_{};
  bool hasSafeArea_ = false;
};

}  // namespace engine
