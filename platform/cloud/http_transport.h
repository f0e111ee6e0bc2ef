#pragma once
// Requests of any method, the layer under the service clients. The curl
// client implements it; unit tests of the service clients script it.

#include <string>
#include <utility>
#include <vector>

#include "platform/cloud/http_client.h"
#include "platform/tasks/task.h"

namespace cloud {

struct HttpRequest {
  std::string method = "GET";  // GET, POST, PUT
  std::string url;             // absolute, with any query
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // Sends `request`; completes with any reply, faults on transport failure,
  // is canceled when the transport shuts down first.
  virtual tasks::Task<HttpResponse> Send(HttpRequest request) = 0;
};

}  // namespace cloud
