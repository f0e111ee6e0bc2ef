/*
 * Climbs two parents from the touching volume to the racer, and finishes it if it is the enabled
 * "Me".
 */
#include "game/online/EndLineRich.h"

#include "game/online/Me.h"

void EndLineRich::OnTriggerEnter(engine::Obj other) {
  engine::Obj racer = other.Parent() ? other.Parent().Parent() : engine::Obj();
  GetLog().Warning(racer ? racer.Name() : std::string());
  if (!racer || racer.Name() != "Me") return;
  auto me = racer.GetComponent<Me>();
  if (me && me->Enabled()) me->RichEndLine();
}
