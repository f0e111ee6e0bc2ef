/*
 * Repeats the mark on each frame instead of setting it once.
 */
#include "game/shell/dont_destroy.h"

void dont_destroy::OnFrame() { Object().DontDestroyOnLoad(); }
