#include "game/shell/ProfileRoundTrip.h"

#include "game/shell/SignInInfo.h"
#include "platform/engine/world.h"

ProfileRoundTrip::ProfileRoundTrip(engine::Component& owner, std::optional<User>& working_copy)
    : owner_(owner), copy_(working_copy) {}

namespace {
// An id names one record: a '/' in it would reach another path.
bool IsRecordKey(const std::string& id) { return !id.empty() && id.find('/') == std::string::npos; }

constexpr double kFirstChangePause = 0.5;  // s of game time before the first retry; doubles each time
}  // namespace

struct ProfileRoundTrip::PendingChange {
  std::string id;
  Change change;
  Guard guard;
  WriteDone done;
  AfterWrite after = AfterWrite::Nothing;
  bool own = false;      // a change of the working copy's record
  bool creates = false;  // applies where nothing is stored too
  int attempt = 1;
};

std::string ProfileRoundTrip::OwnId() const { return read_id ? read_id() : SignInInfo::PlayerID; }

void ProfileRoundTrip::Load() { Read(); }

void ProfileRoundTrip::Read() {
  // A read that cannot be started ends the round trip without a message.
  engine::Guarded([&] {
    auto& store = owner_.GetWorld().GetServices().Require<cloud::DocumentStore>();
    const std::string id = OwnId();
    if (!IsRecordKey(id)) return;
    auto read = store.Root().Child("User").Child(id).ReadVersioned();
    ++reads_on_their_way_;
    read.ContinueOn(owner_.GetWorld().MainThread(),
                    owner_.Keep([this, id](const tasks::Task<cloud::VersionedText>& done) { Completed(id, done); }));
  });
}

void ProfileRoundTrip::Completed(const std::string& id, const tasks::Task<cloud::VersionedText>& read) {
  --reads_on_their_way_;
  if (read.IsFaulted()) {
    // The store's client waits between connection attempts, so restarting
    // at once does not flood the network; one retry loop is enough.
    if (reads_on_their_way_ == 0) Load();
    return;
  }
  // A canceled read (the clients are shutting down) carries nothing to use.
  if (!read.IsCompletedSuccessfully()) return;
  const cloud::VersionedText& text = read.Result();
  if (!text.text) {
    Adopt({id, std::nullopt, ""});
  } else {
    auto parsed = json::Read<User>(*text.text);
    if (!parsed.error.empty()) {
      // A stored text the game cannot read is a failed read: nothing is
      // taken from it, no flow goes on with it, and nothing is written over
      // it until a read of it succeeds. The scheduled loads try again.
      owner_.GetLog().Error("The stored profile User/" + id + " is not a record: " + parsed.error.substr(0, 200));
      copy_.reset();
      base_.reset();
      unreadable_.insert(id);
      return;
    }
    Adopt({id, std::move(parsed.record), text.version});
  }
  unreadable_.erase(id);
  if (on_loaded) on_loaded();
}

void ProfileRoundTrip::Adopt(Stored stored) {
  base_ = std::move(stored);
  ShowPending();
}

void ProfileRoundTrip::ShowPending() {
  if (!base_) return;
  std::optional<User> shown = base_->record;
  for (const auto& pending : own_changes_) {
    if (pending->creates && !shown) shown = User{};
    if (shown) pending->change(*shown);
  }
  copy_ = std::move(shown);
}

void ProfileRoundTrip::Apply(Change change, Guard guard, AfterWrite after, WriteDone done) {
  const std::string id = OwnId();
  auto refuse = [&](const std::string& why) {
    if (done) done(why);
  };
  if (!copy_) return refuse("no profile is loaded");
  if (!IsRecordKey(id)) return refuse("the record has no id");
  if (unreadable_.count(id)) {
    owner_.GetLog().Warning("The stored profile User/" + id + " could not be read; it is not written over");
    return refuse("the stored profile could not be read");
  }
  if (!change(*copy_)) return refuse(kNothingToChange);
  auto pending = std::make_shared<PendingChange>(PendingChange{id, std::move(change), guard, std::move(done), after, true});
  own_changes_.push_back(pending);
  if (own_changes_.size() == 1) Start(pending);
}

void ProfileRoundTrip::Create(const User& record, WriteDone done) {
  copy_ = record;
  auto pending = std::make_shared<PendingChange>(PendingChange{
      record.ID, [record](User& stored) { stored = record; return true; }, Guard::Unguarded, std::move(done),
      AfterWrite::Nothing, true, true});
  if (!IsRecordKey(record.ID)) return Finish(pending, "the record has no id");
  own_changes_.push_back(pending);
  if (own_changes_.size() == 1) Start(pending);
}

