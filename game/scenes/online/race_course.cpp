#include <functional>

#include "game/online/CourseWindow.h"
#include "game/online/EndLineRich.h"
#include "game/online/race_rules.h"
#include "game/run/CreateSecne.h"
#include "game/run/buffalo.h"
#include "game/run/hard_level.h"
#include "game/scenes/online/online_scene.h"
#include "game/scenes/palette.h"
#include "game/scenes/run/run_config.h"
#include "game/scenes/run/run_pieces.h"
#include "game/scenes/run/run_segments.h"

namespace scenes::online {

using engine::Obj;
namespace cfg = scenes::run_config;

namespace {

// The run's segments in a fixed order, the same on every device: the fish
// run, the buffalo ford, the log gates, the rock garden and the creature's
// pool, by their index among the run's segments.
constexpr int kCourse[] = {0, 3, 1, 4, 0, 3, 2, 1, 4, 0, 2, 3};
// From this segment on the creatures wait in their pools; before it the river stays kind.
constexpr int kCreaturesFrom = 6;

// Calls `fn` with every component of type T on `root` and below it.
template <class T>
void ForEachBelow(Obj root, const std::function<void(T&)>& fn) {
  for (engine::Component* c : root.Components())
    if (auto* t = dynamic_cast<T*>(c)) fn(*t);
  for (Obj child : root.Children()) ForEachBelow<T>(child, fn);
}

// A run segment made part of the course: the course is laid whole, so its
// trigger lays nothing ahead, its buffalo walk at their own pace and its
// creatures are there from the start, or never.
void MakeCourseSegment(Obj segment, bool creatures) {
  ForEachBelow<CreateSecne>(segment, [](CreateSecne& c) { c.SetEnabled(false); });
  ForEachBelow<buffalo>(segment, [](buffalo& b) { b.IsOnline = true; });
  ForEachBelow<hard_level>(segment, [creatures](hard_level& gate) {
    gate.SetEnabled(false);
    if (gate.Vorkan) gate.Vorkan.SetShown(creatures);
  });
}

}  // namespace

engine::Ref<CourseWindow> BuildRaceCourse(engine::World& world) {
  const auto templates = run::SegmentTemplates();
  std::vector<Obj> segments;
  auto lay = [&](const engine::Template& t, int index, bool creatures) {
    Obj segment = world.Spawn(t, {0, 0, index * cfg::kSegmentLength});
    MakeCourseSegment(segment, creatures);
    segments.push_back(segment);
  };
  lay(run::StartSegment(), 0, false);
  int index = 1;
  for (int kind : kCourse) {
    lay(templates[static_cast<std::size_t>(kind) % templates.size()], index, index >= kCreaturesFrom);
    ++index;
  }
  // Calm water past the line, where the boats coast to a stop.
  lay(run::StartSegment(), index, false);

  Obj line = run::Piece(world, {}, "EndLine", {0, 0.5f, race::kFinishZ});
  run::Box(line, {cfg::kRiverHalfWidth * 2, 3, 0.4f});
  line.AddComponent<EndLineRich>();
  Obj banner = run::Piece(world, line, "Banner", {0, 2.5f, 0});
  banner.AddComponent<engine::Shape>([](engine::Shape& s) {
    s.kind = engine::ShapeKind::Box;
    s.size = {cfg::kRiverHalfWidth * 2 + 2, 0.4f, 0.2f};
    s.color = palette::kDiamond;
  });
  return world.CreateObject("Course").AddComponent<CourseWindow>([&](CourseWindow& w) {
    w.Segments = segments;
    w.SegmentLength = cfg::kSegmentLength;
  });
}

}  // namespace scenes::online
