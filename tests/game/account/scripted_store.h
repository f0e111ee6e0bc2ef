#pragma once
// The shared fake store with the server's rule for short IDs (UIDs/<id> is
// created once; a second registration is refused with the server's text)
// and one more scripted answer: reads under UIDs/ that find the ID taken.

#include <string>
#include <utility>
#include <vector>

#include "tests/support/fakes/fake_document_store.h"

namespace account_test {

inline constexpr const char* kEntryExists = "The entry already exists.";

class ScriptedStore : public test_support::FakeDocumentStore {
 public:
  int uid_reads_found_taken = 0;  // the next n reads under UIDs/ find a value

  tasks::Task<std::optional<std::string>> Read(const cloud::DocumentReference& reference) override {
    auto task = FakeDocumentStore::Read(reference);
    if (IsUid(reference.Path()) && uid_reads_found_taken > 0) {
      --uid_reads_found_taken;
      return tasks::Task<std::optional<std::string>>::FromResult(std::string(R"({"OrignalID":"someone-else"})"));
    }
    return task;
  }

  tasks::Task<tasks::Unit> Write(const cloud::DocumentReference& reference, std::string json) override {
    if (IsUid(reference.Path()) && Get(reference.Path()))
      return tasks::Task<tasks::Unit>::FromError(kEntryExists);
    return FakeDocumentStore::Write(reference, std::move(json));
  }

  // Paths read under `prefix`, in order.
  std::vector<std::string> ReadsUnder(const std::string& prefix) const { return PathsOf(CallKind::Read, prefix); }
  // Paths written under `prefix`, in order (stored or not).
  std::vector<std::string> WritesUnder(const std::string& prefix) const { return PathsOf(CallKind::Write, prefix); }

 private:
  static bool IsUid(const std::string& path) { return path.starts_with("UIDs/"); }
  std::vector<std::string> PathsOf(CallKind kind, const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& c : Calls())
      if (c.kind == kind && c.path.starts_with(prefix)) out.push_back(c.path);
    return out;
  }
};

}  // namespace account_test
