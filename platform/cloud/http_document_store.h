#pragma once
// The document store of our server (/db/<path>): reads and writes with the
// signed-in user's ID token, or with the admin key for tools. Versions travel
// as ETag headers; a conditional write sends If-Match with the version read
// (If-None-Match: * when the read found nothing) and the server answers 412
// when the document has changed since.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/cloud/document_store.h"
#include "platform/cloud/http_transport.h"
#include "platform/cloud/request_authorization.h"

namespace cloud {

class HttpDocumentStore final : public DocumentStore {
 public:
  // Sends through `transport` to the server at `base_url`, authorized by `authorization`.
  HttpDocumentStore(std::shared_ptr<HttpTransport> transport, std::string base_url,
                    std::shared_ptr<RequestAuthorization> authorization);

  // GET /db/<path>; JSON null reads as absent.
  tasks::Task<std::optional<std::string>> Read(const DocumentReference& reference) override;
  // PUT /db/<path>; completes once the server has stored it.
  tasks::Task<tasks::Unit> Write(const DocumentReference& reference, std::string json) override;
  // GET /db/<path>, with the reply's ETag.
  tasks::Task<VersionedText> ReadVersioned(const DocumentReference& reference) override;
  // PUT /db/<path> with the precondition; 412 ends as ChangedMeanwhile.
  tasks::Task<ConditionalWrite> WriteIf(const DocumentReference& reference, std::string json,
                                        std::string read_at) override;
  // Waits until every write started so far has ended (stored or failed), at
  // most `limit`; true when none is left. A game that ends waits for its
  // last writes this way before the clients go.
  bool WaitForWrites(std::chrono::milliseconds limit) const;

 private:
  // The PUT of `json` to `reference` with `preconditions`, its reply read by `outcome`;
  // counted among the writes in flight until it ends.
  template <class Outcome>
  auto Put(const DocumentReference& reference, std::string json,
           std::vector<std::pair<std::string, std::string>> preconditions, Outcome outcome);

  struct WritesInFlight {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
  };
  std::shared_ptr<HttpTransport> transport_;
  std::string base_url_;
  std::shared_ptr<RequestAuthorization> authorization_;
  std::shared_ptr<WritesInFlight> writes_ = std::make_shared<WritesInFlight>();
};

}  // namespace cloud
