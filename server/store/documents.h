#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace boost::asio {
class io_context;
}

namespace vorkan::server {

// Outcome of a document write.
enum class WriteStatus { Ok, Conflict, Forbidden, PreconditionFailed, Unavailable, Failed };

// A stored document's version: the checksum the store keeps beside its text
// (document_checksum of the text), so the same text has the same version on
// every store.
using DocumentVersion = long long;

// A stored document's text with its version; text is nullptr when nothing is
// stored (version is then meaningless).
struct VersionedText {
  std::shared_ptr<const std::string> text;
  DocumentVersion version = 0;
};

// What must hold of the stored document for a write to be applied. It is
// checked in the same atomic step as the write.
struct Precondition {
  enum Kind {
    None,     // always
    Matches,  // a document is stored and has `version`
    Exists,   // a document is stored
    Absent,   // nothing is stored
  };
  Kind kind = None;
  DocumentVersion version = 0;

  // Whether a write may be applied over `stored` (nullopt: nothing stored).
  bool admits(std::optional<DocumentVersion> stored) const {
    switch (kind) {
      case None: return true;
      case Matches: return stored && *stored == version;
      case Exists: return stored.has_value();
      case Absent: return !stored;
    }
    return false;
  }
};

// What a write left stored: its status and the version of the document at
// its key afterwards (nullopt when nothing is stored). After Ok that is the
// written (or the unchanged) document's; after PreconditionFailed the one
// that failed it. Otherwise it is not set.
struct WriteOutcome {
  WriteStatus status = WriteStatus::Failed;
  std::optional<DocumentVersion> version;
};

// What a transform decides from the stored text: its status, and when it is
// Ok whether to write and what (nullopt deletes).
struct TransformResult {
  WriteStatus status = WriteStatus::Ok;
  bool write = false;
  std::optional<std::string> value;
};

// JSON documents by path key, kept exactly as written with a checksum that
// every read compares; a write is reported only once it is durable and
// visible to every later read, on this server and on every other one that
// shares the store.
class Documents {
 public:
  using Done = std::function<void(WriteStatus)>;
  using Written = std::function<void(const WriteOutcome&)>;
  using Transform = std::function<TransformResult(const std::string* current)>;
  // A read's outcome, as get_versioned() gives it.
  struct Read {
    std::shared_ptr<const std::string> text;
    DocumentVersion version = 0;
    bool failed = false;
  };
  using ReadDone = std::function<void(Read)>;

  virtual ~Documents() = default;

  // The stored text at key with its version; text is nullptr when nothing is
  // stored. A read failure (logged) or a damaged document also gives nullptr
  // and sets *failed when given.
  virtual VersionedText get_versioned(const std::string& key, bool* failed = nullptr) = 0;
  // Reads as get_versioned() does and hands the outcome to done; `loop` is
  // the event loop of the calling I/O thread. When the store waits for a
  // database, done runs later, on that loop or another thread: a handler
  // awaits it instead of holding its I/O thread meanwhile. Here done runs at once.
  virtual void read(const std::string& key, boost::asio::io_context& loop, ReadDone done) {
    (void)loop;
    Read outcome;
    VersionedText stored = get_versioned(key, &outcome.failed);
    outcome.text = std::move(stored.text);
    outcome.version = stored.version;
    done(std::move(outcome));
  }
  // Whether read() waits for a database; when not, get_versioned() answers at once.
  virtual bool reads_wait() const { return false; }
  // The documents directly below key as one JSON object {child: document, ...};
  // nullopt when none, or on a read failure (logged; sets *failed when given).
  virtual std::optional<std::string> get_children(const std::string& key, bool* failed = nullptr) = 0;
  // Replaces (or with nullopt deletes) the document at key when precondition
  // admits what is stored; otherwise writes nothing (PreconditionFailed),
  // except that a Matches put whose text is already stored succeeds without
  // writing: the change it asks for has been made (a retry whose reply was
  // lost, or an identical change by another writer).
  virtual void put_if(const std::string& key, std::optional<std::string> value, Precondition precondition,
                      Written done) = 0;
  // When precondition admits what is stored, reads the stored text and writes
  // what transform decides; the check, the read and the write are atomic with
  // respect to every other write. Otherwise transform is not called.
  virtual void transform_if(const std::string& key, Precondition precondition, Transform transform,
                            Written done) = 0;

  // The same without the version or the precondition.
  std::shared_ptr<const std::string> get(const std::string& key, bool* failed = nullptr) {
    return get_versioned(key, failed).text;
  }
  void put(const std::string& key, std::optional<std::string> value, Done done) {
    put_if(key, std::move(value), {}, status_only(std::move(done)));
  }
  void transform(const std::string& key, Transform transform, Done done) {
    transform_if(key, {}, std::move(transform), status_only(std::move(done)));
  }

 private:
  static Written status_only(Done done) {
    return [done = std::move(done)](const WriteOutcome& outcome) { done(outcome.status); };
  }
};

}  // namespace vorkan::server
