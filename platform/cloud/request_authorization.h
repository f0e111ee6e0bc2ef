#pragma once
// The Authorization header of document-store and analytics calls: the
// signed-in user's ID token ("Bearer …") or, for tools, the admin key
// ("Admin …").

#include <memory>
#include <string>

#include "platform/cloud/http_auth_service.h"
#include "platform/cloud/http_transport.h"
#include "platform/tasks/task.h"

namespace cloud {

class RequestAuthorization {
 public:
  virtual ~RequestAuthorization() = default;
  // The header value for the next request.
  virtual tasks::Task<std::string> Header() = 0;
  // A fresh value after the server refused the last one with 401; faults
  // when there is none to be had.
  virtual tasks::Task<std::string> RenewedHeader() = 0;
};

// Authorizes as the current user of `auth`.
std::shared_ptr<RequestAuthorization> UserAuthorization(std::shared_ptr<HttpAuthService> auth);

// Authorizes with the admin key (tools only; the key comes from a setting).
std::shared_ptr<RequestAuthorization> AdminAuthorization(std::string admin_key);

// Sends the request built by adding the header to `request`; after a 401 it
// asks for a renewed header once and sends again.
tasks::Task<HttpResponse> SendAuthorized(std::shared_ptr<HttpTransport> transport,
                                         std::shared_ptr<RequestAuthorization> authorization, HttpRequest request);

}  // namespace cloud
