/*
 * Turns code points into rectangles on atlas textures, rendering each glyph on first use and
 * remembering it by code point and pixel size. Get looks in the map, Render picks a face and
 * rasterises, and Upload copies the bitmap to the spot Place finds on the newest page. Open needs
 * a current GL context, and so does the destructor once pages exist. Glyph references from Get
 * stay valid until BeginFrame drops the pages.
 */
#include "platform/window/fonts.h"
#include "platform/window/look.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <system_error>

namespace window {

std::vector<std::filesystem::path> LatinFontPaths() {
  return {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/dejavu/DejaVuSans.ttf",
          "/usr/share/fonts/TTF/DejaVuSans.ttf"};
}

std::vector<std::filesystem::path> ArabicFontPaths() {
  return {"/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf",
          "/usr/share/fonts/truetype/fonts-hosny-amiri/Amiri-Regular.ttf", "/usr/share/fonts/amiri/Amiri-Regular.ttf"};
}

std::filesystem::path FirstExisting(const std::vector<std::filesystem::path>& candidates) {
  for (const auto& p : candidates) {
    std::error_code ec;
    // The error_code form makes a path that cannot be examined count as absent instead of
    // throwing.
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  return candidates.empty() ? std::filesystem::path() : candidates.front();
}

bool UsesArabicFont(char32_t cp) {
  return (cp >= 0x0600 && cp <= 0x06FF) || (cp >= 0x0750 && cp <= 0x077F) || (cp >= 0x08A0 && cp <= 0x08FF) ||
         (cp >= 0xFB50 && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFF);
}

Fonts::Fonts(std::function<void(const std::string&)> log) : log_(std::move(log)) {}

Fonts::~Fonts() {
  // Faces go before the library: FT_Done_FreeType frees the faces it still owns, and a later
  // FT_Done_Face would touch freed memory.
  for (void*& f : faces_)
    if (f) FT_Done_Face(static_cast<FT_Face>(f));
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
  DropPages();
}

void Fonts::Open(const std::filesystem::path& latin, const std::filesystem::path& arabic) {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) {
    log_("window: FreeType did not start; text is drawn as boxes");
    return;
  }
  library_ = lib;
  const std::filesystem::path paths[2] = {latin, arabic};
  const char* roles[2] = {"Latin", "Arabic"};
  for (int i = 0; i < 2; ++i) {
    FT_Face face = nullptr;
    if (FT_New_Face(lib, paths[i].c_str(), 0, &face) != 0) {
      log_(std::string("window: the ") + roles[i] + " font " + paths[i].string() +
           " cannot be opened; its letters are drawn as boxes");
      continue;
    }
    faces_[i] = face;
  }
  NewPage();
}

void Fonts::NewPage() {
  GLuint page = 0;
  glGenTextures(1, &page);
  glBindTexture(GL_TEXTURE_2D, page);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  std::vector<std::uint8_t> zeros(static_cast<std::size_t>(kAtlasSize) * kAtlasSize, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasSize, kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE, zeros.data());
  pages_.push_back(page);
  shelf_x_ = shelf_y_ = shelf_h_ = 0;
}

// Pages and glyphs go together: a cached glyph holds the name of its page's texture, so keeping it
// would leave it pointing at a deleted one.
void Fonts::DropPages() {
  if (!pages_.empty()) glDeleteTextures(static_cast<GLsizei>(pages_.size()), pages_.data());
  pages_.clear();
  glyphs_.clear();
}

void Fonts::BeginFrame() {
  if (static_cast<int>(pages_.size()) <= kMostAtlasPages) return;
  ++resets_;
  DropPages();
  NewPage();
}

// Packs glyphs left to right on shelves as tall as their tallest glyph, with one empty pixel
// around each. On a fresh page a 10x12 glyph lands at (1, 1) and moves shelf_x_ to 12, so the next
// starts at x = 13. False means the glyph is too large or the page has no room left below.
bool Fonts::Place(int w, int h, int& x, int& y) {
  if (w + 2 > kAtlasSize || h + 2 > kAtlasSize) return false;
  if (shelf_x_ + w + 2 > kAtlasSize) {
    shelf_y_ += shelf_h_;
    shelf_x_ = 0;
    shelf_h_ = 0;
  }
  if (shelf_y_ + h + 2 > kAtlasSize) return false;
  x = shelf_x_ + 1;
  y = shelf_y_ + 1;
  shelf_x_ += w + 2;
  shelf_h_ = std::max(shelf_h_, h + 2);
  return true;
}

Glyph Fonts::Upload(const unsigned char* bitmap, int w, int h, int pitch) {
  Glyph g;
  g.width = w;
  g.height = h;
  // A blank glyph, such as a font's space, takes no atlas room: its texture stays 0, and Render
  // still gives it an advance.
  if (w <= 0 || h <= 0 || pages_.empty()) return g;
  int x = 0, y = 0;
  if (!Place(w, h, x, y)) {
    // The page is full: the glyphs drawn already keep theirs, new ones go on a new page.
    NewPage();
    if (!Place(w, h, x, y)) return g;
  }
  // FreeType's rows lie `pitch` bytes apart, which can be more than the width, so they are packed
  // tightly for the upload.
  scratch_.resize(static_cast<std::size_t>(w) * h);
  for (int row = 0; row < h; ++row)
    std::copy_n(bitmap + static_cast<std::ptrdiff_t>(row) * pitch, w, scratch_.begin() + static_cast<std::ptrdiff_t>(row) * w);
  g.texture = pages_.back();
  glBindTexture(GL_TEXTURE_2D, g.texture);
  // The default alignment of 4 would step 8 bytes for a 7-pixel row and skew the glyph.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RED, GL_UNSIGNED_BYTE, scratch_.data());
  g.u0 = static_cast<float>(x) / kAtlasSize;
  g.v0 = static_cast<float>(y) / kAtlasSize;
  g.u1 = static_cast<float>(x + w) / kAtlasSize;
  g.v1 = static_cast<float>(y + h) / kAtlasSize;
  return g;
}

// At size 32 the box is 16x22 with a border of 2, a gap of 2 on each side and an advance of 20.
Glyph Fonts::BoxGlyph(int size) {
  int w = std::max(3, size / 2), h = std::max(4, size * 7 / 10);
  int border = std::max(1, size / 16);
  std::vector<unsigned char> bitmap(static_cast<std::size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (x < border || y < border || x >= w - border || y >= h - border) bitmap[static_cast<std::size_t>(y * w + x)] = 255;
  Glyph g = Upload(bitmap.data(), w, h, w);
  g.left = std::max(1, size / 12);
  g.top = h;
  g.advance = static_cast<float>(w + 2 * g.left);
  g.box = true;
  return g;
}

Glyph Fonts::Render(char32_t cp, int size) {
  int first = UsesArabicFont(cp) ? 1 : 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    int i = attempt == 0 ? first : 1 - first;
    auto face = static_cast<FT_Face>(faces_[i]);
    if (!face) continue;
    FT_UInt index = FT_Get_Char_Index(face, cp);
    if (index == 0) continue;
    // The Arabic face draws its letters small for their size (tall ascenders
    // and descenders take much of its em): it is set larger, so that both
    // scripts read alike at one font size.
    const int face_size = i == 1 ? static_cast<int>(std::lround(size * look::kArabicScale)) : size;
    // FreeType keeps the size on the face, so it is set only when it changes. Arabic text at size
    // 20 is set at 26.
    if (face_size_[i] != face_size) {
      FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(face_size));
      face_size_[i] = face_size;
    }
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) continue;
    FT_GlyphSlot slot = face->glyph;
    Glyph g = Upload(slot->bitmap.buffer, static_cast<int>(slot->bitmap.width), static_cast<int>(slot->bitmap.rows),
                     slot->bitmap.pitch);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    // FreeType counts advances in 1/64 pixel: 640 means 10 pixels.
    g.advance = static_cast<float>(slot->advance.x) / 64.0f;
    return g;
  }
  if (cp == U' ') {
    Glyph space;
    space.advance = size * 0.3f;
    return space;
  }
  return BoxGlyph(size);
}

const Glyph& Fonts::Get(char32_t cp, int pixel_size) {
  // Clamping before the key is built lets sizes 300 and 256 share one entry.
  pixel_size = std::clamp(pixel_size, 4, 256);
  Key key{cp, pixel_size};
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  Glyph g = Render(cp, pixel_size);
  // std::map does not move its entries, so references handed out earlier survive this insertion.
  return glyphs_[key] = g;
}

}  // namespace window
