// Makes the puzzle's icon art at build time and writes it as a C++ source of RGBA bytes:
//   make_icons <emoji font> <output .cpp> [preview .png]
// The block icons are colour emoji (fruit, animals, everyday things) rendered from the font's
// bitmap strike with FreeType and set on a white disc; the Same-boost icon, the boost
// buttons' icons and the tutorial's finger are drawn here. The preview, when asked for, is every icon side by
// side on the block colours, at full size and at tray size.
#include <ft2build.h>
#include FT_FREETYPE_H
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 128;  // pixels per side of every icon

struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;  // premultiplied
};

// An icon being made: kSize x kSize premultiplied pixels, row 0 at the top.
using Canvas = std::vector<Rgba>;

// Paints `src` over `dst`.
void Over(Rgba& dst, const Rgba& src) {
  const float k = 1.f - src.a;
  dst = {src.r + dst.r * k, src.g + dst.g * k, src.b + dst.b * k, src.a + dst.a * k};
}

// Coverage of a shape at a pixel, from 4 x 4 samples; x and y in [-1, 1], y up.
template <class Inside>
float Coverage(int px, int py, Inside inside) {
  constexpr int kSamples = 4;
  int hits = 0;
  for (int sy = 0; sy < kSamples; ++sy) {
    for (int sx = 0; sx < kSamples; ++sx) {
      const float x = (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / kSamples) / kSize * 2.f - 1.f;
      const float y = 1.f - (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kSamples) / kSize * 2.f;
      if (inside(x, y)) ++hits;
    }
  }
  return static_cast<float>(hits) / (kSamples * kSamples);
}

// The white disc every icon sits on, with a soft grey edge so it reads on a pale body too.
Canvas Disc() {
  Canvas canvas(kSize * kSize);
  for (int py = 0; py < kSize; ++py) {
    for (int px = 0; px < kSize; ++px) {
      const float edge = Coverage(px, py, [](float x, float y) { return x * x + y * y < 0.96f * 0.96f; });
      const float face = Coverage(px, py, [](float x, float y) { return x * x + y * y < 0.9f * 0.9f; });
      Rgba& c = canvas[static_cast<std::size_t>(py * kSize + px)];
      Over(c, {0.78f * edge, 0.78f * edge, 0.8f * edge, edge});
      Over(c, {face, face, face, face});
    }
  }
  return canvas;
}

// --- emoji ---------------------------------------------------------------------------------

struct Glyph {
  int width = 0, height = 0;
  std::vector<Rgba> pixels;  // premultiplied, row 0 at the top
  Rgba at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    return pixels[static_cast<std::size_t>(y * width + x)];
  }
  Rgba bilinear(float x, float y) const {
    const float fx = x - 0.5f, fy = y - 0.5f;
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
    const Rgba a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    auto mix = [&](float va, float vb, float vc, float vd) {
      return (va * (1 - tx) + vb * tx) * (1 - ty) + (vc * (1 - tx) + vd * tx) * ty;
    };
    return {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b), mix(a.a, b.a, c.a, d.a)};
  }
};

bool LoadGlyph(FT_Face face, unsigned codepoint, Glyph& glyph) {
  const FT_UInt index = FT_Get_Char_Index(face, codepoint);
  if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_COLOR) != 0) return false;
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_BGRA) return false;
  glyph.width = static_cast<int>(bitmap.width);
  glyph.height = static_cast<int>(bitmap.rows);
  glyph.pixels.resize(static_cast<std::size_t>(glyph.width * glyph.height));
  for (int y = 0; y < glyph.height; ++y) {
    for (int x = 0; x < glyph.width; ++x) {
      const unsigned char* p = bitmap.buffer + y * bitmap.pitch + x * 4;  // premultiplied B, G, R, A
      glyph.pixels[static_cast<std::size_t>(y * glyph.width + x)] = {p[2] / 255.f, p[1] / 255.f, p[0] / 255.f,
                                                                     p[3] / 255.f};
    }
  }
  return true;
}

