#pragma once
// The JSON document store: a tree of paths ("User/abc"), each holding one JSON
// document that a write replaces whole. References name a path; the store
// must outlive its references.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tasks/task.h"

namespace cloud {

class DocumentStore;

class DocumentReference {
 public:
  // A reference below this one; `path` may hold several '/'-separated
  // segments ("User/abc"); empty segments are skipped.
  DocumentReference Child(std::string_view path) const;
  // The segments from the root, unencoded.
  const std::vector<std::string>& Segments() const { return segments_; }
  // The segments joined with '/' ("" for the root).
  std::string Path() const;
  // The raw JSON text stored here; absent when nothing is stored.
  tasks::Task<std::optional<std::string>> Read() const;
  // Replaces the value here with `json`; "null" deletes it.
  tasks::Task<tasks::Unit> Write(std::string json) const;

 private:
  friend class DocumentStore;
  DocumentReference(DocumentStore* store, std::vector<std::string> segments)
      : store_(store), segments_(std::move(segments)) {}

  DocumentStore* store_;
  std::vector<std::string> segments_;
};

class DocumentStore {
 public:
  virtual ~DocumentStore() = default;
  // The reference of the whole tree.
  DocumentReference Root() { return DocumentReference(this, {}); }
  // Reads the document at `reference` (see DocumentReference::Read).
  virtual tasks::Task<std::optional<std::string>> Read(const DocumentReference& reference) = 0;
  // Writes the document at `reference` (see DocumentReference::Write).
  virtual tasks::Task<tasks::Unit> Write(const DocumentReference& reference, std::string json) = 0;
};

}  // namespace cloud
