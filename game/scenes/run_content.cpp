/*
 * Builds a plain run: a boat object tagged "Player" with its hull nested below it, and a run
 * manager that receives that boat and two flat river segments. The segments are handed over as
 * templates, so their objects appear only when a template is run.
 */
#include "game/scenes/single_player.h"
#include "game/shell/PlayerSet.h"

namespace scenes {

namespace {

// The template's function holds its own copies of `name` and `length`, since it runs after this
// call has returned.
engine::Template PlainSegment(const std::string& name, float length) {
  return {name, [name, length](engine::World& world) {
            engine::Obj root = world.CreateObject(name);
            root.AddComponent<engine::Shape>([&](engine::Shape& s) {
              s.kind = engine::ShapeKind::Plane;
              s.size = {8, 0.1f, length};
              s.color = {0.2f, 0.45f, 0.6f, 1};
            });
            return root;
          }};
}

}  // namespace

void BuildRunContent(engine::World& world, SinglePlayerScene& scene) {
  scene.character = world.CreateObject("Character");
  scene.character.SetTag("Player");
  engine::Obj boat_root = world.CreateObject("BOAT", scene.character);
  engine::Obj boat = world.CreateObject("boat", boat_root);
  world.CreateObject("Point1", boat).SetLocalPosition({0, 0, 0.6f});

  engine::Obj op = world.CreateObject("Op");
  scene.op = op.AddComponent<opritions>([&](opritions& o) {
    o.Player = scene.character;
    // Each plane is 31.1 long, the same as the step between segments.
    o.Environments = {PlainSegment("Segment A", 31.1f), PlainSegment("Segment B", 31.1f)};
  });
}

}  // namespace scenes
