#include "game/account/Database.h"

#include "platform/cloud/document_store.h"
#include "platform/engine/world.h"

void Database::OnCreate() {}
void Database::OnFirstFrame() {}
void Database::OnFrame() {}
void Database::LoadData() {}
void Database::LoadData2(void*, void*) {}

void Database::SaveData() {
  if (!UpdateInfo || UpdateInfo->ID.empty()) return;  // no write goes to an empty id
  auto* store = GetWorld().GetServices().Get<cloud::DocumentStore>();
  if (!store) return;
  store->Root().Child("User").Child(UpdateInfo->ID).Write(json::Write(*UpdateInfo)).ContinueOn(
      GetWorld().MainThread(), Bound([this](const tasks::Task<tasks::Unit>&) { LoadData(); }));
}

void Database::SaveDataFriend(const User&, const std::string&) {}
void Database::ShowInfoInProfile(bool) {}
void Database::AddFish(int) {}
void Database::AddDimounds(int) {}
