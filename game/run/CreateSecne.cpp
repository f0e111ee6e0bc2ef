/*
 * Chains the river together: the boat's entry into one segment asks the run manager for the next.
 */
#include "game/run/CreateSecne.h"

#include "game/run/opritions.h"

namespace {
constexpr float kExtraAhead = 11.8f;  // beyond the run manager's `point`
}

void CreateSecne::OnCreate() { op = GetWorld().Find("Op").GetComponent<opritions>(); }

void CreateSecne::OnTriggerEnter(engine::Obj other) {
  if (!other.CompareTag("Player")) return;
  // With `point` at 19.3 the new segment lies 31.1 units beyond the boat's z.
  op->creating_(op->forword + op->point + kExtraAhead, op->t);
}
