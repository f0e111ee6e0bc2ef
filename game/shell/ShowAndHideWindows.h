#pragma once
// Closes a window with its closing animation: the game runs on at time scale
// 1 and the window hides itself half a second of game time later.

#include "platform/engine/engine.h"

class ShowAndHideWindows : public engine::Component {
 public:
  engine::Ref<engine::Animator> an;  // the window's animator

  // Plays the closing animation, resumes the game and hides the window 0.5 s later.
  void Hide();
};
