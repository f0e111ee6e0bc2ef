/*
 * Turns the icon each frame, scaled by frame time so the speed does not depend on frame rate.
 */
#include "game/shell/LoadingIcon.h"

#include "platform/engine/world.h"

namespace {
constexpr float kDegreesPerSecond = -120.0f;
}

void LoadingIcon::OnFrame() { Object().Rotate({0, 0, kDegreesPerSecond * GetTime().DeltaTime()}); }
