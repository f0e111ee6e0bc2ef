#pragma once
// An in-memory document store for tests of single components: documents by
// path, every call recorded, scripted faults, calls that throw while starting,
// and calls held back until the test releases them. A read answers with the
// document as it was when the read started (as a server does); a write takes
// effect when it completes. Calls finish at once on the calling thread unless
// held, so a continuation posted to the world's main thread runs in the next
// frame. Versions follow the server's rule: a document's version is a
// checksum of its text, and a conditional write whose precondition no longer
// holds when it completes stores nothing and answers "changed meanwhile"
// with the version stored now.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/cloud/document_store.h"
#include "tests/support/fakes/held_calls.h"

namespace test_support {

class FakeDocumentStore : public cloud::DocumentStore {
 public:
  enum class CallKind { Read, Write };
  struct Call {
    CallKind kind;
    std::string path;
    std::string json;                    // the written text (writes only)
    std::optional<std::string> read_at;  // a conditional write's expected version ("" for none stored)
  };

  // The version of a stored `text` (a quoted checksum, as the server's ETag).
  static std::string VersionOf(const std::string& text) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(std::hash<std::string>{}(text)));
    return std::string("\"") + hex + "\"";
  }
  // The version stored at `path` now ("" when nothing is).
  std::string VersionAt(const std::string& path) const {
    auto text = Get(path);
    return text ? VersionOf(*text) : "";
  }

  // Stores `json` at `path` as a write by someone else would (not recorded as a call).
  void Put(const std::string& path, std::string json) {
    std::lock_guard lock(mutex_);
    docs_[path] = std::move(json);
  }
  // The text stored at `path`, absent when none.
  std::optional<std::string> Get(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = docs_.find(path);
    if (it == docs_.end()) return std::nullopt;
    return it->second;
  }
  void Erase(const std::string& path) {
    std::lock_guard lock(mutex_);
    docs_.erase(path);
  }

  // The next `count` reads of paths starting with `prefix` fault with `message`.
  void FailReads(std::string prefix, int count, std::string message = "network error") {
    std::lock_guard lock(mutex_);
    read_faults_.push_back({std::move(prefix), count, std::move(message)});
  }
  // The next `count` writes of paths starting with `prefix` fault with `message`.
  void FailWrites(std::string prefix, int count, std::string message = "network error") {
    std::lock_guard lock(mutex_);
    write_faults_.push_back({std::move(prefix), count, std::move(message)});
  }
  // While set, starting any call throws (as a client that cannot start one would).
  void SetThrowOnStart(bool on) {
    std::lock_guard lock(mutex_);
    throw_on_start_ = on;
  }
  // While held, calls stay running until ReleaseHeld(); held writes change
  // nothing until released.
  void SetHold(bool on) { held_.SetHold(on); }
  // Completes every held call in the order it was made.
  void ReleaseHeld() { held_.ReleaseHeld(); }
  std::size_t HeldCount() const { return held_.Count(); }

  // Every call so far, in order.
  std::vector<Call> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // Calls of `kind` whose path starts with `prefix`.
  int Count(CallKind kind, const std::string& prefix = "") const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) {
      return c.kind == kind && c.path.rfind(prefix, 0) == 0;
    }));
  }
  int Reads(const std::string& prefix = "") const { return Count(CallKind::Read, prefix); }
  int Writes(const std::string& prefix = "") const { return Count(CallKind::Write, prefix); }
  // The texts written to exactly `path`, in order.
  std::vector<std::string> WritesTo(const std::string& path) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& c : calls_)
      if (c.kind == CallKind::Write && c.path == path) out.push_back(c.json);
    return out;
  }
  void ClearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }

  tasks::Task<std::optional<std::string>> Read(const cloud::DocumentReference& reference) override {
    const std::string path = reference.Path();
    tasks::TaskSource<std::optional<std::string>> source;
    std::optional<std::string> fault;
    {
      std::lock_guard lock(mutex_);
      if (throw_on_start_) throw std::runtime_error("the store cannot start a call");
      calls_.push_back({CallKind::Read, path, {}, std::nullopt});
      fault = TakeFault(read_faults_, path);
    }
    held_.Finish([source, fault, value = Get(path)]() mutable {
      if (fault) {
        source.SetError(*fault);
        return;
      }
      source.SetResult(std::move(value));
    });
    return source.GetTask();
  }

  tasks::Task<tasks::Unit> Write(const cloud::DocumentReference& reference, std::string json) override {
    const std::string path = reference.Path();
    tasks::TaskSource<tasks::Unit> source;
    std::optional<std::string> fault;
    {
      std::lock_guard lock(mutex_);
      if (throw_on_start_) throw std::runtime_error("the store cannot start a call");
      calls_.push_back({CallKind::Write, path, json, std::nullopt});
      fault = TakeFault(write_faults_, path);
    }
    held_.Finish([this, source, path, fault, json = std::move(json)]() mutable {
      if (fault) {
        source.SetError(*fault);
        return;
      }
      if (json == "null")
        Erase(path);
      else
        Put(path, json);
      source.SetResult({});
    });
    return source.GetTask();
  }

  tasks::Task<cloud::VersionedText> ReadVersioned(const cloud::DocumentReference& reference) override {
    auto read = Read(reference);
    // The plain read completes (or is held) with the text as it was at its
    // start; its version is the checksum of that text.
    tasks::TaskSource<cloud::VersionedText> source;
    read.ContinueWith([source](const tasks::Task<std::optional<std::string>>& done) mutable {
      if (done.IsFaulted()) {
        source.SetError(done.Error());
      } else if (!done.IsCompletedSuccessfully()) {
        source.SetCanceled();
      } else {
        const std::optional<std::string>& text = done.Result();
        source.SetResult(cloud::VersionedText{text, text ? VersionOf(*text) : ""});
      }
    });
    return source.GetTask();
  }

  tasks::Task<cloud::ConditionalWrite> WriteIf(const cloud::DocumentReference& reference, std::string json,
                                               std::string read_at) override {
    const std::string path = reference.Path();
    tasks::TaskSource<cloud::ConditionalWrite> source;
    std::optional<std::string> fault;
    {
      std::lock_guard lock(mutex_);
      if (throw_on_start_) throw std::runtime_error("the store cannot start a call");
      calls_.push_back({CallKind::Write, path, json, read_at});
      fault = TakeFault(write_faults_, path);
    }
    held_.Finish([this, source, path, fault, json = std::move(json), read_at = std::move(read_at)]() mutable {
      if (fault) {
        source.SetError(*fault);
        return;
      }
      cloud::ConditionalWrite outcome;
      {
        // The check and the write are one step: no other write comes between.
        std::lock_guard lock(mutex_);
        auto it = docs_.find(path);
        const std::string now = it == docs_.end() ? "" : VersionOf(it->second);
        if (now != read_at) {
          ++conflicts_;
          outcome = {cloud::ConditionalWrite::Outcome::ChangedMeanwhile, now};
        } else if (json == "null") {
          docs_.erase(path);
          outcome = {cloud::ConditionalWrite::Outcome::Stored, ""};
        } else {
          outcome = {cloud::ConditionalWrite::Outcome::Stored, VersionOf(json)};
          docs_[path] = std::move(json);
        }
      }
      source.SetResult(outcome);
    });
    return source.GetTask();
  }

  // Conditional writes answered "changed meanwhile" so far.
  int Conflicts() const {
    std::lock_guard lock(mutex_);
    return conflicts_;
  }

 private:
  struct Fault {
    std::string prefix;
    int left;
    std::string message;
  };

  static std::optional<std::string> TakeFault(std::vector<Fault>& faults, const std::string& path) {
    for (auto& f : faults) {
      if (f.left > 0 && path.rfind(f.prefix, 0) == 0) {
        --f.left;
        return f.message;
      }
    }
    return std::nullopt;
  }

  mutable std::mutex mutex_;
  std::map<std::string, std::string> docs_;
  std::vector<Call> calls_;
  std::vector<Fault> read_faults_, write_faults_;
  bool throw_on_start_ = false;
  int conflicts_ = 0;
  HeldCalls held_;
};

}  // namespace test_support
