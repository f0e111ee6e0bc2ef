// Short player IDs: a profile without one draws a 10-digit candidate, checks
// that UIDs/<candidate> is free, registers it there and only then stores it
// in the profile. A taken candidate, or a registration the store refuses
// (another game registered the same candidate in between), leads to a fresh
// candidate, up to kMaxUidAttempts candidates per assignment.

#include <string>

#include "game/account/Database.h"
#include "game/shell/PlayerSet.h"
#include "game/shell/SignInInfo.h"
#include "platform/cloud/document_store.h"
#include "platform/engine/world.h"

namespace {

constexpr int kMaxUidAttempts = 20;

void StartUidAttempt(Database& db, int attempt);

// The registration of `candidate` ended: store it in the profile, or try another.
void OnRegistered(Database& db, int attempt, const std::string& candidate, const tasks::Task<tasks::Unit>& write) {
  if (!write.IsCompletedSuccessfully()) {
    db.GetLog().Warning("This User ID Isn't Registered: " + write.Error());
    StartUidAttempt(db, attempt + 1);
    return;
  }
  if (!db.UpdateInfo) return;
  db.UpdateInfo->uID = candidate;
  db.SaveData();
}

// The existence check of `candidate` ended: register it when free.
void OnChecked(Database& db, int attempt, const std::string& candidate, const std::string& record,
               const tasks::Task<std::optional<std::string>>& read) {
  if (!read.IsCompletedSuccessfully()) return;  // the assignment ends; the next menu tries again
  if (read.Result()) {
    db.GetLog().Warning("This User ID Is Exist");
    StartUidAttempt(db, attempt + 1);
    return;
  }
  db.GetLog().Warning("This User ID Isn't Exist!");
  auto* store = db.GetWorld().GetServices().Get<cloud::DocumentStore>();
  if (!store) return;
  store->Root().Child("UIDs").Child(candidate).Write(record).ContinueOn(
      db.GetWorld().MainThread(), db.Bound([&db, attempt, candidate](const tasks::Task<tasks::Unit>& write) {
        OnRegistered(db, attempt, candidate, write);
      }));
}

// One attempt: draw a candidate and check whether it is taken.
void StartUidAttempt(Database& db, int attempt) {
  db.CheckifUID = true;
  if (attempt > kMaxUidAttempts) {
    db.GetLog().Warning("No free User ID after " + std::to_string(kMaxUidAttempts) + " attempts");
    return;
  }
  if (SignInInfo::PlayerID.empty()) return;  // nothing to map the short ID to
  std::string record = json::Write(uID{SignInInfo::PlayerID});
  std::string candidate = PlayerSet::CreateID(db.GetRandom());
  // The check could not start: the attempt ends silently.
  engine::Guarded([&] {
    auto* store = db.GetWorld().GetServices().Get<cloud::DocumentStore>();
    if (!store) return;
    store->Root().Child("UIDs").Child(candidate).Read().ContinueOn(
        db.GetWorld().MainThread(),
        db.Bound([&db, attempt, candidate, record](const tasks::Task<std::optional<std::string>>& read) {
          OnChecked(db, attempt, candidate, record, read);
        }));
  });
}

}  // namespace

void Database::CreatNewUID() {
  if (UpdateInfo && !UpdateInfo->uID.empty()) return;  // the profile has its short ID already
  StartUidAttempt(*this, 1);
}
