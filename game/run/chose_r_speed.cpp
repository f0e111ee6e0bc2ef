/*
 * Draws the playback speed once, so copies of the same animation run out of step.
 */
#include "game/run/chose_r_speed.h"

void chose_r_speed::OnFirstFrame() {
  speed = GetRandom().Range(2.0f, 4.0f);
  an = Object().GetComponent<engine::Animator>();
  an->speed = speed;
}
