/*
 * Keeps a profile link the boat already has; only an empty one makes it search for a Database or
 * create one.
 */
#include "game/scenes/run/run_profile_link.h"

#include "game/account/Database.h"
#include "game/run/CharacterScript.h"

namespace scenes::run {

void RunProfileLink::OnFirstFrame() {
  if (!boat || boat->db) return;
  auto db = GetWorld().FindComponent<Database>();
  if (!db) db = GetWorld().CreateObject("Database").AddComponent<Database>();
  boat->db = db;
}

}  // namespace scenes::run
