#pragma once
#include <string>
#include <string_view>

namespace vorkan::server {

// The pieces the console's searches share on every store.

// text with the ASCII letters in lower case (other letters as stored).
std::string ascii_lower(std::string_view text);

// A bound above every text that starts with prefix (and whose next
// character is not the last code point, U+10FFFF), in byte order.
std::string prefix_end(std::string_view prefix);

}  // namespace vorkan::server
