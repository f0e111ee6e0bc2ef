#include "game/shell/ProfileRoundTrip.h"

#include "game/shell/SignInInfo.h"
#include "platform/cloud/document_store.h"
#include "platform/engine/world.h"

ProfileRoundTrip::ProfileRoundTrip(engine::Component& owner, std::optional<User>& working_copy)
    : owner_(owner), copy_(working_copy) {}

namespace {
// An id names one record: a '/' in it would reach another path.
bool IsRecordKey(const std::string& id) { return !id.empty() && id.find('/') == std::string::npos; }
}  // namespace

void ProfileRoundTrip::Load() { Read(); }

void ProfileRoundTrip::Read() {
  // A read that cannot be started ends the round trip without a message.
  engine::Guarded([&] {
    auto& store = owner_.GetWorld().GetServices().Require<cloud::DocumentStore>();
    const std::string id = read_id ? read_id() : SignInInfo::PlayerID;
    if (!IsRecordKey(id)) return;
    auto read = store.Root().Child("User").Child(id).Read();
    ++reads_on_their_way_;
    read.ContinueOn(owner_.GetWorld().MainThread(),
                    owner_.Keep([this, id](const tasks::Task<std::optional<std::string>>& done) { Completed(id, done); }));
  });
}

void ProfileRoundTrip::Completed(const std::string& id, const tasks::Task<std::optional<std::string>>& read) {
  --reads_on_their_way_;
  if (read.IsFaulted()) {
    // The store's client waits between connection attempts, so restarting
    // at once does not flood the network; one retry loop is enough.
    if (reads_on_their_way_ == 0) Load();
    return;
  }
  // A canceled read (the clients are shutting down) carries nothing to use.
  if (!read.IsCompletedSuccessfully()) return;
  const std::optional<std::string>& text = read.Result();
  if (!text) {
    copy_.reset();
  } else {
    auto parsed = json::Read<User>(*text);
    if (!parsed.error.empty()) {
      // A stored text the game cannot read is a failed read: nothing is
      // taken from it, no flow goes on with it, and nothing is written over
      // it until a read of it succeeds. The scheduled loads try again.
      owner_.GetLog().Error("The stored profile User/" + id + " is not a record: " + parsed.error.substr(0, 200));
      copy_.reset();
      unreadable_.insert(id);
      return;
    }
    copy_ = std::move(parsed.record);
  }
  unreadable_.erase(id);
  if (on_loaded) on_loaded();
}

void ProfileRoundTrip::Write(const User& record, const std::string& id, Guard guard, AfterWrite after,
                             WriteDone done) {
  if (guard == Guard::Guarded && record.Name.empty()) {
    if (done) done("the record has no name");
    return;
  }
  if (!IsRecordKey(id)) {
    if (done) done("the record has no id");
    return;
  }
  if (unreadable_.count(id)) {
    owner_.GetLog().Warning("The stored profile User/" + id + " could not be read; it is not written over");
    if (done) done("the stored profile could not be read");
    return;
  }
  try {
    auto& store = owner_.GetWorld().GetServices().Require<cloud::DocumentStore>();
    auto written = store.Root().Child("User").Child(id).Write(json::Write(record));
    if (after == AfterWrite::Reload || done)
      written.ContinueOn(owner_.GetWorld().MainThread(),
                         owner_.Keep([this, after, done = std::move(done)](const tasks::Task<tasks::Unit>& task) {
                           if (done) done(task.IsCompletedSuccessfully() ? "" : task.IsFaulted() ? task.Error() : "canceled");
                           if (after == AfterWrite::Reload) Load();
                         }));
  } catch (const std::exception& e) {
    // A write that cannot be started is dropped, like a failed one.
    if (done) done(e.what());
  }
}

void ProfileRoundTrip::WriteCopy(Guard guard, AfterWrite after, WriteDone done) {
  if (!copy_) {
    if (done) done("no profile is loaded");
    return;
  }
  Write(*copy_, copy_->ID, guard, after, std::move(done));
}

namespace {
constexpr double kFirstChangePause = 0.5;  // s of game time before the first retry; doubles each time
}  // namespace

struct ProfileRoundTrip::PendingChange {
  std::string id;
  Change change;
  Guard guard;
  WriteDone done;
  int attempt = 1;

  void Finish(const std::string& why) const {
    if (done) done(why);
  }
};

void ProfileRoundTrip::ChangeRecord(const std::string& id, Change change, Guard guard, WriteDone done) {
  auto pending = std::make_shared<PendingChange>(PendingChange{id, std::move(change), guard, std::move(done)});
  if (!IsRecordKey(id)) return pending->Finish("the record has no id");
  TryChange(std::move(pending));
}

void ProfileRoundTrip::TryChange(std::shared_ptr<PendingChange> pending) {
  try {
    auto& store = owner_.GetWorld().GetServices().Require<cloud::DocumentStore>();
    store.Root().Child("User").Child(pending->id).Read().ContinueOn(
        owner_.GetWorld().MainThread(),
        owner_.Keep([this, pending](const tasks::Task<std::optional<std::string>>& read) {
          if (!read.IsCompletedSuccessfully())
            return RetryChange(pending, read.IsFaulted() ? read.Error() : "canceled");
          if (!read.Result()) return pending->Finish("no record");
          auto parsed = json::Read<User>(*read.Result());
          if (!parsed.error.empty()) return pending->Finish("the stored profile is not a record");
          User record = std::move(*parsed.record);
          if (!pending->change(record)) return pending->Finish("nothing to change");
          if (pending->guard == Guard::Guarded && record.Name.empty()) return pending->Finish("the record has no name");
          Write(record, pending->id, pending->guard, AfterWrite::Nothing, [this, pending](const std::string& error) {
            if (error.empty()) return pending->Finish("");
            RetryChange(pending, error);
          });
        }));
  } catch (const std::exception& e) {
    pending->Finish(e.what());
  }
}

void ProfileRoundTrip::RetryChange(std::shared_ptr<PendingChange> pending, const std::string& why) {
  if (pending->attempt >= kChangeAttempts) return pending->Finish(why);
  const double pause = kFirstChangePause * (1 << (pending->attempt - 1));
  ++pending->attempt;
  owner_.Invoke([this, pending] { TryChange(pending); }, pause);
}
