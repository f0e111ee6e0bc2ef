/*
 * Compares the speeds once, on the first frame; later growth does not reveal this creature.
 */
#include "game/run/hard_level.h"

#include "game/run/opritions.h"

void hard_level::OnFirstFrame() {
  op = GetWorld().Find("Op").GetComponent<opritions>();
  if (speed <= op->VorkanSpeed) Vorkan.Show();
}
