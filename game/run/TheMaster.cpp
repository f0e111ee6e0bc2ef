/*
 * Follows the boat's z and enables its controller on Play. GameStart here is this component's own
 * member, not PlayerSet::GameStart.
 */
#include "game/run/TheMaster.h"

#include "game/run/CharacterScript.h"

void TheMaster::OnFrame() { forword = character->Object().Position().z; }

void TheMaster::Play() {
  GameStart = true;
  character->SetEnabled(true);
}
