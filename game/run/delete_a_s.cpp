/*
 * Reveals a scenery holder on entry and destroys it on exit, so scenery already passed does not
 * pile up behind the boat.
 */
#include "game/run/delete_a_s.h"

#include "game/shell/set_all_enabile.h"

void delete_a_s::OnTriggerEnter(engine::Obj other) {
  if (!other.CompareTag("Plants")) return;
  GetLog().Info("ss run");
  s_a_e = other.GetComponent<set_all_enabile>();
  s_a_e->set_all_e(true);
  ss = other;
}

void delete_a_s::OnTriggerLeave(engine::Obj other) {
  if (other.CompareTag("Plants")) other.Destroy();
}
