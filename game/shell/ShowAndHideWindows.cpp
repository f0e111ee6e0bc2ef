#include "game/shell/ShowAndHideWindows.h"

namespace {
constexpr double kCloseSeconds = 0.5;  // length of the closing animation
}

void ShowAndHideWindows::Hide() {
  an->SetBool("Hide", true);
  GetWorld().SetTimeScale(1);
  Invoke([this] { Object().Hide(); }, kCloseSeconds);
}
