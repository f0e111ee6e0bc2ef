/*
 * Writes the same angles every frame, so a turn inherited from the boat does not last.
 */
#include "game/run/Rosary.h"

void Rosary::OnFrame() { _ob.SetEulerAngles(test); }