// The glyph's drawn part (alpha above a trace), so every emoji is centred and sized alike.
void DrawnBox(const Glyph& glyph, int& x0, int& y0, int& x1, int& y1) {
  x0 = glyph.width, y0 = glyph.height, x1 = -1, y1 = -1;
  for (int y = 0; y < glyph.height; ++y) {
    for (int x = 0; x < glyph.width; ++x) {
      if (glyph.at(x, y).a < 0.05f) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
}

// The emoji fitted into a square of `share` of the icon, centred, over the disc. Each icon
// pixel averages 4 x 4 bilinear samples of the glyph, so the picture shrinks without grain.
Canvas EmojiIcon(const Glyph& glyph, float share) {
  Canvas canvas = Disc();
  int x0, y0, x1, y1;
  DrawnBox(glyph, x0, y0, x1, y1);
  const float w = static_cast<float>(x1 - x0 + 1), h = static_cast<float>(y1 - y0 + 1);
  const float target = share * kSize;
  const float scale = std::max(w, h) / target;  // glyph pixels per icon pixel
  const float cx = static_cast<float>(x0) + w * 0.5f, cy = static_cast<float>(y0) + h * 0.5f;
  constexpr int kSamples = 4;
  for (int py = 0; py < kSize; ++py) {
    for (int px = 0; px < kSize; ++px) {
      Rgba sum;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const float ix = static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / kSamples - kSize * 0.5f;
          const float iy = static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kSamples - kSize * 0.5f;
          const Rgba s = glyph.bilinear(cx + ix * scale, cy + iy * scale);
          sum.r += s.r, sum.g += s.g, sum.b += s.b, sum.a += s.a;
        }
      }
      constexpr float n = kSamples * kSamples;
      Over(canvas[static_cast<std::size_t>(py * kSize + px)], {sum.r / n, sum.g / n, sum.b / n, sum.a / n});
    }
  }
  return canvas;
}

// --- drawn symbols -------------------------------------------------------------------------

struct Vec2 {
  float x, y;
};

