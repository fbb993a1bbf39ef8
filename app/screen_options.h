#pragma once
// The command-line options of the picture and the screen:
//   --screenshot FILE     after the last frame, write what was drawn to FILE as a PNG (with
//                         --headless the picture is drawn offscreen; no display needed)
//   --screen WxH          the screen size in pixels (the window's size in windowed mode)
//   --safe-area TOP,BOTTOM  the screen's unsafe strips at the top and bottom, in pixels
// Headless without --screenshot draws nothing (the null renderer).
#include <filesystem>
#include <optional>
#include <string>

namespace CLI {
class App;
}

struct ScreenOptions {
  std::optional<std::filesystem::path> screenshot;
  std::optional<int> width, height;
  int safeTop = 0, safeBottom = 0;
  bool offscreen = false;  // headless: draw offscreen even without --screenshot (a script's pictures)
};

// The options as typed, checked by CheckScreenOptions after the parse.
struct ScreenOptionsText {
  std::string screenshot, screen, safeArea;
};

void AddScreenOptions(CLI::App& cli, ScreenOptionsText& text);

// The options, or a message naming the option and what is wrong with it (the app prints it
// and exits with code 2). `defaultHeight` is the screen height used when --screen is absent.
struct ScreenOptionsResult {
  ScreenOptions options;
  std::string error;
};
ScreenOptionsResult CheckScreenOptions(const ScreenOptionsText& text, int defaultHeight);
