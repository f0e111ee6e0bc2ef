#pragma once
// The profile round trip: read a User record from the document store into a
// controller's working copy, hand it to the controller, and store changes of
// it without losing what others stored meanwhile. A controller owns one,
// tells it which id to read and what to do with a completed read, and states
// each change as a function of the record ("add the run's fish", "take 2
// diamonds"): the change shows in the working copy at once and is written on
// the version the copy was read at; when the record changed meanwhile it is
// read afresh, the change applied to the fresh record and written again.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "game/shell/records.h"
#include "platform/cloud/document_store.h"
#include "platform/engine/component.h"
#include "platform/tasks/task.h"

class ProfileRoundTrip {
 public:
  // A guarded write skips a record whose Name is empty.
  enum class Guard { Guarded, Unguarded };
  // What follows a completed write (successful or not).
  enum class AfterWrite { Nothing, Reload };
  // Told on the main thread how a write ended: the empty text when stored,
  // else why not.
  using WriteDone = std::function<void(const std::string& error)>;
  // A change of one stored record: alters `record` in place and says whether
  // it applies (false: nothing is written). It may be applied several times,
  // to the working copy and to fresh copies of the stored record, so it
  // depends on the record alone.
  using Change = std::function<bool(User& record)>;

  // `owner` runs the completions on its world's main thread and drops them
  // once it is destroyed; `working_copy` lives in the owner.
  ProfileRoundTrip(engine::Component& owner, std::optional<User>& working_copy);

  // The id to read and write; the signed-in player's user id unless set.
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
  // a read of it succeeds. The copy shows the changes still on their way on
  // top of what was read.
  void Read();

  // Applies `change` to the working copy at once and stores it: the record
  // as last read (or stored) with the change is written on that version;
  // when the record changed meanwhile it is read afresh, the change applied
  // again and written again, up to kChangeAttempts in all, pausing longer
  // each time. The working copy then becomes what is stored (with the
  // changes still on their way on top). A change that does not apply, to the
  // copy or to a fresh record, writes nothing. The changes of one round trip
  // are written one after another, in the order they were made. `done` hears
  // how it ended: the empty text when stored, else why not (also when the
  // change could not start); a failed change leaves the working copy as
  // stored.
  void Apply(Change change, Guard guard, AfterWrite after, WriteDone done = {});
  // Stores `record` whole as the profile User/<its ID> (sign-up): written
  // where nothing is stored, and over an earlier profile after reading it;
  // the working copy becomes it at once.
  void Create(const User& record, WriteDone done = {});

  // Reads User/<id> afresh (never the working copy), applies `change` and
  // writes the result on the version read; when it changed meanwhile, or a
  // read or a write fails, it is tried again after a growing pause, up to
  // kChangeAttempts in all. `done` hears how it ended: the empty text when
  // stored, else why not (no record, nothing to change, the last failure).
  void ChangeRecord(const std::string& id, Change change, Guard guard, WriteDone done = {});
  static constexpr int kChangeAttempts = 4;
  // Why a change was not written when it does not apply to the record.
  static constexpr const char* kNothingToChange = "nothing to change";
  // Why the last attempt of a change was not written when others kept changing the record.
  static constexpr const char* kChangedMeanwhile = "the record was changed meanwhile";

 private:
  struct PendingChange;
  // A stored record as read or written, with its version.
  struct Stored {
    std::string id;
    std::optional<User> record;  // absent when nothing is stored
    std::string version;
  };

  void Completed(const std::string& id, const tasks::Task<cloud::VersionedText>& read);
  std::string OwnId() const;
  void Start(const std::shared_ptr<PendingChange>& pending);
  void ReadFresh(std::shared_ptr<PendingChange> pending);
  void WriteChanged(std::shared_ptr<PendingChange> pending, const Stored& from);
  void Retry(std::shared_ptr<PendingChange> pending, const std::string& why);
  void Finish(const std::shared_ptr<PendingChange>& pending, const std::string& why);
  // The working copy becomes `stored` with the own changes on their way on top.
  void Adopt(Stored stored);
  void ShowPending();

  engine::Component& owner_;
  std::optional<User>& copy_;
  int reads_on_their_way_ = 0;
  std::set<std::string> unreadable_;  // ids whose last read brought a text that is no record
  std::optional<Stored> base_;        // the own record as last read or stored
  std::deque<std::shared_ptr<PendingChange>> own_changes_;  // the first is on its way
};
