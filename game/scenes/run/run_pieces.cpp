/*
 * Assembles the river's pieces from plain objects that get a look, a volume and, where they react,
 * a script. Nearly all start in `Piece`, so their positions are local to the parent, usually a
 * segment. Animals come as a body plus a separate sense volume beside it; the sense holds a
 * reference to the body's script, so the body is built first. `RiverBase` lays what the segments
 * share, while `RiverView` gives only the looks.
 */
#include "game/scenes/run/run_pieces.h"

#include "game/scenes/palette.h"

#include "game/run/CreateSecne.h"
#include "game/run/Flamingo_Script.h"
#include "game/run/Hit_Trigger.h"
#include "game/run/IsThereADimound.h"
#include "game/run/buffalo.h"
#include "game/run/chose_r_speed.h"
#include "game/run/detect_player.h"
#include "game/run/hard_level.h"
#include "game/run/harp_propelty.h"
#include "game/run/vorkan_script.h"
#include "game/scenes/run/run_config.h"
#include "game/shell/set_all_enabile.h"

namespace scenes::run {

using engine::Obj;
using engine::Vec3;
using engine::World;
namespace cfg = scenes::run_config;

namespace {

constexpr float kWaterBehind = 10;  // metres of water before a segment's start

void Looks(Obj o, engine::ShapeKind kind, Vec3 size, engine::Color color) {
  o.AddComponent<engine::Shape>([&](engine::Shape& s) {
    s.kind = kind;
    s.size = size;
    s.color = color;
  });
}

// Shows the model `name` (its own size times `stretch`).
void Model(Obj o, const char* name, Vec3 stretch = {1, 1, 1}) {
  o.AddComponent<engine::Shape>([&](engine::Shape& s) {
    s.model = name;
    s.size = stretch;
    s.color = palette::kModelTint;
  });
}

}  // namespace

// An empty `tag` leaves the new object's tag untouched.
Obj Piece(World& world, Obj parent, const std::string& name, Vec3 at, const std::string& tag) {
  Obj o = world.CreateObject(name, parent);
  o.SetLocalPosition(at);
  if (!tag.empty()) o.SetTag(tag);
  return o;
}

// `center` shifts the volume from the object's origin, which lets a piece placed at water level
// have a box standing on it. The returned reference lets a script hold the volume, as
// `DiamondSpot` does.
engine::Ref<engine::BoxVolume> Box(Obj o, Vec3 size, Vec3 center, bool moving) {
  return o.AddComponent<engine::BoxVolume>([&](engine::BoxVolume& v) {
    v.size = size;
    v.center = center;
    v.moving = moving;
  });
}

namespace {

// The water from z0 to z1.
void Water(World& world, Obj parent, float z0, float z1) {
  // Centred half its 0.1 thickness below zero, so the surface lies at y = 0, the level the other
  // heights here count from.
  Looks(Piece(world, parent, "Water", {0, -0.05f, (z0 + z1) / 2}), engine::ShapeKind::Plane,
        {cfg::kRiverHalfWidth * 2, 0.1f, z1 - z0}, palette::kWater);
}

// A bank from z0 to z1 on `side` (-1 left, 1 right), tagged `tag` when one is given.
Obj Bank(World& world, Obj parent, float side, float z0, float z1, const std::string& tag = {}) {
  // The centre is half the 1.2 width beyond the river's edge: 4 + 0.6 = 4.6 puts the inner face at
  // 4. Change both numbers together, and the box width in `RiverBase`.
  Obj bank = Piece(world, parent, side < 0 ? "LeftBank" : "RightBank",
                   {side * (cfg::kRiverHalfWidth + 0.6f), 0.5f, (z0 + z1) / 2}, tag);
  Model(bank, "bank", {1.2f, 1, z1 - z0});
  return bank;
}

// Palms and low trees in turn on the banks' tops, `step` apart from z0, a bush between them.
void Trees(World& world, Obj parent, float z0, int count, float step) {
  for (int i = 0; i < count; ++i) {
    float z = z0 + i * step;
    // Even trees stand at x = -6 and odd ones at 6; each bush goes to the opposite bank, at 6.3
    // from the middle, half a step further on.
    float x = (i % 2 ? 1 : -1) * (cfg::kRiverHalfWidth + 2);
    Obj tree = Piece(world, parent, "Tree", {x, 0, z});
    Model(tree, i % 2 ? "palm" : "tree");
    Obj bush = Piece(world, parent, "Bush", {-x * 1.05f, 0, z + step / 2});
    Model(bush, "bush");
  }
}

}  // namespace

void RiverView(World& world, Obj parent, float z0, float z1) {
  Water(world, parent, z0, z1);
  for (float side : {-1.0f, 1.0f}) Bank(world, parent, side, z0, z1);
  Obj plants = Piece(world, parent, "plants", {0, 1, 0});
  // One tree per full 6 units, so a span shorter than 6 gets none; 0 to 31.1 gives five, at z 2,
  // 8, 14, 20 and 26. The holder at y = 1 lifts them onto the banks.
  Trees(world, plants, z0 + 2, static_cast<int>((z1 - z0) / 6), 6);
}

// `back` is negative, so `length` is 31.1 + 3 = 34.1, the banks' full reach. The water starts
// further back still, at -3 - 10 = -13.
void RiverBase(World& world, Obj segment) {
  const float back = -cfg::kSegmentOverlap;
  const float length = cfg::kSegmentLength - back;
  // The water reaches further back than the segment, under the camera behind
  // the boat, so the bottom of the screen never shows the sky under it.
  Water(world, segment, back - kWaterBehind, cfg::kSegmentLength);
  for (float side : {-1.0f, 1.0f}) Box(Bank(world, segment, side, back, cfg::kSegmentLength, "side"), {1.2f, 3, length});
  Obj trigger = Piece(world, segment, "SegmentTrigger", {0, 0.5f, cfg::kTriggerZ});
  // Spans the whole river, so the boat cannot steer around it; along z it covers 0.6 to 1.0.
  Box(trigger, {cfg::kRiverHalfWidth * 2, 3, 0.4f});
  trigger.AddComponent<CreateSecne>();

  // Scenery on both banks, shown when the boat's scenery volume reaches it.
  Obj holder = Piece(world, segment, "Plants", {0, 1, cfg::kSegmentLength / 2}, "Plants");
  // Covers z 0.5 to 30.6 of the segment, so the scenery volumes of two adjoining segments do not
  // touch.
  Box(holder, {cfg::kRiverHalfWidth * 2 + 6, 4, cfg::kSegmentLength - 1});
  // The script below is given this inner object, not the holder that carries the volume and the
  // script itself. The two names differ only in case.
  Obj plants = Piece(world, holder, "plants", {});
  Trees(world, plants, -12, 4, 8);
  // The -1 cancels the holder's height, which brings the reeds back down to water level.
  Obj reeds = Piece(world, plants, "Reeds", {cfg::kRiverHalfWidth + 0.2f, -1, 4});
  Model(reeds, "reeds");
  reeds.AddComponent<engine::Animator>();
  reeds.AddComponent<chose_r_speed>();
  holder.AddComponent<set_all_enabile>([&](set_all_enabile& s) { s.plants = plants; });
}

Obj Fish(World& world, Obj parent, Vec3 at) {
  Obj fish = Piece(world, parent, "Fish", {at.x, at.y + 0.4f, at.z}, "Fish");
  Box(fish, {0.6f, 0.6f, 0.6f});
  Model(fish, "fish");
  return fish;
}

// The last fish is at z + (count - 1) * spacing: four from z = 4 end at 8.8. A count of zero
// places none.
void FishRow(World& world, Obj parent, Vec3 at, int count, float spacing) {
  for (int i = 0; i < count; ++i) Fish(world, parent, {at.x, at.y, at.z + i * spacing});
}

// `at.x` is the log's middle. With the default width, logs at -2.5 and 0 cover -4 to 1.5 and leave
// 2.5 units open on the right.
Obj Roadblock(World& world, Obj parent, Vec3 at, float width) {
  Obj log = Piece(world, parent, "Roadblock", at, "roadblock");
  Box(log, {width, 1.5f, 0.8f}, {0, 0.75f, 0});
  Model(log, "log", {width, 1, 1});
  return log;
}

// `at.y` is ignored, because the depth is fixed.
Obj RoadRock(World& world, Obj parent, Vec3 at) {
  // Its top stays 0.15 under the surface: the hull passes over, the keel does not.
  Obj rock = Piece(world, parent, "RoadRock", {at.x, -0.5f, at.z}, "roadblock");
  Box(rock, {1.2f, 0.7f, 1.2f});
  Model(rock, "rock");
  return rock;
}

Obj DiamondSpot(World& world, Obj parent, Vec3 at) {
  Obj spot = Piece(world, parent, "DiamondSpot", at);
  Obj diamond = Piece(world, spot, "Dimound", {0, 0.5f, 0}, "Dimound");
  auto col = Box(diamond, {0.6f, 0.6f, 0.6f});
  Model(diamond, "diamond");
  Obj marker = Piece(world, spot, "Marker", {0, 0.02f, 0});
  // Its underside is 0.01 above the water, so the two faces do not coincide.
  Looks(marker, engine::ShapeKind::Cylinder, {0.9f, 0.02f, 0.9f}, palette::kDiamondMarker);
  spot.AddComponent<IsThereADimound>([&](IsThereADimound& d) {
    d._objects = {diamond, marker};
    d._col = col;
  });
  return spot;
}

// Handed over as a template, so building a `HarpSpot` makes no harpoon yet.
engine::Template HarpPickup() {
  return {"Harp", [](World& world) {
            Obj harp = world.CreateObject("Harp");
            harp.SetTag("Harp");
            harp.SetLocalPosition({0, 0.5f, 0});
            Box(harp, {0.6f, 0.8f, 1.2f});
            Model(harp, "harpoon");
            return harp;
          }};
}

Obj HarpSpot(World& world, Obj parent, Vec3 at) {
  Obj spot = Piece(world, parent, "HarpSpot", at);
  spot.AddComponent<harp_propelty>([](harp_propelty& h) { h.Harpcoine = HarpPickup(); });
  return spot;
}

Obj Buffalo(World& world, Obj parent, Vec3 at, float heading_degrees) {
  Obj animal = Piece(world, parent, "Buffalo", at, "roadblock");
  animal.SetLocalRotation(engine::Quat::Euler(0, heading_degrees, 0));
  // Marked as moving because the animal walks and its box has to go with it.
  Box(animal, {1.0f, 1.6f, 2.0f}, {0, 0.8f, 0}, true);
  Model(animal, "buffalo");
  animal.AddComponent<engine::Animator>();
  auto walker = animal.AddComponent<buffalo>();
  // The boat coming near wakes its walking animation.
  Obj sense = Piece(world, parent, "BuffaloSense", {0, 1, at.z});
  // Belongs to `parent` and is centred on the river, so it stays put while the animal walks. For a
  // buffalo at z = 16 it covers z 10 to 22.
  Box(sense, {cfg::kRiverHalfWidth * 2, 3, 12});
  sense.AddComponent<Hit_Trigger>([&](Hit_Trigger& h) {
    h.Animal = true;
    h.Bufflo = true;
    h.BuffloAnimator = walker;
  });
  return animal;
}

Obj Flamingo(World& world, Obj parent, Vec3 at) {
  Obj bird = Piece(world, parent, "Flamingo", at);
  Model(bird, "flamingo");
  auto an = bird.AddComponent<engine::Animator>();
  auto script = bird.AddComponent<Flamingo_Script>([&](Flamingo_Script& f) { f.an = an; });
  // Set ahead of the bird, so the boat is noticed before it draws level: a bird at z = 10 is
  // sensed between 5 and 7.
  Obj sense = Piece(world, parent, "FlamingoSense", {0, 1, at.z - 4});
  Box(sense, {cfg::kRiverHalfWidth * 2, 3, 2});
  sense.AddComponent<detect_player>([&](detect_player& d) { d.flamingo = script; });
  return bird;
}

// `at.y` is ignored here too; the body is sunk to a fixed depth.
Obj Creature(World& world, Obj parent, Vec3 at, float gate_speed) {
  Obj creature = Piece(world, parent, "Vorkan", {at.x, -0.82f, at.z});
  creature.SetLocalRotation(engine::Quat::Euler(0, 180, 0));  // faces the coming boat
  Model(creature, "creature");
  auto body = creature.AddComponent<engine::Animator>();
  Obj voice = Piece(world, creature, "Voice", {});
  auto sound = voice.AddComponent<engine::Animator>();
  // Raised by as much as the body is sunk, which puts it at the surface. As the creature is turned
  // round, the 0.3 points back towards the coming boat.
  Obj attack_point = Piece(world, creature, "AttackPoint", {0, 0.82f, 0.3f});
  auto script = creature.AddComponent<vorkan_script>([&](vorkan_script& v) {
    v.an = body;
    v.an_audio = sound;
    v.point_1 = attack_point;
  });
  // The gate and the sense made below are siblings of the creature, not children, so hiding it
  // does not take them along.
  creature.Hide();

  Obj gate = Piece(world, parent, "VorkanGate", {at.x, 0, at.z});
  gate.AddComponent<hard_level>([&](hard_level& h) {
    h.Vorkan = creature;
    h.speed = gate_speed;
  });
  Obj sense = Piece(world, parent, "VorkanSense", {at.x, 0.5f, at.z});
  // For a creature at z = 19.5, a boat in the same lane comes into range at about z = 12.5.
  sense.AddComponent<engine::SphereVolume>([](engine::SphereVolume& s) { s.radius = 7; });
  sense.AddComponent<Hit_Trigger>([&](Hit_Trigger& h) {
    h.Animal = true;
    h.Vorkan = true;
    h.VorkanScript = script;
  });
  return creature;
}

}  // namespace scenes::run
