#pragma once
// An in-memory document store for tests of single components: documents by
// path ("UIDs/1000000001"), writes that complete at once or fail on request.

#include <map>
#include <optional>
#include <string>

#include "platform/cloud/document_store.h"

namespace fakes {

class MemoryDocumentStore : public cloud::DocumentStore {
 public:
  std::map<std::string, std::string> documents;  // path -> JSON text
  bool fail_writes = false;                      // every write faults, nothing is stored
  int writes = 0;                                // writes that were stored

  tasks::Task<std::optional<std::string>> Read(const cloud::DocumentReference& reference) override {
    auto it = documents.find(reference.Path());
    if (it == documents.end()) return tasks::Task<std::optional<std::string>>::FromResult(std::nullopt);
    return tasks::Task<std::optional<std::string>>::FromResult(it->second);
  }

  tasks::Task<tasks::Unit> Write(const cloud::DocumentReference& reference, std::string json) override {
    if (fail_writes) return tasks::Task<tasks::Unit>::FromError("write refused");
    ++writes;
    if (json == "null") {
      documents.erase(reference.Path());
    } else {
      documents[reference.Path()] = std::move(json);
    }
    return tasks::Task<tasks::Unit>::FromResult(tasks::Unit{});
  }
};

}  // namespace fakes