void ProfileRoundTrip::ChangeRecord(const std::string& id, Change change, Guard guard, WriteDone done) {
  auto pending = std::make_shared<PendingChange>(PendingChange{id, std::move(change), guard, std::move(done)});
  if (!IsRecordKey(id)) return Finish(pending, "the record has no id");
  ReadFresh(std::move(pending));
}

void ProfileRoundTrip::Start(const std::shared_ptr<PendingChange>& pending) {
  // A new profile is first written where nothing is stored (it replaces
  // any other after a re-read); any other change starts from the record as
  // last read or stored, read first when there is none.
  if (pending->creates) return WriteChanged(pending, Stored{pending->id, std::nullopt, ""});
  if (base_ && base_->id == pending->id) return WriteChanged(pending, *base_);
  ReadFresh(pending);
}

void ProfileRoundTrip::ReadFresh(std::shared_ptr<PendingChange> pending) {
  try {
    auto& store = owner_.GetWorld().GetServices().Require<cloud::DocumentStore>();
    store.Root().Child("User").Child(pending->id).ReadVersioned().ContinueOn(
        owner_.GetWorld().MainThread(), owner_.Keep([this, pending](const tasks::Task<cloud::VersionedText>& read) {
          if (!read.IsCompletedSuccessfully()) return Retry(pending, read.IsFaulted() ? read.Error() : "canceled");
          Stored fresh{pending->id, std::nullopt, read.Result().version};
          if (read.Result().text) {
            auto parsed = json::Read<User>(*read.Result().text);
            if (!parsed.error.empty()) return Finish(pending, "the stored profile is not a record");
            fresh.record = std::move(parsed.record);
          }
          if (pending->own) Adopt(fresh);
          WriteChanged(pending, fresh);
        }));
  } catch (const std::exception& e) {
    Finish(pending, e.what());
  }
}

void ProfileRoundTrip::WriteChanged(std::shared_ptr<PendingChange> pending, const Stored& from) {
  if (!pending->creates && !from.record) return Finish(pending, "no record");
  User record = from.record.value_or(User{});
  if (!pending->change(record)) return Finish(pending, kNothingToChange);
  if (pending->guard == Guard::Guarded && record.Name.empty()) return Finish(pending, "the record has no name");
  try {
    auto& store = owner_.GetWorld().GetServices().Require<cloud::DocumentStore>();
    store.Root()
        .Child("User")
        .Child(pending->id)
        .WriteIf(json::Write(record), from.version)
        .ContinueOn(owner_.GetWorld().MainThread(),
                    owner_.Keep([this, pending, record](const tasks::Task<cloud::ConditionalWrite>& written) {
                      if (!written.IsCompletedSuccessfully()) {
                        const std::string why = written.IsFaulted() ? written.Error() : "canceled";
                        // A write of the own record that failed on its way
                        // may have been stored: doing it again could count
                        // the change twice, so it ends here.
                        if (pending->own) return Finish(pending, why);
                        return Retry(pending, why);
                      }
                      if (!written.Result().stored()) return Retry(pending, kChangedMeanwhile);
                      if (pending->own) base_ = Stored{pending->id, record, written.Result().version};
                      Finish(pending, "");
                    }));
  } catch (const std::exception& e) {
    // A write that cannot be started is dropped, like a failed one.
    Finish(pending, e.what());
  }
}

void ProfileRoundTrip::Retry(std::shared_ptr<PendingChange> pending, const std::string& why) {
  if (pending->attempt >= kChangeAttempts) return Finish(pending, why);
  // A first conflict is read again at once (most are one other write);
  // anything further waits longer each time.
  const bool at_once = pending->attempt == 1 && why == kChangedMeanwhile;
  const double pause = kFirstChangePause * (1 << (pending->attempt - 1));
  ++pending->attempt;
  if (at_once) return ReadFresh(pending);
  owner_.Invoke([this, pending] { ReadFresh(pending); }, pause);
}

void ProfileRoundTrip::Finish(const std::shared_ptr<PendingChange>& pending, const std::string& why) {
  if (pending->own && !own_changes_.empty() && own_changes_.front() == pending) {
    own_changes_.pop_front();
    ShowPending();
    if (!own_changes_.empty()) Start(own_changes_.front());
  }
  if (pending->done) pending->done(why);
  if (pending->after == AfterWrite::Reload) Load();
}
