#pragma once
// Lower-casing for keys typed by players (gift codes). Arabic has no case.

#include <string>
#include <string_view>

namespace text {

// Lower-cases the Latin letters of `utf8` (ASCII, Latin-1, Latin Extended-A,
// Latin Extended Additional and full-width Latin) with their simple Unicode
// case mappings; every other code point is kept. Ill-formed UTF-8 becomes
// U+FFFD.
std::string ToLower(std::string_view utf8);

// Lower-cases one code point as ToLower does.
char32_t ToLowerLatin(char32_t cp);

}  // namespace text
