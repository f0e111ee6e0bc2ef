#pragma once
// Builders of the run's scene pieces: the river base of a segment, pickups,
// obstacles, animals and the creature. Each makes its objects under `parent`
// at a local position; tests place single pieces with them too.

#include <string>

#include "platform/engine/engine.h"

namespace scenes::run {

// An object `name` under `parent` at local `at`, tagged `tag` when one is given.
engine::Obj Piece(engine::World& world, engine::Obj parent, const std::string& name, engine::Vec3 at = {},
                  const std::string& tag = {});
// A box volume on `o`; `moving` for one that moves with its object.
engine::Ref<engine::BoxVolume> Box(engine::Obj o, engine::Vec3 size, engine::Vec3 center = {}, bool moving = false);

// Water, both banks ("side"), the segment trigger and a scenery holder ("Plants").
void RiverBase(engine::World& world, engine::Obj segment);
// The river's look from z0 to z1 with no volume or script: the water, both
// banks and trees on them (the backdrop of the start-up and title screens).
void RiverView(engine::World& world, engine::Obj parent, float z0, float z1);
// A fish pickup ("Fish").
engine::Obj Fish(engine::World& world, engine::Obj parent, engine::Vec3 at);
// `count` fish along z from `at`, `spacing` apart.
void FishRow(engine::World& world, engine::Obj parent, engine::Vec3 at, int count, float spacing = 1.6f);
// A log across `width` of the river ("roadblock").
engine::Obj Roadblock(engine::World& world, engine::Obj parent, engine::Vec3 at, float width = 3);
// A rock just under the surface ("roadblock", below the boat's hull; only the keel meets it).
engine::Obj RoadRock(engine::World& world, engine::Obj parent, engine::Vec3 at);
// A diamond spot: a diamond ("Dimound") one time in five, else plain water.
engine::Obj DiamondSpot(engine::World& world, engine::Obj parent, engine::Vec3 at);
// The harpoon pickup ("Harp").
engine::Template HarpPickup();
// A harpoon spot: a harpoon four times in five.
engine::Obj HarpSpot(engine::World& world, engine::Obj parent, engine::Vec3 at);
// A buffalo walking along `heading_degrees` (about y) with its detection volume.
engine::Obj Buffalo(engine::World& world, engine::Obj parent, engine::Vec3 at, float heading_degrees);
// A flamingo standing at `at` with its detector.
engine::Obj Flamingo(engine::World& world, engine::Obj parent, engine::Vec3 at);
// The creature (hidden until its gate opens) with its gate and detection volume;
// returns the creature's object.
engine::Obj Creature(engine::World& world, engine::Obj parent, engine::Vec3 at, float gate_speed);

}  // namespace scenes::run
