/*
 * Builds JSON requests and checks replies in layers: ReplyError judges the status, CheckedBody
 * throws on an error, and ReplyObject also demands a JSON object. Each layer relies on the one
 * before it.
 */
#include "platform/cloud/server_reply.h"

namespace cloud {

std::optional<std::string> ReplyError(const HttpResponse& reply) {
  if (reply.status >= 200 && reply.status < 300) return std::nullopt;
  // With exceptions off, unparsable text gives a discarded value that is not an object. A 404 with
  // an HTML page thus ends as "HTTP 404".
  nlohmann::json body = nlohmann::json::parse(reply.body, nullptr, false);
  if (body.is_object()) {
    auto error = body.find("error");
    if (error != body.end() && error->is_object()) {
      auto message = error->find("message");
      if (message != error->end() && message->is_string()) return message->get<std::string>();
    }
  }
  return "HTTP " + std::to_string(reply.status);
}

const std::string& CheckedBody(const HttpResponse& reply) {
  if (auto error = ReplyError(reply)) throw ServerError(reply.status, *error);
  // Refers into the reply, so it must not be kept longer than the reply itself.
  return reply.body;
}

nlohmann::json ReplyObject(const HttpResponse& reply) {
  nlohmann::json body = nlohmann::json::parse(CheckedBody(reply), nullptr, false);
  if (!body.is_object()) throw ServerError(reply.status, "malformed reply from the server (expected a JSON object)");
  return body;
}

std::string RequiredString(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  // Status 0 because no reply is at hand here. An empty string passes.
  if (it == object.end() || !it->is_string())
    throw ServerError(0, std::string("malformed reply from the server (no \"") + key + "\")");
  return it->get<std::string>();
}

HttpRequest JsonPost(std::string url, const nlohmann::json& body, const std::string& authorization) {
  HttpRequest request;
  request.method = "POST";
  request.url = std::move(url);
  request.headers.emplace_back("Content-Type", "application/json");
  if (!authorization.empty()) request.headers.emplace_back("Authorization", authorization);
  // Invalid UTF-8 in user text is replaced instead of making dump throw.
  request.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return request;
}

}  // namespace cloud
