/*
 * Plays the opponent's fish sound on request and stays silent when no sound is assigned.
 */
#include "game/online/Anemy.h"

void Anemy::FishTake() {
  if (FishSound) FishSound->Play();
}
