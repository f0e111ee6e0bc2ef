#pragma once
// A world with in-memory authentication and document store, the static
// holders back at their start values, and small builders of the widgets the
// account controllers drive.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/shell/ErrorsMasseges.h"
#include "game/shell/PlayerSet.h"
#include "game/shell/SignInInfo.h"
#include "game/shell/records.h"
#include "platform/engine/engine.h"
#include "tests/support/fakes/fake_auth_service.h"
#include "tests/support/fakes/fake_document_store.h"

namespace account_test {

constexpr double kFrame = 1.0 / 60;
inline constexpr const char* kPlayerId = "uid-player";
inline const std::string kPlayerPath = std::string("User/") + kPlayerId;

// The record sign-up makes for a player, with a short ID already assigned.
inline User NamedProfile(const std::string& id = kPlayerId) {
  User u;
  u.ID = id;
  u.uID = "1234567801";
  u.Name = "Salem";
  u.Email = "salem@example.com";
  u.IsThereAvatar = true;
  u.Avatar = 1;
  u.AccountType = "Vorkan";
  u.Gender = u'M';
  u.Level = 1;
  u.Fish = 250;
  u.Diamond = 5;
  return u;
}

// The record stored at `path` in `store`, absent when none is.
inline std::optional<User> StoredUser(const test_support::FakeDocumentStore& store, const std::string& path) {
  auto text = store.Get(path);
  if (!text) return std::nullopt;
  return json::ReadOrNone<User>(*text);
}

class AccountWorld : public testing::Test {
 protected:
  AccountWorld() {
    PlayerSet::Reset();
    SignInInfo::Reset();
    world.GetServices().Provide<cloud::DocumentStore>(store);
    world.GetServices().Provide<cloud::AuthService>(auth);
  }
  ~AccountWorld() override {
    PlayerSet::Reset();
    SignInInfo::Reset();
  }

  void SignedIn(const std::string& id = kPlayerId) {
    SignInInfo::IsPlayerSignIn = true;
    SignInInfo::PlayerID = id;
  }
  void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) world.Step(kFrame);
  }
  // Steps frames until `seconds` of game time have passed since the world began.
  void RunTo(double seconds) {
    const int most = static_cast<int>((seconds - world.GetTime().time) / kFrame) + 2;
    for (int i = 0; i < most && world.GetTime().time + 1e-9 < seconds; ++i) world.Step(kFrame);
  }
  // The record stored at `path`, absent when none is.
  std::optional<User> Stored(const std::string& path = kPlayerPath) const { return StoredUser(*store, path); }

  // --- widgets ---
  engine::Obj HiddenObject(const std::string& name, engine::Obj parent = {}) {
    engine::Obj o = world.CreateObject(name, parent);
    o.Hide();
    return o;
  }
  engine::Obj LabelObject(const std::string& name, const std::string& text = "", engine::Obj parent = {}) {
    engine::Obj o = world.CreateObject(name, parent);
    o.AddComponent<engine::Label>([&](engine::Label& l) { l.text = text; });
    return o;
  }
  engine::Obj FieldObject(const std::string& name, engine::Obj parent = {}) {
    engine::Obj o = world.CreateObject(name, parent);
    o.AddComponent<engine::InputField>();
    return o;
  }
  engine::Obj ButtonObject(const std::string& name, engine::Obj parent = {}) {
    engine::Obj o = world.CreateObject(name, parent);
    o.AddComponent<engine::Button>();
    return o;
  }
  engine::Obj ImageObject(const std::string& name, engine::Obj parent = {}) {
    engine::Obj o = world.CreateObject(name, parent);
    o.AddComponent<engine::Image>();
    return o;
  }
  static void SetText(engine::Obj field, const std::string& text) {
    field.Require<engine::InputField>().SetTextWithoutNotify(text);
  }
  static std::string TextOf(engine::Obj label) { return label.Require<engine::Label>().text; }
  static bool Interactable(engine::Obj button) { return button.Require<engine::Button>().interactable; }
  static std::shared_ptr<engine::Sprite> Picture(engine::Obj image) { return image.Require<engine::Image>().sprite; }

  // An error box with its 17 panels, hidden.
  engine::Ref<ErrorsMasseges> ErrorBox() {
    engine::Obj box = world.CreateObject("ErrorBox");
    std::vector<engine::Obj> panels;
    for (int i = 0; i < 17; ++i) panels.push_back(world.CreateObject("Panel" + std::to_string(i), box));
    auto errors = box.AddComponent<ErrorsMasseges>([&](ErrorsMasseges& e) { e.Errors = panels; });
    box.Hide();
    return errors;
  }
  // The key the error box shows, absent while the box is hidden or no key is raised.
  static std::optional<std::string> Raised(const engine::Ref<ErrorsMasseges>& box) {
    if (!box || !box.Get()->Object().IsShown() || !box->Active()) return std::nullopt;
    return box->err;
  }

  // Sprites named "<prefix>0".."<prefix>n-1".
  static std::vector<std::shared_ptr<engine::Sprite>> Sprites(const std::string& prefix, int n) {
    std::vector<std::shared_ptr<engine::Sprite>> out;
    for (int i = 0; i < n; ++i) {
      auto s = std::make_shared<engine::Sprite>();
      s->name = prefix + std::to_string(i);
      s->texture = std::make_shared<engine::Texture>(2, 2, 3, s->name);
      out.push_back(s);
    }
    return out;
  }

  engine::World world;
  std::shared_ptr<test_support::FakeDocumentStore> store = std::make_shared<test_support::FakeDocumentStore>();
  std::shared_ptr<test_support::FakeAuthService> auth = std::make_shared<test_support::FakeAuthService>();
};

}  // namespace account_test
