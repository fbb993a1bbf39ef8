#pragma once
// Font assets and the glyph metrics that text layout measures with.
//
// Metrics are in em units: multiply by the font size to get canvas units. Two kinds exist:
// a fixed-advance metric (the default until an app registers its own; simple and identical
// on every machine) and TrueType metrics read from font files with stb_truetype, for a
// renderer that draws the real glyphs and wants the layout to match.
#include <memory>
#include <string>
#include <vector>

struct stbtt_fontinfo;

namespace ui {

class GlyphMetrics {
 public:
  virtual ~GlyphMetrics() = default;
  // Horizontal advance of a character.
  virtual float advance(char32_t cp, bool bold) const = 0;
  // Extra advance between two neighbours (kerning); 0 by default.
  virtual float kerning(char32_t, char32_t) const { return 0.f; }
  virtual float ascent() const = 0;   // above the baseline, positive
  virtual float descent() const = 0;  // below the baseline, positive
  virtual float lineGap() const = 0;
  float lineHeight() const { return ascent() + descent() + lineGap(); }
  // Which of the font's faces (Font::faces) draws a character: 0 the main face, higher a
  // fallback for characters the main face lacks.
  virtual int faceIndex(char32_t) const { return 0; }
  // Whether one of the font's faces has a glyph for the character (else it shows as a box);
  // true for metrics without faces, whose renderer picks a face of its own.
  virtual bool covers(char32_t) const { return true; }
  // True when every character advances the same fixed amount (FixedMetrics, or a font whose
  // faces could not be read): a renderer then draws with a monospaced face.
  virtual bool fixedAdvance() const { return false; }
};

// Every character advances the same amount: 0.6 em (bold does not widen); ascent 0.8,
// descent 0.2, line gap 0.2, so a line is 1.2 em.
class FixedMetrics final : public GlyphMetrics {
 public:
  float advance(char32_t, bool) const override { return 0.6f; }
  float ascent() const override { return 0.8f; }
  float descent() const override { return 0.2f; }
  float lineGap() const override { return 0.2f; }
  bool fixedAdvance() const override { return true; }
};

// The bytes of a font file, read whole once and shared while anyone holds them. Read rather
// than mapped: a mapped file cut short in place while the app runs would end the process.
class FontFile {
 public:
  ~FontFile();
  FontFile(const FontFile&) = delete;
  FontFile& operator=(const FontFile&) = delete;
  const unsigned char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  friend struct FontFileOpener;
  FontFile() = default;
  const unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  std::vector<unsigned char> bytes_;
};

// A font file, opened once while anyone holds it: text metrics and a renderer's glyphs use the
// same files, and each file is in memory once. Null when the file cannot be opened or read, is
// empty or holds no usable TrueType font (its table directory, and every table and structure
// stb_truetype reads for the metrics and the kerning, must lie inside the file). The
// first failure of a path is logged as one error, with `consequence` (what its text does
// instead) when given; later failures of the same path are not logged again.
std::shared_ptr<const FontFile> readFontFile(const std::string& path, const std::string& consequence = {});

// The glyph stb_truetype finds for a character in a face read by readFontFile; 0 (the missing
// glyph) where the face maps the character past its glyph count.
int glyphIndex(const stbtt_fontinfo& info, char32_t codepoint);
// Whether stb_truetype can build the glyph's outline from a file readFontFile accepted: its
// data (and its components', for a composite) inside the file, contour ends rising, no
// component placed by matching points, components at most 8 deep, and at most 16384 vertices
// in all. The outlines are checked as they are drawn, not all when the file is read.
bool outlineIsDrawable(const FontFile& file, int glyph);
// How many times a font file has been opened anew in this process.
std::size_t fontFileReads();

// The files of one face: regular, and bold for bold runs (empty: bold runs use regular).
struct FaceFiles {
  std::string regular, bold;
  bool operator==(const FaceFiles&) const = default;
};

// Metrics of TrueType files: a main face and fallback faces in order. A character is
// measured with the first face that has it (the main face when none has), so a font with
// a Latin face and a wide-coverage fallback lays out every script the fallback covers.
//
// A file is read when it is first needed: a fallback face when a character the faces before
// it lack is first measured, a bold face at the first bold character it measures. A face
// that cannot be read then is logged once and never has a character: a fallback is passed
// over, a bold face gives way to its regular one.
class TrueTypeMetrics final : public GlyphMetrics {
 public:
  // Reads the main regular face now; returns nullptr (and logs) when it cannot be read.
  static std::shared_ptr<TrueTypeMetrics> load(const std::string& regularPath, const std::string& boldPath = {});
  // A face chain; nullptr (logged) when the main regular face cannot be read now.
  static std::shared_ptr<TrueTypeMetrics> load(const std::vector<FaceFiles>& faces);
  // A face chain that reads nothing until it is first used (nullptr only for no faces). When
  // its main regular face cannot be read then, the error is logged once and the font measures
  // as FixedMetrics do (fixedAdvance()), as a font name without a loaded font does.
  static std::shared_ptr<TrueTypeMetrics> loadOnFirstUse(const std::vector<FaceFiles>& faces);
  ~TrueTypeMetrics() override;

