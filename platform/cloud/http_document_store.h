#pragma once
// The document store of our server (/db/<path>): reads and writes with the
// signed-in user's ID token, or with the admin key for tools.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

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
  // Waits until every write started so far has ended (stored or failed), at
  // most `limit`; true when none is left. A game that ends waits for its
  // last writes this way before the clients go.
  bool WaitForWrites(std::chrono::milliseconds limit) const;

 private:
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
