// Every scene and every window the bots can open, laid out as a player sees
// them: no two buttons overlap where a finger can reach them, nothing sticks
// out of the screen, and no caption sticks out of its button. The canvas is
// letterboxed whole into every window (720x1280, 1080x1920, 1280x720), so
// what holds on the canvas holds at each of those sizes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "apps/drive/menu_driver.h"
#include "game/scenes/run/run_scene.h"
#include "game/scenes/scenes.h"
#include "game/shell/scene_names.h"
#include "tests/game/account/account_world.h"

namespace layout_test {
namespace {

constexpr float kCanvasWidth = 1080, kCanvasHeight = 1920;

struct Rect {
  float x0, y0, x1, y1;
  float Area() const { return x1 > x0 && y1 > y0 ? (x1 - x0) * (y1 - y0) : 0; }
  engine::Vec2 Centre() const { return {(x0 + x1) / 2, (y0 + y1) / 2}; }
};

Rect RectOf(const engine::Widget& w) {
  const engine::Vec2 c = w.Center();
  return {c.x - w.width / 2, c.y - w.height / 2, c.x + w.width / 2, c.y + w.height / 2};
}

Rect Overlap(const Rect& a, const Rect& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

bool Within(const Rect& inner, const Rect& outer, float slack = 0.5f) {
  return inner.x0 >= outer.x0 - slack && inner.y0 >= outer.y0 - slack && inner.x1 <= outer.x1 + slack &&
         inner.y1 <= outer.y1 + slack;
}

// What a player can tap: shown buttons and input fields.
std::vector<engine::Obj> Tappable(engine::World& world) {
  std::vector<engine::Obj> out;
  for (const engine::Ref<engine::Widget>& w : world.FindComponents<engine::Widget>()) {
    const engine::Obj o = w->Object();
    if (!o.IsShownInHierarchy()) continue;
    if (o.GetComponent<engine::Button>() || o.GetComponent<engine::InputField>()) out.push_back(o);
  }
  return out;
}

bool IsOrUnder(engine::World& world, engine::Obj o, engine::Obj root) {
  return o == root || (o && world.IsAncestor(root.Id(), o.Id()));
}

// Whether, at `point`, `a` and `b` lie one on the other with nothing else
// that takes taps between them or over both (a window opened over one hides
// it, and then they do not meet).
bool StackedDirectly(engine::World& world, engine::Vec2 point, engine::Obj a, engine::Obj b) {
  std::vector<std::pair<std::pair<std::uint64_t, std::uint64_t>, engine::Obj>> stack;
  for (const engine::Ref<engine::Widget>& w : world.FindComponents<engine::Widget>()) {
    const engine::Widget* widget = w.Get();
    if (!widget || !widget->raycast_target || !widget->Contains(point)) continue;
    stack.emplace_back(world.StackingOrder(widget->Object().Id()), widget->Object());
  }
  std::sort(stack.begin(), stack.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
  bool seen_a = false, seen_b = false;
  for (const auto& [order, o] : stack) {
    seen_a = seen_a || IsOrUnder(world, o, a);
    seen_b = seen_b || IsOrUnder(world, o, b);
    if (seen_a && seen_b) return true;
    if (!IsOrUnder(world, o, a) && !IsOrUnder(world, o, b)) return false;
  }
  return false;
}

// The faults of the shown interface, one line each.
std::vector<std::string> LayoutFaults(engine::World& world) {
  std::vector<std::string> faults;
  const Rect screen{0, 0, kCanvasWidth, kCanvasHeight};
  const std::vector<engine::Obj> tappable = Tappable(world);
  for (std::size_t i = 0; i < tappable.size(); ++i) {
    const engine::Obj a = tappable[i];
    const Rect ra = RectOf(a.Require<engine::Widget>());
    if (!Within(ra, screen)) faults.push_back("\"" + a.Name() + "\" sticks out of the screen");
    for (std::size_t j = i + 1; j < tappable.size(); ++j) {
      const engine::Obj b = tappable[j];
      if (IsOrUnder(world, a, b) || IsOrUnder(world, b, a)) continue;
      const Rect both = Overlap(ra, RectOf(b.Require<engine::Widget>()));
      if (both.Area() < 1) continue;
      if (StackedDirectly(world, both.Centre(), a, b))
        faults.push_back("\"" + a.Name() + "\" and \"" + b.Name() + "\" overlap");
    }
  }
  // No button lies over an open window it is not part of (a tap there
  // would reach the menu through the window).
  std::vector<engine::Obj> windows;
  for (const engine::Ref<engine::Widget>& w : world.FindComponents<engine::Widget>()) {
    const engine::Obj o = w->Object();
    const Rect r = RectOf(*w);
    if (o.IsShownInHierarchy() && w->raycast_target && !o.GetComponent<engine::Button>() &&
        r.Area() >= screen.Area() / 5)
      windows.push_back(o);
  }
  for (const engine::Obj& button : tappable)
    for (const engine::Obj& window : windows) {
      if (IsOrUnder(world, button, window)) continue;
      // A button of a window opened over this one lies over it with its window.
      const bool own_window_above = std::any_of(windows.begin(), windows.end(), [&](const engine::Obj& own) {
        return IsOrUnder(world, button, own) && world.StackingOrder(own.Id()) > world.StackingOrder(window.Id());
      });
      if (own_window_above) continue;
      if (Overlap(RectOf(button.Require<engine::Widget>()), RectOf(window.Require<engine::Widget>())).Area() < 1) continue;
      if (world.StackingOrder(button.Id()) > world.StackingOrder(window.Id()))
        faults.push_back("\"" + button.Name() + "\" lies over the window \"" + window.Name() + "\"");
    }
  // A text stays on the screen, and a caption inside the button or field it belongs to.
  for (const engine::Ref<engine::Label>& label : world.FindComponents<engine::Label>()) {
    const engine::Obj o = label->Object();
    const engine::Widget* own = o.GetComponent<engine::Widget>().Get();
    if (!o.IsShownInHierarchy() || !own) continue;
    if (!label->text.empty() && !Within(RectOf(*own), screen))
      faults.push_back("the text of \"" + o.Name() + "\" sticks out of the screen");
    const engine::Obj owner = o.Parent();
    if (!owner || !owner.GetComponent<engine::Button>()) continue;
    if (own && !Within(RectOf(*own), RectOf(owner.Require<engine::Widget>())))
      faults.push_back("the caption of \"" + owner.Name() + "\" sticks out of it");
  }
  return faults;
}

std::string Lines(const std::vector<std::string>& faults) {
  std::string out;
  for (const std::string& f : faults) out += "  " + f + "\n";
  return out;
}

// A way through the menu: the widgets tapped, in order, from the menu as it loads.
struct Walk {
  const char* name;
  std::vector<std::string> taps;
};

class Layout : public account_test::AccountWorld, public testing::WithParamInterface<Walk> {
 protected:
  Layout() { scenes::RegisterAll(world); }
  drive::MenuDriver menu{world, drive::Pace::Instant(1 / account_test::kFrame)};
};

TEST_P(Layout, ButtonsDoNotOverlapAndNothingSticksOut) {
  world.GetScenes().Load(kSinglePlayerScene);
  ASSERT_TRUE(menu.WaitOverlay()) << menu.Problem();
  for (const std::string& tap : GetParam().taps) ASSERT_TRUE(menu.Tap(tap)) << menu.Problem();
  const std::vector<std::string> faults = LayoutFaults(world);
  EXPECT_TRUE(faults.empty()) << GetParam().name << ":\n" << Lines(faults);
}

INSTANTIATE_TEST_SUITE_P(
    EveryWindow, Layout,
    testing::Values(Walk{"Menu", {}}, Walk{"Store", {"ShopButton"}}, Walk{"StoreClothes", {"ShopButton", "Tab Clothes"}},
                    Walk{"Bag", {"BagButton"}}, Walk{"Settings", {"SettingsButton"}}, Walk{"Gifts", {"GiftButton"}},
                    Walk{"Look", {"LookButton"}}, Walk{"SignIn", {"UpSignInButton"}},
                    Walk{"SignUp", {"UpSignInButton", "OpenSignUp"}},
                    Walk{"EmailSignUp", {"UpSignInButton", "OpenSignUp", "TermsToggle", "SignUpWithEmail"}},
                    Walk{"GoogleSignUp", {"UpSignInButton", "OpenSignUp", "TermsToggle", "SignUpWithGoogle"}},
                    Walk{"Run", {scenes::run::kStartButton}}, Walk{"Pause", {scenes::run::kStartButton, "PauseButton"}}),
    [](const testing::TestParamInfo<Walk>& info) { return std::string(info.param.name); });

class SceneLayout : public account_test::AccountWorld, public testing::WithParamInterface<const char*> {
 protected:
  SceneLayout() { scenes::RegisterAll(world); }
};

TEST_P(SceneLayout, ButtonsDoNotOverlapAndNothingSticksOut) {
  world.GetScenes().Load(GetParam());
  Frames(3);
  const std::vector<std::string> faults = LayoutFaults(world);
  EXPECT_TRUE(faults.empty()) << GetParam() << ":\n" << Lines(faults);
}

INSTANTIATE_TEST_SUITE_P(StartAndTitle, SceneLayout, testing::Values(kStartScene, kTitleScene));

}  // namespace
}  // namespace layout_test
