// The appearance and store content inside the whole menu scene: widgets take
// taps in the order they are made, and this content is made after the
// menu's windows, so nothing of it that shows at the start may lie over a
// button or field of those windows.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "game/account/Database.h"
#include "game/scenes/scenes.h"
#include "game/scenes/single_player.h"
#include "game/scenes/ui_builder.h"
#include "tests/game/appearance/character_world.h"
#include "tests/support/fakes/fake_auth_service.h"
#include "tests/support/fakes/fake_document_store.h"

namespace appearance_test {
namespace {

struct Rect {
  float left, top, right, bottom;
  bool Overlaps(const Rect& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

Rect RectOf(const engine::Widget& w) {
  const engine::Vec2 c = w.Center();
  return {c.x - w.width / 2, c.y - w.height / 2, c.x + w.width / 2, c.y + w.height / 2};
}

bool TakesTaps(const engine::Obj& o) {
  return o.GetComponent<engine::Widget>() &&
         (o.GetComponent<engine::Button>() || o.GetComponent<engine::InputField>());
}

void Walk(const engine::Obj& o, const std::function<void(const engine::Obj&)>& fn) {
  fn(o);
  for (const engine::Obj& child : o.Children()) Walk(child, fn);
}

class MenuScene : public StaticsReset {
 protected:
  void Build() {
    world.GetServices().Provide<cloud::DocumentStore>(std::make_shared<test_support::FakeDocumentStore>());
    world.GetServices().Provide<cloud::AuthService>(std::make_shared<test_support::FakeAuthService>());
    scene = scenes::BuildSinglePlayerContent(world);
    // The appearance content starts with the character's look; everything
    // made from it on is the appearance and store content.
    boundary = world.ObjectOrder(scene.full_character->Object().Id());
    world.Step(kFrame);
  }
  bool Ours(const engine::Obj& o) const { return world.ObjectOrder(o.Id()) >= boundary; }

  engine::World world;
  scenes::SinglePlayerScene scene;
  std::uint64_t boundary = 0;
};

TEST_F(MenuScene, NothingOfTheAppearanceAndStoreContentLiesOverTheMenusButtons) {
  Build();
  world.Run(3);  // the loading overlay of a signed-out player goes
  ASSERT_FALSE(world.Find("LoadingOverlay"));
  std::vector<engine::Obj> menu_targets, ours_shown;
  Walk(scene.canvas, [&](const engine::Obj& o) {
    if (!TakesTaps(o)) return;
    if (!Ours(o)) menu_targets.push_back(o);
    else if (o.IsShownInHierarchy()) ours_shown.push_back(o);
  });
  ASSERT_FALSE(menu_targets.empty());
  ASSERT_FALSE(ours_shown.empty());
  for (const engine::Obj& mine : ours_shown) {
    if (mine == scene.database->shop || mine == scene.database->bag) continue;  // the menu's own buttons
    for (const engine::Obj& theirs : menu_targets)
      EXPECT_FALSE(RectOf(mine.Require<engine::Widget>()).Overlaps(RectOf(theirs.Require<engine::Widget>())))
          << mine.Name() << " lies over " << theirs.Name();
  }
}

TEST_F(MenuScene, TheLookButtonStepsAsideWhileAWindowCoversItAndOpensTheChoices) {
  Build();
  engine::Obj look = scene.canvas.Child("MainMenu").Child("LookButton");
  ASSERT_TRUE(look);
  ASSERT_TRUE(Ours(look));
  engine::Obj settings = scene.canvas.Child("MainMenu").Child("SettingsWindow");
  ASSERT_TRUE(settings);

  world.Run(3);  // the loading overlay of a signed-out player goes
  ASSERT_FALSE(world.Find("LoadingOverlay"));
  EXPECT_TRUE(look.IsShownInHierarchy());

  settings.Show();
  world.Step(kFrame);
  EXPECT_FALSE(look.IsShown());
  settings.Hide();
  world.Step(kFrame);
  EXPECT_TRUE(look.IsShown());

  world.GetInput().Tap(look);
  world.Step(kFrame);
  engine::Obj choices = world.Find("LookWindow");
  ASSERT_TRUE(choices);
  EXPECT_FALSE(look.IsShown());  // the choices cover it
  // Signed out: the gender buttons are offered inside the window.
  EXPECT_TRUE(choices.Child("ChangeSex").IsShown());
  world.GetInput().Tap(choices.Child("Skin 2"));
  world.Step(kFrame);
  EXPECT_EQ(scene.full_character->body->_Skin, 2);
  world.GetInput().Tap(choices.Child("CloseLook"));
  world.Step(kFrame);
  EXPECT_FALSE(world.Find("LookWindow"));
  EXPECT_TRUE(look.IsShown());
}

TEST_F(MenuScene, TheErrorBoxTakesTheTapOverTheStoreAndTheBag) {
  // Store refusals ("ForDNot", "ShouldSignIn") show while the store is open:
  // their OK button must not lie under the store's window.
  world.GetServices().Provide<cloud::DocumentStore>(std::make_shared<test_support::FakeDocumentStore>());
  world.GetServices().Provide<cloud::AuthService>(std::make_shared<test_support::FakeAuthService>());
  scenes::BuildSinglePlayerScene(world);
  world.Step(kFrame);
  engine::Obj canvas = world.Find("Canvas");
  ASSERT_TRUE(canvas);
  engine::Obj box = canvas.Child("ErrorBox");
  ASSERT_TRUE(box);
  for (const char* name : {"Store", "Bag"}) {
    SCOPED_TRACE(name);
    engine::Obj window = canvas.Child(name);
    ASSERT_TRUE(window);
    window.Show();
    box.Show();
    world.Step(kFrame);
    engine::Obj ok = box.Child("ErrorClose");
    EXPECT_EQ(world.GetInput().WidgetAt(ok.Require<engine::Widget>().Center()), ok);
    box.Hide();
    window.Hide();
    world.Step(kFrame);
  }
}

}  // namespace
}  // namespace appearance_test
