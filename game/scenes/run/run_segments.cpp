#include "game/scenes/run/run_segments.h"

#include <functional>
#include <string>

#include "game/scenes/run/run_config.h"
#include "game/scenes/run/run_pieces.h"

namespace scenes::run {

using engine::Obj;
using engine::World;
namespace cfg = scenes::run_config;

namespace {

// The three lanes of the river.
constexpr float kLeft = -2.5f, kMiddle = 0, kRight = 2.5f;

engine::Template Segment(std::string name, std::function<void(World&, Obj)> content) {
  return {name, [name, content](World& world) {
            Obj segment = world.CreateObject(name);
            RiverBase(world, segment);
            if (content) content(world, segment);
            return segment;
          }};
}

// Fish in zigzag rows, a log on one side, a harpoon and two diamond spots.
void FishRun(World& w, Obj s) {
  FishRow(w, s, {kMiddle, 0, 4}, 4);
  FishRow(w, s, {kRight, 0, 11}, 4);
  Roadblock(w, s, {kLeft, 0, 13});
  HarpSpot(w, s, {kMiddle, 0, 19});
  FishRow(w, s, {kLeft, 0, 22}, 4);
  DiamondSpot(w, s, {kRight, 0, 24});
  DiamondSpot(w, s, {kMiddle, 0, 28});
}

// Two rows of logs, each open on one side, with fish in the openings; late in
// a run the creature lurks beyond the second opening.
void LogGates(World& w, Obj s) {
  Roadblock(w, s, {kLeft, 0, 9});
  Roadblock(w, s, {kMiddle, 0, 9});
  FishRow(w, s, {kRight + 0.3f, 0, 6}, 3);
  Roadblock(w, s, {kMiddle, 0, 21});
  Roadblock(w, s, {kRight, 0, 21});
  FishRow(w, s, {kLeft - 0.3f, 0, 18}, 3);
  DiamondSpot(w, s, {kMiddle, 0, 27});
  // Once the run is hard, the creature waits just beyond the second opening.
  Creature(w, s, {kLeft + 0.3f, 0, 27.5f}, cfg::kCreatureGateLate);
}

// A log row open on the right, and the creature lurking just past the
// opening: the boat comes through the gap and has to swing away from it.
void VorkanPool(World& w, Obj s) {
  FishRow(w, s, {kLeft, 0, 2}, 3);
  Roadblock(w, s, {kLeft, 0, 10});
  Roadblock(w, s, {kMiddle, 0, 10});
  FishRow(w, s, {kRight + 0.3f, 0, 6}, 3);
  Creature(w, s, {kRight, 0, 19.5f}, cfg::kCreatureGateEarly);
  FishRow(w, s, {kLeft + 0.5f, 0, 16}, 4);
  Roadblock(w, s, {kRight, 0, 26});
  DiamondSpot(w, s, {kLeft, 0, 27});
}

// A buffalo crossing the ford, flamingos on the banks.
void BuffaloFord(World& w, Obj s) {
  FishRow(w, s, {kMiddle, 0, 4}, 3);
  Buffalo(w, s, {-cfg::kRiverHalfWidth - 2, 0, 16}, 90);
  Flamingo(w, s, {cfg::kRiverHalfWidth - 0.8f, 0, 10});
  Flamingo(w, s, {-cfg::kRiverHalfWidth + 0.8f, 0, 24});
  FishRow(w, s, {kRight, 0, 20}, 3);
  DiamondSpot(w, s, {kLeft, 0, 27});
  HarpSpot(w, s, {kMiddle, 0, 28});
}

// Rocks just under the surface, a log, and a creature once the run is hard.
void RockGarden(World& w, Obj s) {
  RoadRock(w, s, {kLeft, 0, 6});
  RoadRock(w, s, {kRight, 0, 8});
  FishRow(w, s, {kMiddle, 0, 5}, 3);
  Roadblock(w, s, {kMiddle, 0, 15});
  FishRow(w, s, {kLeft, 0, 14}, 3);
  Creature(w, s, {kMiddle, 0, 24}, cfg::kCreatureGateLate);
  RoadRock(w, s, {kRight, 0, 27});
  HarpSpot(w, s, {kLeft, 0, 26});
}

}  // namespace

engine::Template StartSegment() { return Segment("Start", {}); }

std::vector<engine::Template> SegmentTemplates() {
  return {Segment("Fish Run", FishRun), Segment("Log Gates", LogGates), Segment("Vorkan Pool", VorkanPool),
          Segment("Buffalo Ford", BuffaloFord), Segment("Rock Garden", RockGarden)};
}

}  // namespace scenes::run
