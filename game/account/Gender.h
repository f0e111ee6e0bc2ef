#pragma once
// The gender switch of the sign-up forms: 'M' until pressed, 'F' after one press.

#include "platform/engine/engine.h"

class Gender : public engine::Component {
 public:
  char16_t M_or_F = u'M';             // the chosen gender
  int GenderType = 0;                 // 0 male, 1 female
  engine::Ref<engine::Animator> an;   // the switch's animator ("Click")

  // Flips the switch.
  void Change();

 private:
  bool _click = false;
};
