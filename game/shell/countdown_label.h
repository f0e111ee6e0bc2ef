#pragma once
// A countdown on a label: from `from` down to 1, a number a second of game
// time from the moment it is shown, then `last` for a second, then it hides.

#include <cmath>
#include <string>

#include "platform/engine/engine.h"

class countdown_label : public engine::Component {
 public:
  int from = 3;
  std::string last = "Go!";

  void OnEnable() override { shown_at_ = GetTime().time; }
  void OnFrame() override {
    auto label = Object().GetComponentInChildren<engine::Label>();
    if (!label) return;
    const int left = from - static_cast<int>(std::floor(GetTime().time - shown_at_));
    label->text = left > 0 ? std::to_string(left) : last;
    if (left < 0) Object().Hide();
  }

 private:
  double shown_at_ = 0;
};
