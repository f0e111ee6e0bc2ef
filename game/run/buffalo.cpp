/*
 * Each frame passes Walk to the animation, picks the speed for the current mode and moves the
 * buffalo.
 */
#include "game/run/buffalo.h"

#include "game/run/opritions.h"

namespace {
constexpr float kWokenSpeed = 1.3f;
}

void buffalo::OnFirstFrame() {
  an = Object().GetComponent<engine::Animator>();
  if (!IsOnline) op = GetWorld().Find("Op").GetComponent<opritions>();
}

void buffalo::OnFrame() {
  an->SetBool("walk", Walk);
  speed = IsOnline ? OnlineSpeed : op->BuffaloSpeed;
  // Set after speed was read, so a buffalo woken online starts moving one frame later.
  OnlineSpeed = Walk ? kWokenSpeed : 0;
  // A fresh factor each frame makes the pace uneven.
  float stride = GetRandom().Range(0.9f, 1.7f);
  Object().Translate({0, 0, speed * GetTime().DeltaTime() * stride});
}
