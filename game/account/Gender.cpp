/*
 * Each press flips the switch, keeping animator, number and letter in step.
 */
#include "game/account/Gender.h"

#include "platform/engine/world.h"

void Gender::Change() {
  _click = !_click;
  if (engine::Animator* animator = an.Get()) animator->SetBool("Click", _click);
  GenderType = _click ? 1 : 0;
  M_or_F = _click ? u'F' : u'M';
}
