#pragma once
// The real service clients of one game (or tool) wired together: one HTTP
// worker shared by authentication, document store, analytics and the time
// service's GETs. Dropping the set shuts the worker down first, so pending
// calls end canceled and nothing runs after the destructor returns.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/cloud/curl_http_client.h"
#include "platform/cloud/http_analytics_service.h"
#include "platform/cloud/http_auth_service.h"
#include "platform/cloud/http_document_store.h"

namespace cloud {

struct CloudClientOptions {
  std::string base_url;                  // see config.h
  std::filesystem::path data_folder;     // holds the credentials file
  std::optional<std::string> admin_key;  // tools: use the admin key instead of the user's token
  CurlHttpOptions http;
};

class CloudClients {
 public:
  // Creates the clients; nothing is sent until they are used.
  explicit CloudClients(CloudClientOptions options);
  // Shuts the HTTP worker down, then releases the clients.
  ~CloudClients();
  CloudClients(const CloudClients&) = delete;
  CloudClients& operator=(const CloudClients&) = delete;

  // The HTTP worker (also the game's HttpClient for the time service).
  const std::shared_ptr<CurlHttpClient>& Http() const { return http_; }
  // Accounts and the signed-in user.
  const std::shared_ptr<HttpAuthService>& Auth() const { return auth_; }
  // The document store, as the signed-in user or with the admin key.
  const std::shared_ptr<HttpDocumentStore>& Store() const { return store_; }
  // Analytics events, authorized like the store.
  const std::shared_ptr<HttpAnalyticsService>& Analytics() const { return analytics_; }

 private:
  std::shared_ptr<CurlHttpClient> http_;
  std::shared_ptr<HttpAuthService> auth_;
  std::shared_ptr<HttpDocumentStore> store_;
  std::shared_ptr<HttpAnalyticsService> analytics_;
};

}  // namespace cloud
