/*
 * Registers the options with CLI11 and turns their text into checked values. AddScreenOptions
 * binds each option to a string that the parse fills, so the ScreenOptionsText must outlive the
 * parse. CheckScreenOptions then handles size, strips and picture file in that order and returns
 * at the first bad one; an empty string counts as not given.
 */
#include "app/screen_options.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <system_error>

namespace {

// Also keeps the sum of two strips at 32768 or less, far from int overflow. The --screen message
// spells the number out, so change both together.
constexpr int kMaxPixels = 16384;

// A whole number in [min, max] that fills the text completely.
std::optional<int> WholeNumber(std::string_view text, int min, int max) {
  int value = 0;
  const char* end = text.data() + text.size();
  // from_chars skips no blanks and takes no plus sign, and a number too big for int comes back as
  // an error. "1080px" stops at the 'p', so ptr differs from end and the text is refused.
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value < min || value > max) return std::nullopt;
  return value;
}

}  // namespace

void AddScreenOptions(CLI::App& cli, ScreenOptionsText& text) {
  cli.add_option("--screenshot", text.screenshot,
                 "After the last frame, write the picture to this PNG file (drawn offscreen with --headless)")
      ->type_name("FILE");
  cli.add_option("--screen", text.screen,
                 "Screen size in pixels, WIDTHxHEIGHT (default: 1080x1920 headless, 540x960 in a window)")
      ->type_name("WxH");
  cli.add_option("--safe-area", text.safeArea,
                 "Unsafe strips at the top and bottom of the screen in pixels (default: 0,0)")
      ->type_name("TOP,BOTTOM");
}

// Look at `error` first: a good --screen followed by a bad --safe-area returns with width and
// height already filled in.
ScreenOptionsResult CheckScreenOptions(const ScreenOptionsText& text, int defaultHeight) {
  ScreenOptionsResult r;
  if (!text.screen.empty()) {
    // "1080x1920" splits into "1080" and "1920"; "1080x1920x2" leaves "1920x2", which fails. The
    // npos tests below matter because npos + 1 wraps to 0 and would read the whole text as the
    // height.
    const std::size_t x = text.screen.find_first_of("xX");
    const auto w =
        x == std::string::npos ? std::nullopt : WholeNumber(std::string_view(text.screen).substr(0, x), 1, kMaxPixels);
    const auto h =
        x == std::string::npos ? std::nullopt : WholeNumber(std::string_view(text.screen).substr(x + 1), 1, kMaxPixels);
    if (!w || !h) {
      r.error = "--screen: expected WIDTHxHEIGHT in whole pixels from 1 to 16384, for example 1080x1920; got '" +
                text.screen + "'";
      return r;
    }
    r.options.width = *w;
    r.options.height = *h;
  }
  if (!text.safeArea.empty()) {
    const std::size_t comma = text.safeArea.find(',');
    const auto top = comma == std::string::npos
                         ? std::nullopt
                         : WholeNumber(std::string_view(text.safeArea).substr(0, comma), 0, kMaxPixels);
    const auto bottom = comma == std::string::npos
                            ? std::nullopt
                            : WholeNumber(std::string_view(text.safeArea).substr(comma + 1), 0, kMaxPixels);
    if (!top || !bottom) {
      r.error = "--safe-area: expected TOP,BOTTOM in whole pixels of 0 or more, for example 80,40; got '" +
                text.safeArea + "'";
      return r;
    }
    // Uses the height just accepted from --screen, which is why the size is checked before the
    // strips.
    const int height = r.options.height.value_or(defaultHeight);
    // 80,40 on a height of 120 is refused, while a height of 121 leaves one row and passes.
    if (*top + *bottom >= height) {
      r.error = "--safe-area: the strips " + std::to_string(*top) + " and " + std::to_string(*bottom) +
                " leave nothing of a screen " + std::to_string(height) + " pixels high";
      return r;
    }
    r.options.safeTop = *top;
    r.options.safeBottom = *bottom;
  }
  if (!text.screenshot.empty()) {
    const std::filesystem::path path(text.screenshot);
    std::error_code ec;
    // A bare name such as out.png has no parent path, so the current folder is checked instead.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    if (!std::filesystem::is_directory(folder, ec)) {
      r.error = "--screenshot: the folder '" + folder.string() + "' does not exist";
      return r;
    }
    if (std::filesystem::is_directory(path, ec)) {
      r.error = "--screenshot: '" + path.string() + "' is a folder; give a file name such as out.png";
      return r;
    }
    r.options.screenshot = path;
  }
  return r;
}