bool InPolygon(const std::vector<Vec2>& poly, float x, float y) {
  bool inside = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Vec2& a = poly[i];
    const Vec2& b = poly[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

std::vector<Vec2> Star(int points, float outer, float inner) {
  std::vector<Vec2> poly;
  for (int i = 0; i < points * 2; ++i) {
    const float angle = 1.5707963f + 3.14159265f * static_cast<float>(i) / static_cast<float>(points);
    const float r = i % 2 == 0 ? outer : inner;
    poly.push_back({r * std::cos(angle), r * std::sin(angle)});
  }
  return poly;
}

// A bright symbol with a dark rim on the disc.
Canvas SymbolIcon(Rgba color, const std::function<bool(float, float)>& shape) {
  Canvas canvas = Disc();
  const Rgba rim{color.r * 0.45f, color.g * 0.45f, color.b * 0.45f, 1.f};
  for (int py = 0; py < kSize; ++py) {
    for (int px = 0; px < kSize; ++px) {
      const float outline = Coverage(px, py, [&](float x, float y) { return shape(x * 1.14f, y * 1.14f); });
      const float symbol = Coverage(px, py, shape);
      Rgba& c = canvas[static_cast<std::size_t>(py * kSize + px)];
      Over(c, {rim.r * outline, rim.g * outline, rim.b * outline, outline});
      Over(c, {color.r * symbol, color.g * symbol, color.b * symbol, symbol});
    }
  }
  return canvas;
}

Canvas SameIcon() {  // a four-pointed sparkle
  const auto sparkle = Star(4, 0.64f, 0.17f);
  return SymbolIcon({0.55f, 0.2f, 0.95f, 1}, [sparkle](float x, float y) { return InPolygon(sparkle, x, y); });
}

Canvas BoostMatchIcon() {  // three blocks in a row
  return SymbolIcon({0.98f, 0.55f, 0.12f, 1}, [](float x, float y) {
    const float cx = x < -0.22f ? -0.44f : (x > 0.22f ? 0.44f : 0.f);
    return std::abs(x - cx) < 0.17f && std::abs(y) < 0.17f;
  });
}

Canvas BoostShuffleIcon() {  // a ring with a gap and an arrow head
  const std::vector<Vec2> head{{0.2f, 0.12f}, {0.78f, 0.12f}, {0.49f, -0.28f}};
  return SymbolIcon({0.16f, 0.55f, 0.95f, 1}, [head](float x, float y) {
    const float r = std::sqrt(x * x + y * y);
    const bool ring = r > 0.36f && r < 0.56f && !(x > 0.f && y > 0.f && y < 0.5f);
    return ring || InPolygon(head, x, y);
  });
}

Canvas BoostSameIcon() {  // a sparkle
  const auto sparkle = Star(4, 0.66f, 0.2f);
  return SymbolIcon({0.62f, 0.3f, 0.92f, 1}, [sparkle](float x, float y) { return InPolygon(sparkle, x, y); });
}

// The tutorial's pointing hand, up or pressed: a pale fill with a dark rim, no disc.
bool Capsule(float x, float y, float x0, float y0, float x1, float y1, float r) {
  const float dx = x1 - x0, dy = y1 - y0;
  const float t = std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0.f, 1.f);
  const float ex = x - (x0 + t * dx), ey = y - (y0 + t * dy);
  return ex * ex + ey * ey < r * r;
}

bool Finger(float x, float y, bool pressed) {
  const float s = pressed ? 0.92f : 1.f;
  x /= s;
  y = (y + (pressed ? 0.04f : 0.f)) / s;
  // The pointing finger up from the fist, the fist, and the thumb.
  return Capsule(x, y, -0.05f, 0.72f, -0.05f, -0.1f, 0.17f) || Capsule(x, y, -0.05f, -0.45f, 0.25f, -0.45f, 0.4f) ||
         Capsule(x, y, -0.45f, -0.15f, -0.3f, -0.45f, 0.16f);
}

Canvas FingerIcon(bool pressed) {
  constexpr Rgba kFill{1.f, 0.98f, 0.95f, 1.f}, kRim{0.2f, 0.18f, 0.25f, 1.f};
  constexpr float kRimWidth = 0.08f;
  Canvas canvas(kSize * kSize);
  for (int py = 0; py < kSize; ++py) {
    for (int px = 0; px < kSize; ++px) {
      const float inner = Coverage(px, py, [&](float x, float y) { return Finger(x, y, pressed); });
      const float outer = Coverage(px, py, [&](float x, float y) {
        const float w = kRimWidth;
        return !Finger(x, y, pressed) &&
               (Finger(x * (1.f + w), y * (1.f + w), pressed) || Finger(x, y + w, pressed) ||
                Finger(x, y - w, pressed) || Finger(x + w, y, pressed) || Finger(x - w, y, pressed));
      });
      const float a = std::min(1.f, inner + outer);
      if (a <= 0.f) continue;
      const float k = a / (inner + outer);  // premultiplied
      canvas[static_cast<std::size_t>(py * kSize + px)] = {(inner * kFill.r + outer * kRim.r) * k,
                                                           (inner * kFill.g + outer * kRim.g) * k,
                                                           (inner * kFill.b + outer * kRim.b) * k, a};
    }
  }
  return canvas;
}

// --- output --------------------------------------------------------------------------------

// Straight-alpha RGBA bytes, rows from the bottom as textures hold them.
std::vector<std::uint8_t> Bytes(const Canvas& canvas) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(canvas.size() * 4);
  for (int y = kSize - 1; y >= 0; --y) {
    for (int x = 0; x < kSize; ++x) {
      const Rgba& c = canvas[static_cast<std::size_t>(y * kSize + x)];
      const float a = std::clamp(c.a, 0.f, 1.f);
      auto channel = [a](float v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(a > 0.f ? v / a : 0.f, 0.f, 1.f) * 255.f));
      };
      bytes.insert(bytes.end(),
                   {channel(c.r), channel(c.g), channel(c.b), static_cast<std::uint8_t>(std::lround(a * 255.f))});
    }
  }
  return bytes;
}

