#include "platform/text/shaper.h"

#include <fribidi.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "platform/text/arabic_chars.h"
#include "platform/text/utf8.h"

namespace text {
namespace {

constexpr char32_t kLigatureFiller = 0xFEFF;

// Mirroring and marks after their letter, plus Arabic joining into
// presentation forms and the lam-alef ligatures.
constexpr FriBidiFlags kShapeFlags = FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC;

// A lam-alef pair with diacritics on the lam: FriBidi joins the two letters
// but builds its ligature only from letters that stand side by side. In visual
// order such a pair reads: the alef in its final form, the alef's own marks,
// the lam in its initial or medial form, then the lam's marks. The pair becomes
// one ligature (isolated after an initial lam, final after a medial one)
// followed by the lam's marks and then the alef's.
void JoinMarkedLamAlef(std::u32string& line) {
  struct AlefForm {
    char32_t final_form;
    char32_t isolated_ligature;  // the final ligature is the next code point
  };
  constexpr AlefForm kAlefs[] = {
      {0xFE82, 0xFEF5},  // alef with madda above
      {0xFE84, 0xFEF7},  // alef with hamza above
      {0xFE88, 0xFEF9},  // alef with hamza below
      {0xFE8E, 0xFEFB},  // alef
  };
  constexpr char32_t kLamInitial = 0xFEDF;
  constexpr char32_t kLamMedial = 0xFEE0;
  auto marks_from = [&line](size_t at) {
    while (at < line.size() && IsArabicDiacritic(line[at])) ++at;
    return at;
  };
  for (size_t i = 0; i < line.size(); ++i) {
    const auto alef = std::find_if(std::begin(kAlefs), std::end(kAlefs),
                                   [&](const AlefForm& a) { return a.final_form == line[i]; });
    if (alef == std::end(kAlefs)) continue;
    const size_t lam = marks_from(i + 1);
    if (lam >= line.size() || (line[lam] != kLamInitial && line[lam] != kLamMedial)) continue;
    const size_t lam_marks_end = marks_from(lam + 1);
    if (lam_marks_end == lam + 1) continue;  // no marks: FriBidi made the ligature itself
    line[i] = alef->isolated_ligature + (line[lam] == kLamMedial ? 1 : 0);
    // [alef marks][lam][lam marks] -> [lam marks][alef marks][lam], then the lam goes.
    const auto at = [&line](size_t n) { return line.begin() + static_cast<std::ptrdiff_t>(n); };
    std::rotate(at(i + 1), at(lam + 1), at(lam_marks_end));
    line.erase(lam_marks_end - 1, 1);
  }
}

bool HasArabicLetter(std::u32string_view line) {
  return std::any_of(line.begin(), line.end(), IsArabicLetter);
}

// Applies the diacritic and digit options to one line in logical order.
std::u32string PrepareLine(std::u32string_view line, bool tashkeel, bool hinduNumbers) {
  std::u32string out;
  out.reserve(line.size());
  for (char32_t cp : line) {
    if (!tashkeel && IsArabicDiacritic(cp)) continue;
    out.push_back(hinduNumbers ? ToArabicIndicDigit(cp) : cp);
  }
  return out;
}

// Joins, shapes and reorders one right-to-left line with FriBidi; returns the
// line unreordered if FriBidi cannot handle it.
std::u32string ShapeArabicLine(std::u32string line) {
  if (line.empty() || line.size() > size_t(std::numeric_limits<FriBidiStrIndex>::max())) {
    return line;
  }
  static_assert(sizeof(FriBidiChar) == sizeof(char32_t));
  auto* chars = reinterpret_cast<FriBidiChar*>(line.data());
  const auto length = static_cast<FriBidiStrIndex>(line.size());

  std::vector<FriBidiCharType> types(line.size());
  std::vector<FriBidiBracketType> brackets(line.size());
  std::vector<FriBidiLevel> levels(line.size());
  std::vector<FriBidiArabicProp> joining(line.size());

  fribidi_get_bidi_types(chars, length, types.data());
  fribidi_get_bracket_types(chars, length, types.data(), brackets.data());
  FriBidiParType direction = FRIBIDI_PAR_RTL;
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction,
                                          levels.data()) == 0) {
    return line;
  }
  fribidi_get_joining_types(chars, length, joining.data());
  fribidi_join_arabic(types.data(), length, levels.data(), joining.data());
  fribidi_shape(kShapeFlags, levels.data(), length, joining.data(), chars);
  if (fribidi_reorder_line(kShapeFlags, types.data(), length, 0, direction, levels.data(), chars,
                           nullptr) == 0) {
    return line;
  }
  std::erase(line, kLigatureFiller);
  JoinMarkedLamAlef(line);
  return line;
}

}  // namespace

std::string Shape(std::string_view utf8, bool tashkeel, bool hinduNumbers) {
  const std::u32string text = DecodeUtf8(utf8);
  std::u32string out;
  out.reserve(text.size());
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(U'\n', start);
    if (end == std::u32string::npos) end = text.size();
    size_t contentEnd = end;
    if (contentEnd > start && end < text.size() && text[contentEnd - 1] == U'\r') --contentEnd;

    const std::u32string_view line(text.data() + start, contentEnd - start);
    if (HasArabicLetter(line)) {
      out += ShapeArabicLine(PrepareLine(line, tashkeel, hinduNumbers));
    } else {
      out += line;
    }
    out.append(text, contentEnd, end - contentEnd);  // the '\r', if any
    if (end == text.size()) break;
    out.push_back(U'\n');
    start = end + 1;
  }
  return EncodeUtf8(out);
}

}  // namespace text
