#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace integration_test {

// One reply: status and body (status 0 when the connection failed).
struct HttpReply {
  long status = 0;
  std::string body;
  std::string headers;  // the header lines as received
  // The value of the first header by that name (case-insensitive), or "".
  std::string header(const std::string& name) const;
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

  // Sends one request; authorization is the full header value or "".
  HttpReply send(const std::string& method, const std::string& path, const std::string& body = "",
                 const std::string& authorization = "");
  // Sends one request with further header lines ("Name: value").
  HttpReply send_with(const std::string& method, const std::string& path, const std::string& body,
                      const std::vector<std::string>& headers);
  HttpReply get(const std::string& path, const std::string& authorization = "") {
    return send("GET", path, "", authorization);
  }
  HttpReply put(const std::string& path, const std::string& body, const std::string& authorization) {
    return send("PUT", path, body, authorization);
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
