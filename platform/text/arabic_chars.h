#pragma once
// Which code points the shaper treats as Arabic letters and as Arabic
// diacritics, and the Arabic-Indic digits.

namespace text {

// True for a letter of the Arabic script: the letters of the Arabic, Arabic
// Supplement and Arabic Extended-A blocks and the presentation forms of letters
// (text that is already shaped still counts as Arabic). Tatweel, Arabic
// punctuation and digits are not letters.
bool IsArabicLetter(char32_t cp);

// True for an Arabic diacritic (a combining mark of the Arabic script):
//   U+0610-U+061A  honorific and small high marks
//   U+064B-U+065F  tanween, harakat, shadda, sukun, small hamza and vowel signs
//   U+0670         superscript alef
//   U+06D6-U+06DC, U+06DF-U+06E4, U+06E7-U+06E8, U+06EA-U+06ED  Quranic marks
//   U+08CA-U+08E1, U+08E3-U+08FF  Arabic Extended-A marks
bool IsArabicDiacritic(char32_t cp);

// Maps an ASCII digit 0-9 to its Arabic-Indic digit U+0660-U+0669; any other
// code point is returned as it is.
char32_t ToArabicIndicDigit(char32_t cp);

}  // namespace text