  float advance(char32_t cp, bool bold) const override;
  // Between two characters of the same face only.
  float kerning(char32_t a, char32_t b) const override;
  float ascent() const override;
  float descent() const override;
  float lineGap() const override;
  int faceIndex(char32_t cp) const override;
  bool covers(char32_t cp) const override;
  bool fixedAdvance() const override;
  // The faces as given, main face first: faceIndex() counts them (a face that cannot be read
  // is never its answer), so a renderer draws with these.
  const std::vector<FaceFiles>& faces() const { return files_; }
  // How many face files (regular and bold) have been read so far; whether a face's regular one has.
  int facesRead() const;
  bool faceRead(std::size_t face) const;

  struct Face;

 private:
  class Once;
  class LazyFace;
  struct Pair;
  struct Main;
  TrueTypeMetrics();
  static std::shared_ptr<TrueTypeMetrics> chain(const std::vector<FaceFiles>& faces, const std::string& withoutMain);
  const Main& main() const;
  std::vector<std::unique_ptr<Pair>> pairs_;
  std::vector<FaceFiles> files_;
  std::unique_ptr<Main> main_;
};

// A font asset as labels and themes refer to it: a name, the metrics layout uses and the
// face files a renderer draws with, in the order the metrics' faceIndex() counts (empty:
// the renderer's own choice, DejaVu Sans Mono for fixed metrics).
struct Font {
  std::string name;
  std::shared_ptr<const GlyphMetrics> metrics;
  std::vector<FaceFiles> faces;

  // The font registered as "Default", else fixed metrics under that name.
  static std::shared_ptr<const Font> defaultFont();
  // The font registered under `name`, else a fixed-metric font of that name.
  static std::shared_ptr<const Font> named(const std::string& name);
  static std::shared_ptr<const Font> make(std::string name, std::shared_ptr<const GlyphMetrics> metrics,
                                          std::vector<FaceFiles> faces = {});
  // A font drawn and measured with TrueType faces (main face first, then fallbacks); nullptr
  // (logged) when the main face cannot be read.
  static std::shared_ptr<const Font> loadTrueType(std::string name, const std::vector<FaceFiles>& faces);
  // The same font reading its files only when it is first measured or drawn (for a font few
  // runs show); nullptr (logged) only for no faces.
  static std::shared_ptr<const Font> loadTrueTypeOnFirstUse(std::string name, const std::vector<FaceFiles>& faces);
};

// Registers fonts by name for as long as it lives (themes and unstyled labels then use
// them); on destruction the names get back what they had before.
class FontRegistration {
 public:
  explicit FontRegistration(std::vector<std::shared_ptr<const Font>> fonts);
  ~FontRegistration();
  FontRegistration(const FontRegistration&) = delete;
  FontRegistration& operator=(const FontRegistration&) = delete;

 private:
  std::vector<std::pair<std::string, std::shared_ptr<const Font>>> previous_;  // null: was not registered
};

// A font material (the look a world label's renderer uses); carried by name only.
struct FontMaterial {
  std::string name;
};

}  // namespace ui
