// The executable's picture: a headless screenshot needs no display and shows the first
// screen; headless without one draws nothing; bad screen options are refused with exit code 2;
// and the window under Xvfb opens, draws, takes a click and closes with the normal tear-down.
#include "app/run_support.h"
#include "platform/render/renderer.h"

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace {

class RenderRunTest : public apptest::ExecutableTest {
 protected:
  // Runs the command with no display at all.
  int Run(const std::string& command) { return RunShell("env -u DISPLAY -u WAYLAND_DISPLAY " + command); }
  int RunApp(const std::string& args) {
    return Run(std::string("'") + TWINSPOT_EXE + "' --data-dir '" + (dir / "data").string() + "' " + args);
  }
  std::string Log() { return apptest::ReadFile(dir / "data" / "twinspot.log"); }
};

TEST_F(RenderRunTest, HeadlessScreenshotNeedsNoDisplay) {
  const std::filesystem::path png = dir / "out.png";
  // The board is built once the start-up gates have opened (after the remote-configuration
  // fetch).
  ASSERT_EQ(RunApp("--headless --frames 15 --screenshot '" + png.string() + "'"), 0) << Output();
  render::Image image;
  ASSERT_TRUE(render::readPng(png, image));
  EXPECT_EQ(image.width, 1080);
  EXPECT_EQ(image.height, 1920);
  // The hosted game's first board is in the picture: not the app camera's clear colour at
  // the centre, and the many colours of blocks, icons, box and tray.
  const std::uint8_t* centre = &image.pixels[(static_cast<size_t>(960) * 1080 + 540) * 4];
  EXPECT_FALSE(std::abs(centre[0] - 97) <= 2 && std::abs(centre[1] - 158) <= 2 && std::abs(centre[2] - 237) <= 2);
  std::set<std::uint32_t> colours;
  for (size_t i = 0; i + 3 < image.pixels.size(); i += 4 * 97)
    colours.insert(image.pixels[i] << 16 | image.pixels[i + 1] << 8 | image.pixels[i + 2]);
  EXPECT_GT(colours.size(), 20u);
  EXPECT_NE(Log().find("Renderer: gl offscreen"), std::string::npos) << Log();
}

TEST_F(RenderRunTest, ScreenSizeAndSafeAreaShapeThePicture) {
  const std::filesystem::path png = dir / "small.png";
  ASSERT_EQ(RunApp("--headless --frames 2 --screen 540x960 --safe-area 80,40 --screenshot '" + png.string() + "'"), 0)
      << Output();
  render::Image image;
  ASSERT_TRUE(render::readPng(png, image));
  EXPECT_EQ(image.width, 540);
  EXPECT_EQ(image.height, 960);
  EXPECT_NE(Log().find("Screen 540 x 960, safe area from y 40 to 880"), std::string::npos) << Log();
}

TEST_F(RenderRunTest, HeadlessWithoutScreenshotDrawsNothing) {
  ASSERT_EQ(RunApp("--headless --frames 3"), 0) << Output();
  EXPECT_NE(Log().find("Renderer: null"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("OpenGL"), std::string::npos) << Log();
}

TEST_F(RenderRunTest, BadScreenOptionsAreRefusedWithExitCodeTwo) {
  struct Case {
    std::string args;
    std::string option;
  };
  const std::string missingFolder = (dir / "no" / "such" / "out.png").string();
  const Case cases[] = {
      {"--screen 0x100", "--screen"},
      {"--screen 1080", "--screen"},
      {"--screen 10x10x10", "--screen"},
      {"--screen wide", "--screen"},
      {"--screen 99999x100", "--screen"},
      {"--safe-area 80", "--safe-area"},
      {"--safe-area -1,40", "--safe-area"},
      {"--safe-area 80,forty", "--safe-area"},
      {"--safe-area 1000,1000", "--safe-area"},
      {"--screenshot '" + missingFolder + "'", "--screenshot"},
      {"--screenshot '" + dir.string() + "'", "--screenshot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(RunApp("--headless --frames 1 " + c.args), 2) << Output();
    EXPECT_NE(Output().find(c.option + ":"), std::string::npos) << Output();
    EXPECT_FALSE(std::filesystem::exists(dir / "data" / "settings.sqlite3")) << "refused before the app starts";
  }
}

TEST_F(RenderRunTest, WindowOpensDrawsTakesAClickAndClosesCleanly) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  const std::filesystem::path data = dir / "data";
  std::filesystem::create_directories(data);
  const std::string driver = std::string(TWINSPOT_SOURCE_DIR) + "/tests/app/window_driver.py";
  const std::string command = "xvfb-run -a -s '-screen 0 800x1100x24' python3 '" + driver + "' '" +
                              (data / "twinspot.log").string() + "' '" + TWINSPOT_EXE + "' --data-dir '" +
                              data.string() + "' --log-level debug";
  ASSERT_EQ(Run(command), 0) << Output() << "\n" << Log();
  const std::string log = Log();
  for (const char* line : {"Renderer: gl in a window", "Pointer down at (270, 720)", "Pointer up at (270, 720)",
                           "The window was closed", "stopped after"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
}

}  // namespace
