#pragma once
// Reading the server's replies: a non-2xx reply becomes the server's own
// error.message (or "HTTP <status>"), a malformed body a clear error.

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/cloud/http_client.h"
#include "platform/cloud/http_transport.h"

namespace cloud {

// A failed server call; what() is the text the caller's task faults with.
class ServerError : public std::runtime_error {
 public:
  ServerError(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

// The error text of a reply, or nothing for a 2xx reply.
std::optional<std::string> ReplyError(const HttpResponse& reply);

// The body of a 2xx reply; throws ServerError otherwise.
const std::string& CheckedBody(const HttpResponse& reply);

// The body of a 2xx reply as a JSON object; throws ServerError otherwise.
nlohmann::json ReplyObject(const HttpResponse& reply);

// The string member `key` of `object`; throws ServerError when missing.
std::string RequiredString(const nlohmann::json& object, const char* key);

// A JSON POST to `url`, with an Authorization header when one is given.
HttpRequest JsonPost(std::string url, const nlohmann::json& body, const std::string& authorization = "");

}  // namespace cloud
