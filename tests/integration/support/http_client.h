#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace integration_test {

// One reply: status, headers and body (status 0 when the connection failed).
struct HttpReply {
  long status = 0;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  // The value of the first header named `name` (lower case), or nullopt.
  std::optional<std::string> header(std::string_view name) const;
  // The body parsed as JSON (discarded value when it is not JSON).
  nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
  // The error message of an error reply, or "".
  std::string error_message() const;
};

// A small blocking HTTP client on libcurl with one kept-alive connection.
class HttpClient {
 public:
  // local_address: the address the client's connections come from
  // ("127.0.0.2": another loopback address, another client); "" for any.
  explicit HttpClient(std::string base_url, std::string local_address = "");
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends one request; authorization is the full header value or ""; each
  // of headers is a whole "Name: value" line.
  HttpReply send(const std::string& method, const std::string& path, const std::string& body = "",
                 const std::string& authorization = "", const std::vector<std::string>& headers = {});
  HttpReply get(const std::string& path, const std::string& authorization = "") {
    return send("GET", path, "", authorization);
  }
  HttpReply put(const std::string& path, const std::string& body, const std::string& authorization,
                const std::vector<std::string>& headers = {}) {
    return send("PUT", path, body, authorization, headers);
  }
  HttpReply post(const std::string& path, const nlohmann::json& body, const std::string& authorization = "") {
    return send("POST", path, body.dump(), authorization);
  }

 private:
  std::string base_url_;
  std::string interface_;
  void* curl_;
};

// "Bearer <token>".
inline std::string bearer(const std::string& token) { return "Bearer " + token; }

}  // namespace integration_test
