#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vorkan::server {

// Outcome of a document write.
enum class WriteStatus { Ok, Conflict, Forbidden, Unavailable, Failed };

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
  using Transform = std::function<TransformResult(const std::string* current)>;
  // A read's outcome, as get() gives it.
  struct Read {
    std::shared_ptr<const std::string> text;
    bool failed = false;
  };
  using ReadDone = std::function<void(Read)>;

  virtual ~Documents() = default;

  // The stored text at key; nullptr when nothing is stored. A read failure
  // (logged) or a damaged document also gives nullptr and sets *failed when given.
  virtual std::shared_ptr<const std::string> get(const std::string& key, bool* failed = nullptr) = 0;
  // Reads as get() does and hands the outcome to done, on another thread
  // when the store waits for a database: a handler awaits it instead of
  // holding its I/O thread meanwhile. Here done runs at once.
  virtual void read(const std::string& key, ReadDone done) {
    Read outcome;
    outcome.text = get(key, &outcome.failed);
    done(std::move(outcome));
  }
  // Whether read() waits for a database; when not, get() answers at once.
  virtual bool reads_wait() const { return false; }
  // The documents directly below key as one JSON object {child: document, ...};
  // nullopt when none, or on a read failure (logged; sets *failed when given).
  virtual std::optional<std::string> get_children(const std::string& key, bool* failed = nullptr) = 0;
  // Replaces (or with nullopt deletes) the document at key.
  virtual void put(const std::string& key, std::optional<std::string> value, Done done) = 0;
  // Reads the stored text and writes what transform decides, atomically with
  // respect to every other write.
  virtual void transform(const std::string& key, Transform transform, Done done) = 0;
};

}  // namespace vorkan::server