// A string literal of the bytes: printable characters as they are, the rest as octal escapes.
void WriteLiteral(std::ostream& out, const std::vector<std::uint8_t>& bytes) {
  std::size_t column = 0;
  bool lastWasOctal = false;
  out << "\"";
  for (std::uint8_t b : bytes) {
    if (column > 110) {
      out << "\"\n    \"";
      column = 0;
      lastWasOctal = false;
    }
    const bool digit = b >= '0' && b <= '7';
    if (b >= 32 && b < 127 && b != '"' && b != '\\' && b != '?' && !(digit && lastWasOctal)) {
      out << static_cast<char>(b);
      ++column;
      lastWasOctal = false;
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\%o", b);
      out << buffer;
      column += std::char_traits<char>::length(buffer);
      lastWasOctal = true;
    }
  }
  out << "\"";
}

struct Emoji {
  unsigned codepoint;
  const char* what;
};

// The block icons by type id. The first twelve (as many types as the largest level has) differ
// in outline and in their main colour, and go with the body colours of the same index.
constexpr std::array<Emoji, 16> kBlockEmoji{{
    {0x1F34E, "apple"},
    {0x1F98A, "fox"},
    {0x1F34C, "banana"},
    {0x1F438, "frog"},
    {0x1F42C, "dolphin"},
    {0x1F347, "grapes"},
    {0x1F437, "pig"},
    {0x26BD, "football"},
    {0x1F43B, "bear"},
    {0x1F418, "elephant"},
    {0x1F427, "penguin"},
    {0x1F33B, "sunflower"},
    {0x1F344, "mushroom"},
    {0x1F697, "car"},
    {0x1F369, "doughnut"},
    {0x1F419, "octopus"},
}};

