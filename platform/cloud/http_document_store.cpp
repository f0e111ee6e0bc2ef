/*
 * Turns document reads and writes into authorized GET and PUT requests and converts the replies
 * once they arrive. Both kinds of write go through Put, which counts them in a record shared with
 * their continuations, and WaitForWrites blocks on that count. A reply that CheckedBody rejects
 * throws inside the conversion, which faults the returned task.
 */
#include "platform/cloud/http_document_store.h"

#include "platform/cloud/server_reply.h"
#include "platform/cloud/task_chain.h"
#include "platform/cloud/url.h"

namespace cloud {

namespace {

// The stored text, or nothing when the server answers JSON null.
std::optional<std::string> StoredValue(const std::string& body) {
  std::size_t begin = body.find_first_not_of(" \t\r\n");
  std::size_t end = body.find_last_not_of(" \t\r\n");
  // A blank body counts as absent; this must precede the compare, which throws when it starts at
  // npos.
  if (begin == std::string::npos) return std::nullopt;
  // For " null\n" begin is 1 and end is 4, so the 4 characters "null" are compared. Other bodies
  // are returned untrimmed.
  if (body.compare(begin, end - begin + 1, "null") == 0) return std::nullopt;
  return body;
}

}  // namespace

HttpDocumentStore::HttpDocumentStore(std::shared_ptr<HttpTransport> transport, std::string base_url,
                                     std::shared_ptr<RequestAuthorization> authorization)
    : transport_(std::move(transport)), base_url_(std::move(base_url)), authorization_(std::move(authorization)) {}

tasks::Task<std::optional<std::string>> HttpDocumentStore::Read(const DocumentReference& reference) {
  HttpRequest request;
  request.url = DocumentUrl(base_url_, reference.Segments());
  return detail::Map(SendAuthorized(transport_, authorization_, std::move(request)),
                     [](const HttpResponse& reply) { return StoredValue(CheckedBody(reply)); });
}

tasks::Task<VersionedText> HttpDocumentStore::ReadVersioned(const DocumentReference& reference) {
  HttpRequest request;
  request.url = DocumentUrl(base_url_, reference.Segments());
  return detail::Map(SendAuthorized(transport_, authorization_, std::move(request)), [](const HttpResponse& reply) {
    VersionedText read{StoredValue(CheckedBody(reply)), ""};
    // The version stays empty when nothing is stored, which WriteIf later takes as "only if still
    // absent".
    if (read.text) read.version = reply.Header("ETag");
    return read;
  });
}

template <class Outcome>
auto HttpDocumentStore::Put(const DocumentReference& reference, std::string json,
                            std::vector<std::pair<std::string, std::string>> preconditions, Outcome outcome) {
  HttpRequest request;
  request.method = "PUT";
  request.url = DocumentUrl(base_url_, reference.Segments());
  request.headers.emplace_back("Content-Type", "application/json");
  for (auto& header : preconditions) request.headers.push_back(std::move(header));
  request.body = std::move(json);
  {
    // Counted before sending, because the reply may come on another thread and must not lower the
    // count first.
    std::lock_guard lock(writes_->mutex);
    ++writes_->count;
  }
  auto written = detail::Map(SendAuthorized(transport_, authorization_, std::move(request)), std::move(outcome));
  using Written = decltype(written);
  // The continuation holds the shared record rather than `this`, so it can still run after the
  // store is gone. It ignores how the write ended, so failed and canceled writes are counted down
  // too.
  written.ContinueWith([writes = writes_](const Written&) {
    std::lock_guard lock(writes->mutex);
    if (--writes->count == 0) writes->ended.notify_all();
  });
  return written;
}

tasks::Task<tasks::Unit> HttpDocumentStore::Write(const DocumentReference& reference, std::string json) {
  return Put(reference, std::move(json), {}, [](const HttpResponse& reply) {
    CheckedBody(reply);
    return tasks::Unit{};
  });
}

tasks::Task<ConditionalWrite> HttpDocumentStore::WriteIf(const DocumentReference& reference, std::string json,
                                                         std::string read_at) {
  std::vector<std::pair<std::string, std::string>> precondition;
  if (read_at.empty())
    precondition.emplace_back("If-None-Match", "*");
  else
    precondition.emplace_back("If-Match", std::move(read_at));
  return Put(reference, std::move(json), std::move(precondition), [](const HttpResponse& reply) {
    // Tested before CheckedBody, which would throw for 412 and turn an expected conflict into a
    // fault.
    if (reply.status == 412) return ConditionalWrite{ConditionalWrite::Outcome::ChangedMeanwhile, reply.Header("ETag")};
    CheckedBody(reply);
    return ConditionalWrite{ConditionalWrite::Outcome::Stored, reply.Header("ETag")};
  });
}

bool HttpDocumentStore::WaitForWrites(std::chrono::milliseconds limit) const {
  std::unique_lock lock(writes_->mutex);
  // Returns at once when the count is 0, and false if writes remain at the limit. Writes started
  // during the wait also count.
  return writes_->ended.wait_for(lock, limit, [&] { return writes_->count == 0; });
}

}  // namespace cloud
