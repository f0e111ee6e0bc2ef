#include "game/run/CreateSecne.h"

#include "game/run/opritions.h"

namespace {
constexpr float kExtraAhead = 11.8f;  // beyond the run manager's `point`
}

void CreateSecne::OnCreate() {
  // The race's course is laid whole: there is no run manager to ask.
  if (engine::Obj run_manager = GetWorld().Find("Op")) op = run_manager.GetComponent<opritions>();
}

void CreateSecne::OnTriggerEnter(engine::Obj other) {
  if (!other.CompareTag("Player")) return;
  // With `point` at 19.3 the new segment lies 31.1 units beyond the boat's z.
  op->creating_(op->forword + op->point + kExtraAhead, op->t);
}
