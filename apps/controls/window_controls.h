#pragma once
// What the window's keyboard does in the game: Escape taps the back button
// of the window on top (or pauses a run), and the steering keys hold the
// run's controls of the stored control mode, as a thumb would; a run
// pauses when the window loses the focus.

#include <functional>

#include "platform/window/window.h"

namespace app {

// The back button a press of Escape taps now: the topmost reachable button
// that closes or cancels a window, else the run's pause button; empty when none.
engine::Obj BackButton(engine::World& world);

// Sets `window`'s frame hook to the keyboard controls. With
// `pause_on_focus_loss` a run pauses when the window loses the focus, as a
// phone game does when the player leaves it (bots that play leave it off).
// `on_focus`, when set, hears the window go to the back (false) and come to
// the front again (true), as a phone's app moves between background and
// foreground.
void InstallWindowControls(window::Window& window, bool pause_on_focus_loss,
                           std::function<void(bool in_front)> on_focus = {});

}  // namespace app
