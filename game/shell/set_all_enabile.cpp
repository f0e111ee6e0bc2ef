/*
 * The first frame hides the group, even after an earlier set_all_e(true).
 */
#include "game/shell/set_all_enabile.h"

void set_all_enabile::OnFirstFrame() { plants.Hide(); }

void set_all_enabile::set_all_e(bool set) { plants.SetShown(set); }