void WritePreview(const std::string& path, const std::vector<Canvas>& icons) {
  // Row 1: full size on the block colours; row 2: the same at 48 px, about the tray's size.
  const std::array<std::array<float, 3>, 12> bodies{{{0.91f, 0.31f, 0.36f},
                                                     {0.98f, 0.63f, 0.25f},
                                                     {0.96f, 0.82f, 0.33f},
                                                     {0.36f, 0.73f, 0.44f},
                                                     {0.25f, 0.65f, 0.84f},
                                                     {0.49f, 0.36f, 0.65f},
                                                     {0.93f, 0.5f, 0.66f},
                                                     {0.31f, 0.8f, 0.77f},
                                                     {0.63f, 0.32f, 0.18f},
                                                     {0.58f, 0.65f, 0.65f},
                                                     {0.18f, 0.29f, 0.49f},
                                                     {0.72f, 0.85f, 0.28f}}};
  const int cell = kSize + 8, small = 48, count = static_cast<int>(icons.size());
  const int width = cell * count, height = cell + small + 8;
  std::vector<std::uint8_t> sheet(static_cast<std::size_t>(width * height * 3), 235);
  for (int i = 0; i < count; ++i) {
    const auto& body = bodies[static_cast<std::size_t>(i % 12)];
    for (int y = 0; y < height; ++y) {
      for (int x = i * cell; x < (i + 1) * cell; ++x) {
        for (int k = 0; k < 3; ++k)
          sheet[static_cast<std::size_t>((y * width + x) * 3 + k)] =
              static_cast<std::uint8_t>(body[static_cast<std::size_t>(k)] * 255.f);
      }
    }
    auto put = [&](int x, int y, const Rgba& c) {
      for (int k = 0; k < 3; ++k) {
        auto& v = sheet[static_cast<std::size_t>((y * width + x) * 3 + k)];
        const float src = k == 0 ? c.r : (k == 1 ? c.g : c.b);
        v = static_cast<std::uint8_t>(std::clamp(src + v / 255.f * (1.f - c.a), 0.f, 1.f) * 255.f);
      }
    };
    const Canvas& icon = icons[static_cast<std::size_t>(i)];
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) put(i * cell + 4 + x, 4 + y, icon[static_cast<std::size_t>(y * kSize + x)]);
    for (int y = 0; y < small; ++y) {
      for (int x = 0; x < small; ++x) {
        Rgba sum;
        const int step = kSize / small + 1;
        int n = 0;
        for (int sy = y * kSize / small; sy < std::min(kSize, y * kSize / small + step); ++sy)
          for (int sx = x * kSize / small; sx < std::min(kSize, x * kSize / small + step); ++sx, ++n) {
            const Rgba& c = icon[static_cast<std::size_t>(sy * kSize + sx)];
            sum.r += c.r, sum.g += c.g, sum.b += c.b, sum.a += c.a;
          }
        put(i * cell + 4 + x, cell + 4 + y, {sum.r / n, sum.g / n, sum.b / n, sum.a / n});
      }
    }
  }
  stbi_write_png(path.c_str(), width, height, 3, sheet.data(), width * 3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: make_icons <emoji font> <output.cpp> [preview.png]\n";
    return 2;
  }
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0) {
    std::cerr << "make_icons: cannot open the emoji font " << argv[1] << "\n";
    return 1;
  }
  // A colour bitmap font has fixed strikes; the largest gives the most detail to shrink from.
  int strike = 0;
  for (int i = 1; i < face->num_fixed_sizes; ++i)
    if (face->available_sizes[i].height > face->available_sizes[strike].height) strike = i;
  if (face->num_fixed_sizes == 0 || FT_Select_Size(face, strike) != 0) {
    std::cerr << "make_icons: " << argv[1] << " has no colour bitmap strike\n";
    return 1;
  }

  struct Named {
    std::string name;
    Canvas canvas;
  };
  std::vector<Named> blocks;
  for (const Emoji& emoji : kBlockEmoji) {
    Glyph glyph;
    if (!LoadGlyph(face, emoji.codepoint, glyph)) {
      std::cerr << "make_icons: the font has no colour glyph for U+" << std::hex << emoji.codepoint << " ("
                << emoji.what << ")\n";
      return 1;
    }
    blocks.push_back({emoji.what, EmojiIcon(glyph, 0.74f)});
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  const std::vector<Named> symbols{{"same", SameIcon()},
                                   {"boost match", BoostMatchIcon()},
                                   {"boost shuffle", BoostShuffleIcon()},
                                   {"boost same", BoostSameIcon()},
                                   {"finger up", FingerIcon(false)},
                                   {"finger down", FingerIcon(true)}};

  std::ofstream out(argv[2], std::ios::binary);
  out << "// Made by tools/icons/make_icons.cpp at build time; do not edit.\n"
      << "#include \"game/puzzle/views/puzzle_icon_art.h\"\n\n"
      << "namespace PuzzleIconArt {\nnamespace {\n\n";
  auto write = [&](const Named& icon, const std::string& id) {
    out << "// " << icon.name << "\nconst char " << id << "[] =\n    ";
    WriteLiteral(out, Bytes(icon.canvas));
    out << ";\nstatic_assert(sizeof " << id << " == kSize * kSize * 4 + 1);\n\n";
  };
  for (std::size_t i = 0; i < blocks.size(); ++i) write(blocks[i], "kBlock" + std::to_string(i));
  for (std::size_t i = 0; i < symbols.size(); ++i) write(symbols[i], "kSymbol" + std::to_string(i));
  out << "}  // namespace\n\nconst std::array<Art, kBlockIconCount> kBlockIcons{{\n";
  for (std::size_t i = 0; i < blocks.size(); ++i) out << "    {\"" << blocks[i].name << "\", kBlock" << i << "},\n";
  out << "}};\n";
  out << "const Art kSameIcon{\"" << symbols[0].name << "\", kSymbol0};\n";
  out << "const std::array<Art, 3> kBoostIcons{{\n";
  for (std::size_t i = 1; i < 4; ++i) out << "    {\"" << symbols[i].name << "\", kSymbol" << i << "},\n";
  out << "}};\nconst std::array<Art, 2> kFingers{{\n";
  for (std::size_t i = 4; i < 6; ++i) out << "    {\"" << symbols[i].name << "\", kSymbol" << i << "},\n";
  out << "}};\n\n}  // namespace PuzzleIconArt\n";
  if (!out) {
    std::cerr << "make_icons: cannot write " << argv[2] << "\n";
    return 1;
  }
  if (argc > 3) {
    std::vector<Canvas> all;
    for (const auto& b : blocks) all.push_back(b.canvas);
    all.push_back(symbols[0].canvas);
    WritePreview(argv[3], all);
  }
  return 0;
}
