/*
 * Lowers ASCII letters and builds upper bounds for prefix searches: "ab" becomes "ab" followed by
 * U+10FFFF in UTF-8.
 */
#include "server/console/search_text.h"

namespace vorkan::server {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string prefix_end(std::string_view prefix) { return std::string(prefix) + "\xf4\x8f\xbf\xbf"; }

}  // namespace vorkan::server
