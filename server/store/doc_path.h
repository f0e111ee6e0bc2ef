#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorkan::server {

// True when text is well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view text);

// A document path split into decoded segments.
struct DocPath {
  std::vector<std::string> segments;
  // The segments joined with '/': the key the document is stored under.
  std::string key() const;
};

inline constexpr std::size_t kMaxPathSegments = 32;

// Parses the part of a URL after "/db/": percent-encoded UTF-8 segments
// separated by '/'. Refuses empty segments, more than 32 segments, broken
// escapes or UTF-8, and segments holding '.', '#', '$', '[', ']', '/' or
// control characters. nullopt when refused.
std::optional<DocPath> parse_doc_path(std::string_view encoded);

}  // namespace vorkan::server
