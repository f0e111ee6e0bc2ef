/*
 * Turns the encoded part of a URL into checked segments, and these into a store key. The text is
 * split at '/' before each piece is decoded, and the decoded bytes are what segment_allowed
 * judges, so an escaped slash is refused instead of becoming a separator. Since no segment is
 * empty or holds '/', two different paths never share a key.
 */
#include "server/store/doc_path.h"

#include "server/http/percent_decode.h"

namespace vorkan::server {
namespace {

bool segment_allowed(std::string_view s) {
  if (s.empty()) return false;
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7f) return false;
    switch (c) {
      case '.': case '#': case '$': case '[': case ']': case '/': return false;
      default: break;
    }
  }
  return is_valid_utf8(s);
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra;
    char32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // The last byte needed is at i + extra; a sequence cut off by the end is refused before it is
    // read.
    if (i + extra >= text.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // The smallest code point for each number of continuation bytes. C0 AF decodes to 0x2F, below
    // 0x80, and is refused as overlong.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

std::string DocPath::key() const {
  std::string out;
  for (const auto& s : segments) {
    if (!out.empty()) out += '/';
    out += s;
  }
  return out;
}

std::optional<DocPath> parse_doc_path(std::string_view encoded) {
  DocPath path;
  if (encoded.empty()) return std::nullopt;
  for (;;) {
    auto slash = encoded.find('/');
    auto piece = encoded.substr(0, slash);
    auto decoded = percent_decode(piece);
    if (!decoded || !segment_allowed(*decoded)) return std::nullopt;
    path.segments.push_back(std::move(*decoded));
    if (path.segments.size() > kMaxPathSegments) return std::nullopt;
    if (slash == std::string_view::npos) break;
    // After a trailing slash nothing is left, and the next round refuses the empty segment.
    encoded.remove_prefix(slash + 1);
  }
  return path;
}

}  // namespace vorkan::server
