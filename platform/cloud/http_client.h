#pragma once
// The game's HTTP client: one GET of a URL with a query (used for the public
// time service). Completes on the client's worker thread.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/tasks/task.h"

namespace cloud {

// A reply as the server sent it: status code, body text and headers.
struct HttpResponse {
  int status = 0;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers = {};  // names as sent, values trimmed

  // The value of the first header called `name` (any case); "" when there is none.
  std::string Header(std::string_view name) const;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // GETs `url` with `query` ("a=1&b=2", already encoded; empty for none).
  // Any reply, whatever its status, completes the task; only transport
  // failures fault it.
  virtual tasks::Task<HttpResponse> Get(const std::string& url, const std::string& query) = 0;
};

}  // namespace cloud
