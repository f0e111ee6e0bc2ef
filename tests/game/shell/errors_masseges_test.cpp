/*
 * Checks that raising an error key leaves one panel of the box shown, picked by a fixed index for
 * that key. MakeBox builds the box with its panels, ShowError raises a key, and ShownPanels reads
 * back which panels are visible. The change of panels happens in the next frame, not in the call,
 * so a frame must be stepped before looking.
 */
#include "game/shell/ErrorsMasseges.h"

#include <string>
#include <vector>

#include "tests/support/shell_fixture.h"

namespace {

class ErrorBox : public test_support::ShellTest {
 protected:
  // An error box carrying `panels` message panels, all shown to start with.
  engine::Ref<ErrorsMasseges> MakeBox(int panels) {
    engine::Obj box = world.CreateObject("error_box");
    std::vector<engine::Obj> list;
    for (int i = 0; i < panels; ++i) list.push_back(world.CreateObject("panel " + std::to_string(i), box));
    return box.AddComponent<ErrorsMasseges>([&](ErrorsMasseges& e) { e.Errors = list; });
  }
  // Indexes of the panels now shown.
  static std::vector<int> ShownPanels(const ErrorsMasseges& box) {
    std::vector<int> shown;
    for (std::size_t i = 0; i < box.Errors.size(); ++i)
      if (box.Errors[i].IsShown()) shown.push_back(static_cast<int>(i));
    return shown;
  }
};

struct KeyCase {
  std::string key;
  int panel;
};

// Keys match as a whole and by case: "name" gives panel 7, but "Name" and "name " with a trailing
// space fall through to 16, as does the empty key.
const std::vector<KeyCase> kKeys = {
    {"An email address must be provided.", 0},
    {"There is no user record corresponding to this identifier. The user may have been deleted.", 1},
    {"The password is invalid or the user does not have a password.", 2},
    {"The email address is badly formatted.", 3},
    {"An internal error has occurred.", 4},
    {"The email address is already in use by another account.", 5},
    {"A password must be provided.", 6},
    {"name", 7},
    {"ForDNot", 8},
    {"NoNetworkInStart", 9},
    {"ShouldSignIn", 10},
    {"TermsCheck", 11},
    {"IDnotExist", 12},
    {"IDalradySent", 13},
    {"Card ID Is Empty", 14},
    {"Card ID Is Expired", 15},
    // Anything else: the general panel.
    {"uncaskdop", 16},
    {"A network error (such as timeout, interrupted connection or unreachable host) has occurred.", 16},
    {"Name", 16},
    {"name ", 16},
    {"", 16},
};

}  // namespace

TEST_F(ErrorBox, EveryKeyShowsItsOwnPanelAlone) {
  // One box serves all keys in turn, so each row also shows that the panel of the row before has
  // been hidden again.
  auto box = MakeBox(17);
  for (const auto& c : kKeys) {
    box->ShowError(c.key);
    Frame();
    EXPECT_EQ(ShownPanels(*box), std::vector<int>{c.panel}) << "key \"" << c.key << "\"";
  }
}

TEST_F(ErrorBox, NothingChangesBeforeAKeyIsRaised) {
  auto box = MakeBox(17);
  world.Run(0.1);
  EXPECT_EQ(ShownPanels(*box).size(), 17u);
  EXPECT_FALSE(box->Active());
}

TEST_F(ErrorBox, TheLatestKeyWinsFromTheNextFrameOn) {
  auto box = MakeBox(17);
  box->ShowError("ShouldSignIn");
  Frame();
  EXPECT_EQ(ShownPanels(*box), std::vector<int>{10});
  // Raising a new key changes nothing yet: panel 10 stays until the frame below, which swaps it
  // for 7.
  box->ShowError("name");
  EXPECT_EQ(ShownPanels(*box), std::vector<int>{10});
  Frame();
  EXPECT_EQ(ShownPanels(*box), std::vector<int>{7});
  world.Run(0.5);
  EXPECT_EQ(ShownPanels(*box), std::vector<int>{7});
}

TEST_F(ErrorBox, SettingTheKeyDirectlyActsLikeShowError) {
  auto box = MakeBox(17);
  // These two fields are enough to raise an error: the key in `err` and the flag that makes the
  // next frame act on it.
  box->err = "TermsCheck";
  box->error_active = true;
  Frame();
  EXPECT_EQ(ShownPanels(*box), std::vector<int>{11});
}

TEST_F(ErrorBox, AShortListHidesEveryPanelForAMissingIndex) {
  // Ten panels give indexes 0 to 9, so the keys for 10 and 16 have nothing to show. The others are
  // hidden all the same, and the box still works for panel 7 in between.
  auto box = MakeBox(10);
  box->ShowError("ShouldSignIn");  // panel 10 is missing
  Frame();
  EXPECT_TRUE(ShownPanels(*box).empty());
  box->ShowError("name");  // panel 7 exists
  Frame();
  EXPECT_EQ(ShownPanels(*box), std::vector<int>{7});
  box->ShowError("some failure");  // panel 16 is missing
  Frame();
  EXPECT_TRUE(ShownPanels(*box).empty());
}
