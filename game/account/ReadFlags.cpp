/*
 * Relays a flag's name to the country chooser, when one is set.
 */
#include "game/account/ReadFlags.h"

#include "game/account/Countries.h"
#include "platform/engine/world.h"

void ReadFlags::Send2(const std::string& _name) {
  if (Countries* chooser = _countries.Get()) chooser->SetCountry(_name);
}
