// Short player IDs, as one flow: a profile without one draws a 10-digit
// candidate from the system's entropy, checks that UIDs/<candidate> is free,
// registers it there, and stores it in the profile. The flow ends when the
// profile write is acknowledged ("This User ID Is Stored!") or with a
// warning that says why it failed. A taken candidate, or a registration the
// store refuses (another game registered the same candidate in between),
// leads to a fresh candidate, up to kMaxUidAttempts per assignment. A
// registered ID whose profile write failed is never given up: the next load
// that finds the profile without it stores it again, and a load that brings
// an older copy back (a read that started before the write) gets it put back.

#include <string>

#include "game/account/Database.h"
#include "game/shell/PlayerSet.h"
#include "game/shell/SignInInfo.h"
#include "platform/cloud/document_store.h"
#include "platform/engine/world.h"

namespace {
constexpr int kMaxUidAttempts = 20;
}  // namespace

void Database::CreatNewUID() {
  if (UpdateInfo && !UpdateInfo->uID.empty()) return;  // the profile has its short ID already
  if (short_id_state_ == ShortIdState::Assigning) return;
  CheckifUID = true;
  short_id_state_ = ShortIdState::Assigning;
  if (!short_id_.empty()) {
    StoreShortId();  // registered before; only the profile write is left
    return;
  }
  StartUidAttempt(1);
}

void Database::ShortIdFailed(const std::string& why) {
  short_id_state_ = ShortIdState::Failed;
  GetLog().Warning("The User ID was not assigned: " + why);
}

// One attempt: draw a candidate and check whether it is taken.
void Database::StartUidAttempt(int attempt) {
  if (attempt > kMaxUidAttempts) {
    GetLog().Warning("No free User ID after " + std::to_string(kMaxUidAttempts) + " attempts");
    return ShortIdFailed("every candidate was taken");
  }
  if (SignInInfo::PlayerID.empty()) return ShortIdFailed("no player is signed in");
  std::string candidate = PlayerSet::CreateID();
  try {
    auto* store = GetWorld().GetServices().Get<cloud::DocumentStore>();
    if (!store) return ShortIdFailed("no document store");
    store->Root().Child("UIDs").Child(candidate).Read().ContinueOn(
        GetWorld().MainThread(), Keep([this, attempt, candidate](const tasks::Task<std::optional<std::string>>& read) {
          OnUidChecked(attempt, candidate, read);
        }));
  } catch (const std::exception& e) {
    ShortIdFailed(std::string("the check could not start: ") + e.what());
  }
}

// The existence check of `candidate` ended: register it when free.
void Database::OnUidChecked(int attempt, const std::string& candidate,
                            const tasks::Task<std::optional<std::string>>& read) {
  // A failed check ends the assignment; the next menu tries again.
  if (!read.IsCompletedSuccessfully())
    return ShortIdFailed("the check failed: " + (read.IsFaulted() ? read.Error() : std::string("canceled")));
  if (read.Result()) {
    GetLog().Warning("This User ID Is Exist");
    return StartUidAttempt(attempt + 1);
  }
  GetLog().Warning("This User ID Isn't Exist!");
  auto* store = GetWorld().GetServices().Get<cloud::DocumentStore>();
  if (!store) return ShortIdFailed("no document store");
  try {
    store->Root().Child("UIDs").Child(candidate).Write(json::Write(uID{SignInInfo::PlayerID})).ContinueOn(
        GetWorld().MainThread(), Keep([this, attempt, candidate](const tasks::Task<tasks::Unit>& write) {
          OnUidRegistered(attempt, candidate, write);
        }));
  } catch (const std::exception& e) {
    ShortIdFailed(std::string("the registration could not start: ") + e.what());
  }
}

// The registration of `candidate` ended: store it in the profile, or try another.
void Database::OnUidRegistered(int attempt, const std::string& candidate, const tasks::Task<tasks::Unit>& write) {
  if (!write.IsCompletedSuccessfully()) {
    GetLog().Warning("This User ID Isn't Registered: " + (write.IsFaulted() ? write.Error() : std::string("canceled")));
    return StartUidAttempt(attempt + 1);
  }
  short_id_ = candidate;
  StoreShortId();
}

void Database::StoreShortId() {
  if (!UpdateInfo) return ShortIdFailed("no profile is loaded to store " + short_id_ + " in");
  SaveData(
      [id = short_id_](User& record) {
        record.uID = id;
        return true;
      },
      [this](const std::string& error) {
        if (!error.empty()) return ShortIdFailed("the profile write failed: " + error);
        short_id_state_ = ShortIdState::Stored;
        GetLog().Info("This User ID Is Stored! " + short_id_);
      });
}
