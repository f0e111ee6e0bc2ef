#include "game/run/Hit_Trigger.h"
#include "game/run/Rosary.h"
#include "game/run/delete_a_s.h"
#include "game/run/rockroad.h"
#include "game/scenes/run/effect_look.h"
#include "game/scenes/run/run_config.h"
#include "game/scenes/run/run_pieces.h"
#include "game/scenes/run/run_scene.h"
#include "game/scenes/ui_builder.h"
#include "game/shell/effect_timer.h"

namespace scenes::run {

using engine::Obj;
using engine::World;
namespace cfg = scenes::run_config;

namespace {

// The name is both the object's name and the clip's, so renaming one changes the other. The music
// flag turns on looping and playing at creation together; a sound built with false stays silent
// until something plays it.
engine::Ref<engine::AudioSource> Sound(World& world, Obj parent, const char* name, bool music) {
  return Piece(world, parent, name).AddComponent<engine::AudioSource>([&](engine::AudioSource& a) {
    a.clip = name;
    a.loop = music;
    a.play_on_create = music;
  });
}

engine::Ref<engine::ParticleEffect> Effect(World& world, Obj parent, const char* name) {
  return Piece(world, parent, name).AddComponent<engine::ParticleEffect>();
}

// The splash a pickup leaves on the water: it plays once and its timer
// removes it 3 s later.
engine::Template PickupSplash() {
  return {"PickupSplash", [](World& world) {
            Obj splash = world.CreateObject("PickupSplash");
            splash.AddComponent<engine::ParticleEffect>([](engine::ParticleEffect& e) { e.Play(); });
            splash.AddComponent<effect_timer>();
            return splash;
          }};
}

}  // namespace

engine::Ref<CharacterScript> BuildBoat(World& world, const RunHud& hud, engine::Ref<opritions> op) {
  Obj character = world.CreateObject("Character");
  character.SetTag("Player");
  Obj hull_root = Piece(world, character, "BOAT");
  // The hull the player sees is the dressed look's boat, made on this object by the look.
  Obj hull = Piece(world, hull_root, "boat");
  auto boat_animator = hull.AddComponent<engine::Animator>();
  Piece(world, hull, "Point1", {0, 0, 0.6f});
  // The rider's pose holder: the dressed body the look builds is what shows.
  Obj rider = Piece(world, hull_root, "Rider", {0, 0.5f, -0.1f});
  auto rider_animator = rider.AddComponent<engine::Animator>();
  Obj rosary = Piece(world, rider, "Rosary", {0, 0.3f, 0.2f});
  rosary.AddComponent<Rosary>([&](Rosary& r) { r._ob = rosary; });
  auto shadow_animator = Piece(world, character, "Shadow", {0, 0.01f, 0}).AddComponent<engine::Animator>();

  auto boat = character.AddComponent<CharacterScript>([&](CharacterScript& c) {
    c.Speed = cfg::kSpeed;
    c.SpeedRotation = cfg::kSpeedRotation;
    c.FishText = hud.fish_text.GetComponent<engine::Label>();
    c.DimoundText = hud.diamond_text.GetComponent<engine::Label>();
    c.Ad = hud.revive_window;
    c.Op = op;
    c.music = Sound(world, character, "Music", true);
    c.FishTakedSound = Sound(world, character, "FishSound", false);
    c.HarpTakedSound = Sound(world, character, "HarpSound", false);
    c.BoostEffect = Effect(world, character, "BoostEffect");
    c.HarpTakeEffect = Effect(world, character, "HarpTakeEffect");
    c.FishTakeEffect = Effect(world, character, "FishTakeEffect");
    c.PickupSplash = PickupSplash();
    c.CharacterAnimaton = rider_animator;
    c.BoatAnimaton = boat_animator;
    c.ShadowAnimaton = shadow_animator;
    c.Button_1 = hud.right_button.GetComponent<engine::Animator>();
    c.Button_2 = hud.left_button.GetComponent<engine::Animator>();
    c.DynamicJoistick = hud.dynamic_joystick.GetComponent<input::DynamicJoystick>();
    c.FixedJoistick = hud.fixed_joystick.GetComponent<input::FixedJoystick>();
  });

  // A harpoon's boost shows as a glow around the bow.
  LookWhilePlaying(world, boat->BoostEffect, "harpoon_boost");

  // The hull's trigger volume: pickups and hits.
  Box(character, {0.8f, 0.8f, 1.2f}, {0, 0.4f, 0}, true);
  character.AddComponent<Hit_Trigger>([&](Hit_Trigger& h) { h.B_M = boat; });
  // The keel, under the waterline: only rocks just under the surface reach it.
  Obj keel = Piece(world, character, "Keel");
  Box(keel, {0.6f, 0.3f, 1.0f}, {0, -0.25f, 0}, true);
  keel.AddComponent<rockroad>([&](rockroad& r) { r.boat_script = boat; });
  // Scenery appears 45 units ahead and goes 25 units behind.
  Obj scenery = Piece(world, character, "Scenery");
  Box(scenery, {2, 2, 70}, {0, 0, 10}, true);
  scenery.AddComponent<delete_a_s>();
  return boat;
}

}  // namespace scenes::run
