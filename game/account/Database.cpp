#include "game/account/Database.h"

#include "platform/cloud/document_store.h"
#include "platform/engine/world.h"

void Database::LoadData() {}

void Database::SaveData() {
  if (!UpdateInfo || UpdateInfo->ID.empty()) return;  // no write goes to an empty id
  auto* store = GetWorld().GetServices().Get<cloud::DocumentStore>();
  if (!store) return;
  store->Root().Child("User").Child(UpdateInfo->ID).Write(json::Write(*UpdateInfo)).ContinueOn(
      GetWorld().MainThread(), Bound([this](const tasks::Task<tasks::Unit>&) { LoadData(); }));
}
