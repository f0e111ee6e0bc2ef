#pragma once
// The account world's scenes in an offscreen window, played through real
// SDL events: the base of the tests that click the menu as a player does.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "apps/controls/window_controls.h"
#include "game/scenes/scenes.h"
#include "platform/window/window.h"
#include "tests/game/account/account_world.h"
#include "tests/platform/window/offscreen_window.h"

namespace window_test {

class MenuWindow : public account_test::AccountWorld {
 protected:
  void SetUp() override {
    std::string error;
    win = OpenOffscreenWindow(error);
    ASSERT_TRUE(win) << error;
    win->Attach(world);
    app::InstallWindowControls(*win, true);
    scenes::RegisterAll(world);
  }
  // A mouse click, through SDL, where the widget `name` is on the screen.
  void Click(const std::string& name) {
    engine::Obj o = world.Find(name);
    ASSERT_TRUE(o) << name;
    ASSERT_TRUE(world.GetInput().WidgetAt(o.Require<engine::Widget>().Center()) == o) << name << " is covered";
    engine::Vec2 at = win->Box().ToWindow(o.Require<engine::Widget>().Center());
    window::events::MouseButton(at.x, at.y, true);
    window::events::MouseButton(at.x, at.y, false);
    Frames(3);
  }
  std::unique_ptr<window::Window> win;
};

}  // namespace window_test
