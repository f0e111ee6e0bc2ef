/*
 * Empty default handlers: a racer that does not override them ignores hits and pickups.
 */
#include "game/online/Me.h"

void Me::Hitted(std::string) {}
void Me::Harp(engine::Obj) {}
void Me::Fish(engine::Obj) {}
