/*
 * Gives each test a fresh engine world whose run parts already point at one another. SetUp clears
 * the static run state, loads the run scene once, zeroes the load counter and then calls the
 * virtual Build, which a derived rig may replace or extend. Build leaves the run not started: a
 * test calls StartRun, or drives the parts itself, and steps the world as far as it needs. The
 * database component answers each save on the spot, so a test can check a write without waiting
 * for it.
 */
#pragma once
// A small run rig for the run components' tests: the run manager "Op", the
// boat "Character" (with "BOAT"/"boat"/"Point1", its trigger volume and
// dispatch), its controls and a revive window, built by hand so that each
// test sees only what it needs. Scenes "Menu" (0) and "SinglePlayer" (1) are
// registered; reloading the current scene is observed through `loads`.

#include <gtest/gtest.h>

#include "game/account/Database.h"
#include "game/run/CharacterScript.h"
#include "game/run/Hit_Trigger.h"
#include "game/run/opritions.h"
#include "game/shell/PlayerSet.h"
#include "game/shell/ShowAndHideWindows.h"
#include "platform/input/joystick.h"

namespace run_test {

using engine::Obj;
using engine::Ref;
using engine::Vec3;
using engine::World;

// A profile controller that counts its cloud writes instead of making them.
class CountingDatabase : public Database {
 public:
  int writes = 0;
  User written;
  // The change is applied to the live profile first and then copied, so `written` is the profile
  // as it stood after the latest write. With no UpdateInfo the call still counts and still reports
  // done, but the change is not run and `written` keeps its old value.
  void SaveData(ProfileRoundTrip::Change change, ProfileRoundTrip::WriteDone done) override {
    ++writes;
    if (UpdateInfo) {
      change(*UpdateInfo);
      written = *UpdateInfo;
    }
    if (done) done("");
  }
};

class RunRig : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerSet::Reset();
    opritions::pause_game = false;
    world.GetScenes().Register("Menu", [](World&) {});
    world.GetScenes().Register("SinglePlayer", [this](World&) { ++loads; });
    world.GetScenes().Load("SinglePlayer");
    world.Step(0);
    // The load just above runs the counting lambda too, so the counter is cleared only after it; a
    // test's first reload then reads as 1.
    loads = 0;
    Build();
  }
  // PlayerSet is static and outlives the world, so a run left started here would leak into the
  // next test.
  void TearDown() override { PlayerSet::Reset(); }

  // Stores the control mode; call before Build() runs again, or read live.
  void SetMode(int mode) { world.GetSettings().SetInt("Mode", mode); }

  // The order follows the links: the run manager, widgets and database exist before the boat,
  // whose set-up lambda copies the handles to them. SetUp makes this call after construction, so
  // an override in a derived rig is the one that runs.
  virtual void Build() {
    Obj op_object = world.CreateObject("Op");
    op = op_object.AddComponent<opritions>([&](opritions& o) { o.VorkanSpeed = 1.2f; });

    Obj ui = world.CreateObject("UI");
    auto widget = [&](const char* name, float w, float h) {
      Obj o = world.CreateObject(name, ui);
      o.AddComponent<engine::Widget>([&](engine::Widget& wd) {
        wd.width = w;
        wd.height = h;
      });
      return o;
    };
    Obj dynamic = widget("DynamicJoistick", 1000, 800);
    dynamic.SetPosition({540, 1400, 0});
    auto dynamic_stick = dynamic.AddComponent<input::DynamicJoystick>([](input::Joystick& j) { j.handle_range = 100; });
    Obj fixed = widget("FixedJoistick", 300, 300);
    fixed.SetPosition({540, 1600, 0});
    auto fixed_stick = fixed.AddComponent<input::FixedJoystick>([](input::Joystick& j) { j.handle_range = 100; });
    dynamic.Hide();
    fixed.Hide();
    revive = widget("Revive", 600, 600);
    auto revive_animator = revive.AddComponent<engine::Animator>();
    revive.AddComponent<ShowAndHideWindows>([&](ShowAndHideWindows& s) { s.an = revive_animator; });
    revive.Hide();
    fish_label = widget("FishText", 100, 50).AddComponent<engine::Label>();
    diamond_label = widget("DimoundText", 100, 50).AddComponent<engine::Label>();
    right_button = world.CreateObject("Right").AddComponent<engine::Animator>();
    left_button = world.CreateObject("Left").AddComponent<engine::Animator>();

    db = world.CreateObject("Database").AddComponent<CountingDatabase>();

    character = world.CreateObject("Character");
    character.SetTag("Player");
    hull_root = world.CreateObject("BOAT", character);
    Obj hull = world.CreateObject("boat", hull_root);
    point1 = world.CreateObject("Point1", hull);
    // 0.6 is half of the 1.2 depth given to the character's trigger volume below, which puts this
    // point at the boat's front end.
    point1.SetLocalPosition({0, 0, 0.6f});
    auto effect = [&](const char* name) { return world.CreateObject(name, character).AddComponent<engine::ParticleEffect>(); };
    auto sound = [&](const char* name) { return world.CreateObject(name, character).AddComponent<engine::AudioSource>(); };
    boat = character.AddComponent<CharacterScript>([&](CharacterScript& c) {
      c.Speed = 1.5f;
      c.SpeedRotation = 2;
      c.Op = op;
      c.db = db;
      c.Ad = revive;
      c.FishText = fish_label;
      c.DimoundText = diamond_label;
      c.music = sound("Music");
      c.FishTakedSound = sound("FishSound");
      c.HarpTakedSound = sound("HarpSound");
      c.BoostEffect = effect("Boost");
      c.HarpTakeEffect = effect("HarpTake");
      c.FishTakeEffect = effect("FishTake");
      c.CameraAnimaton = world.CreateObject("Camera").AddComponent<engine::Animator>();
      c.CharacterAnimaton = world.CreateObject("Rider", hull_root).AddComponent<engine::Animator>();
      c.BoatAnimaton = hull.AddComponent<engine::Animator>();
      c.ShadowAnimaton = world.CreateObject("Shadow", character).AddComponent<engine::Animator>();
      c.Button_1 = right_button;
      c.Button_2 = left_button;
      c.DynamicJoistick = dynamic_stick;
      c.FixedJoistick = fixed_stick;
    });
    character.AddComponent<engine::BoxVolume>([](engine::BoxVolume& v) {
      v.size = {0.8f, 0.8f, 1.2f};
      v.moving = true;
    });
    // Needs `boat` to be assigned already, because the lambda hands it over as the target of the
    // trigger events.
    dispatch = character.AddComponent<Hit_Trigger>([&](Hit_Trigger& h) { h.B_M = boat; });
    // The manager and the boat refer to each other, so this half of the link has to wait until the
    // character exists.
    op->Player = character;
  }

  // A still object with a trigger volume and `tag` at `at`.
  Obj Thing(const char* name, const char* tag, Vec3 at, Vec3 size = {1, 1, 1}) {
    Obj o = world.CreateObject(name);
    o.SetTag(tag);
    o.SetPosition(at);
    o.AddComponent<engine::BoxVolume>([&](engine::BoxVolume& v) { v.size = size; });
    return o;
  }

  // Starts the manager and then the boat by direct calls, with no button and no frame in between.
  void StartRun() {
    op->StartGame(true);
    boat->GameStart();
  }

  // Declared first and therefore destroyed last: the handles below go away before the world they
  // point into.
  World world;
  int loads = 0;  // loads of "SinglePlayer" after the set-up
  Ref<opritions> op;
  Ref<CharacterScript> boat;
  Ref<Hit_Trigger> dispatch;
  Ref<CountingDatabase> db;
  Ref<engine::Label> fish_label, diamond_label;
  Ref<engine::Animator> right_button, left_button;
  Obj character, hull_root, point1, revive;
};

}  // namespace run_test
