#pragma once
// The shaped form of a text, kept between calls: a label that shows shaped
// text every frame shapes it again only when the text or an option changed.
// The shaper's result depends on nothing else, so the kept form is always
// the one a fresh call would give.

#include <string>
#include <string_view>
#include <utility>

#include "platform/text/shaper.h"

class ShapedText {
 public:
  // text::Shape(utf8, tashkeel, hinduNumbers); the last result again when
  // the arguments are those of the last call.
  const std::string& Of(std::string_view utf8, bool tashkeel, bool hinduNumbers) {
    if (!kept_ || utf8 != source_ || tashkeel != tashkeel_ || hinduNumbers != hindu_numbers_) {
      std::string shaped = text::Shape(utf8, tashkeel, hinduNumbers);
      source_.assign(utf8);
      shaped_ = std::move(shaped);
      tashkeel_ = tashkeel;
      hindu_numbers_ = hinduNumbers;
      kept_ = true;
    }
    return shaped_;
  }

 private:
  std::string source_;
  std::string shaped_;
  bool tashkeel_ = false;
  bool hindu_numbers_ = false;
  bool kept_ = false;
};
