#pragma once
// The JSON document store: a tree of paths ("User/abc"), each holding one JSON
// document that a write replaces whole. References name a path; the store
// must outlive its references.
//
// Every stored document has a version (its ETag, an opaque quoted text that
// changes with the content). A versioned read brings the text with its
// version; a conditional write is stored only while the document is still at
// the version it was read at (or still absent, when the read found nothing),
// so a write made from an old copy never replaces what someone else stored
// meanwhile. The plain read and write ignore versions (tools use them).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tasks/task.h"

namespace cloud {

class DocumentStore;

// What a versioned read found.
struct VersionedText {
  std::optional<std::string> text;  // absent when nothing is stored
  std::string version;              // the stored text's version; empty when nothing is stored
};

// How a conditional write ended when the server answered it (other failures
// fault the task).
struct ConditionalWrite {
  enum class Outcome { Stored, ChangedMeanwhile };
  Outcome outcome = Outcome::Stored;
  // Stored: the new document's version (empty after a delete). Changed
  // meanwhile: the version stored now (empty when nothing is stored).
  std::string version;
  bool stored() const { return outcome == Outcome::Stored; }
};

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
  // The stored text with its version.
  tasks::Task<VersionedText> ReadVersioned() const;
  // Replaces the value here with `json` only if it is still at `read_at`, the
  // version a versioned read brought (empty: only if nothing is stored).
  tasks::Task<ConditionalWrite> WriteIf(std::string json, std::string read_at) const;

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
  // See DocumentReference::ReadVersioned and WriteIf.
  virtual tasks::Task<VersionedText> ReadVersioned(const DocumentReference& reference) = 0;
  virtual tasks::Task<ConditionalWrite> WriteIf(const DocumentReference& reference, std::string json,
                                                std::string read_at) = 0;
};

}  // namespace cloud
