#pragma once
// Glyphs for the interface's text: FreeType renders them from DejaVu Sans
// (Latin, digits, symbols) and Amiri (Arabic, with the presentation forms
// the shaper produces) into atlas pages, each glyph once per pixel size.
// A full page is never cleared while a frame draws: a new page is started,
// and the pages are started afresh only between frames, once there are many. A code point neither font has is drawn as a hollow box; a font file
// that cannot be opened is logged and its glyphs become boxes too.

#include <epoxy/gl.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace window {

// Where the fonts are looked for: the first existing path of each list.
std::vector<std::filesystem::path> LatinFontPaths();
std::vector<std::filesystem::path> ArabicFontPaths();
// The first path in `candidates` that names a file, else the first path (to be reported missing).
std::filesystem::path FirstExisting(const std::vector<std::filesystem::path>& candidates);

// True for code points drawn from the Arabic font.
bool UsesArabicFont(char32_t cp);

struct Glyph {
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // in the atlas
  int width = 0, height = 0;             // bitmap pixels
  int left = 0, top = 0;                 // bitmap offset from the pen (top: above the baseline)
  float advance = 0;                     // pixels to the next pen position
  bool box = false;                      // drawn as the missing-glyph box
  GLuint texture = 0;                    // the atlas page holding it
};

class Fonts {
 public:
  explicit Fonts(std::function<void(const std::string&)> log);
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  // Opens the two fonts (after the GL context exists); a missing file is logged.
  void Open(const std::filesystem::path& latin, const std::filesystem::path& arabic);
  bool HasLatin() const { return faces_[0] != nullptr; }
  bool HasArabic() const { return faces_[1] != nullptr; }

  // The glyph of `cp` at `pixel_size`, rendered into the atlas on first use.
  const Glyph& Get(char32_t cp, int pixel_size);
  // Distance from the top of a line to its baseline, and a line's height.
  float Ascender(int pixel_size) const { return pixel_size * 0.93f; }
  float LineHeight(int pixel_size) const { return pixel_size * 1.2f; }
  // Called between frames: when the pages are many, every glyph goes and the atlas starts afresh.
  void BeginFrame();
  // Atlas pages in use, and the times the atlas was started afresh.
  int Pages() const { return static_cast<int>(pages_.size()); }
  int Resets() const { return resets_; }

 private:
  struct Key {
    char32_t cp;
    int size;
    friend bool operator<(const Key& a, const Key& b) { return a.size != b.size ? a.size < b.size : a.cp < b.cp; }
  };
  bool Place(int w, int h, int& x, int& y);
  Glyph Upload(const unsigned char* bitmap, int w, int h, int pitch);
  Glyph Render(char32_t cp, int size);
  Glyph BoxGlyph(int size);
  void NewPage();
  void DropPages();

  std::function<void(const std::string&)> log_;
  void* library_ = nullptr;       // FT_Library
  void* faces_[2] = {nullptr, nullptr};  // FT_Face: Latin, Arabic
  int face_size_[2] = {0, 0};
  std::map<Key, Glyph> glyphs_;
  std::vector<GLuint> pages_;  // the last one takes new glyphs
  int shelf_x_ = 0, shelf_y_ = 0, shelf_h_ = 0;
  int resets_ = 0;
  std::vector<std::uint8_t> scratch_;
};

inline constexpr int kAtlasSize = 2048;
inline constexpr int kMostAtlasPages = 4;  // more are dropped between frames

}  // namespace window
