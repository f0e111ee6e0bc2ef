/*
 * Builds the HTTP worker first, because the other clients send through it. Store and analytics
 * share one authorization object, made from the admin key or the signed-in user.
 */
#include "platform/cloud/cloud_clients.h"

namespace cloud {

CloudClients::CloudClients(CloudClientOptions options)
    : http_(std::make_shared<CurlHttpClient>(options.http)),
      auth_(std::make_shared<HttpAuthService>(http_, options.base_url, HttpAuthOptions{options.data_folder, {}})) {
  std::shared_ptr<RequestAuthorization> authorization =
      options.admin_key ? AdminAuthorization(*options.admin_key) : UserAuthorization(auth_);
  store_ = std::make_shared<HttpDocumentStore>(http_, options.base_url, authorization);
  analytics_ = std::make_shared<HttpAnalyticsService>(http_, options.base_url, authorization);
}

// Runs before the members are released, while the worker still exists.
CloudClients::~CloudClients() { http_->Shutdown(); }

}  // namespace cloud
