/*
 * Repeating the lookup lets the reference follow the run manager of a newly loaded scene.
 */
#include "game/run/moving_coines.h"

#include "game/run/opritions.h"

void moving_coines::OnFrame() {
  engine::Guarded([&] { _op = GetWorld().Find("Op").Require<opritions>(); });
  Object().DontDestroyOnLoad();
}
