#pragma once
// The profile round trip: read a User record from the document store into a
// controller's working copy, hand it to the controller, and write the copy
// back whole. A controller owns one, tells it which id to read and what to do
// with a completed read, and chooses for each write whether it is guarded
// and what follows it.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "game/shell/records.h"
#include "platform/engine/component.h"
#include "platform/tasks/task.h"

namespace cloud {
class DocumentStore;
}

class ProfileRoundTrip {
 public:
  // A guarded write skips a record whose Name is empty.
  enum class Guard { Guarded, Unguarded };
  // What follows a completed write (successful or not).
  enum class AfterWrite { Nothing, Reload };
  // Told on the main thread how a write ended: the empty text when stored,
  // else why not.
  using WriteDone = std::function<void(const std::string& error)>;

  // `owner` runs the completions on its world's main thread and drops them
  // once it is destroyed; `working_copy` lives in the owner.
  ProfileRoundTrip(engine::Component& owner, std::optional<User>& working_copy);

  // The id to read; the signed-in player's user id unless set.
  std::function<std::string()> read_id;
  // Runs on the main thread after a completed read has replaced the working copy.
  std::function<void()> on_loaded;

  // Starts a load at once: hands the read off and performs it.
  void Load();
  // Performs the read; a faulted read starts a new load at once unless other
  // reads are still on their way, so that loads scheduled while the network
  // is down do not each keep a retry loop of their own. A stored text that is
  // no record fails the read too (logged as an error; the working copy is
  // dropped, on_loaded does not run) and blocks every write to that id until
  // a read of it succeeds.
  void Read();
  // Writes `record` whole to User/<id>; never to an empty id. `done` (when
  // given) hears how it ended, also when it was skipped or could not start.
  void Write(const User& record, const std::string& id, Guard guard, AfterWrite after, WriteDone done = {});
  // Writes the working copy to User/<its own ID>.
  void WriteCopy(Guard guard, AfterWrite after, WriteDone done = {});

  // A change of one stored record: alters `record` in place and says whether
  // there is anything to write.
  using Change = std::function<bool(User& record)>;
  // Reads User/<id> afresh (never the working copy), applies `change` and
  // writes the result whole. A read or a write that fails is tried again
  // after a growing pause, up to kChangeAttempts in all. `done` hears how it
  // ended: the empty text when stored, else why not (no record, nothing to
  // change, the last failure).
  void ChangeRecord(const std::string& id, Change change, Guard guard, WriteDone done = {});
  static constexpr int kChangeAttempts = 4;

 private:
  void Completed(const std::string& id, const tasks::Task<std::optional<std::string>>& read);
  struct PendingChange;
  void TryChange(std::shared_ptr<PendingChange> pending);
  void RetryChange(std::shared_ptr<PendingChange> pending, const std::string& why);

  engine::Component& owner_;
  std::optional<User>& copy_;
  int reads_on_their_way_ = 0;
  std::set<std::string> unreadable_;  // ids whose last read brought a text that is no record
};
