#pragma once
// The Arabic text shaper: turns logical UTF-8 text into the string a label
// draws from left to right.
//
// The text is handled line by line ('\n' separates lines, a '\r' before it
// stays with the separator); line order is kept.
// - A line without any Arabic letter is left exactly as it is, whatever the
//   options, so English text and its ASCII digits never change.
// - In a line with Arabic letters:
//   1. if `tashkeel` is false, the Arabic diacritics are dropped (the set is
//      listed at IsArabicDiacritic);
//   2. if `hinduNumbers` is true, every ASCII digit 0-9 of that line becomes
//      the Arabic-Indic digit U+0660-U+0669 (digits already in Arabic-Indic
//      form stay so either way);
//   3. the letters take their joined presentation forms, lam-alef pairs
//      become one ligature (also when diacritics sit between the lam and the
//      alef; they then follow the ligature), and the line is put in visual order as a
//      right-to-left paragraph: Latin words and numbers keep their
//      left-to-right order inside it, brackets are mirrored, and diacritics
//      follow their letter;
//   4. the U+FEFF fillers left behind by the lam-alef ligatures (and any other
//      U+FEFF in the line) are dropped.
// Ill-formed UTF-8 becomes U+FFFD, so the result is always valid UTF-8. The
// result depends only on the input and the options: the same call gives the
// same bytes on every machine and thread (gift-code keys are built from it).

#include <string>
#include <string_view>

namespace text {

// Shapes `utf8` for display as described above.
std::string Shape(std::string_view utf8, bool tashkeel, bool hinduNumbers);

}  // namespace text
