#pragma once
// Analytics events sent to our server (/analytics/event) as the signed-in user.

#include <memory>
#include <string>

#include "platform/cloud/analytics_service.h"
#include "platform/cloud/http_transport.h"
#include "platform/cloud/request_authorization.h"

namespace cloud {

class HttpAnalyticsService final : public AnalyticsService {
 public:
  // Sends through `transport` to the server at `base_url`, authorized by `authorization`.
  HttpAnalyticsService(std::shared_ptr<HttpTransport> transport, std::string base_url,
                       std::shared_ptr<RequestAuthorization> authorization);

  // POST /analytics/event.
  tasks::Task<tasks::Unit> LogEvent(const std::string& name, const std::map<std::string, std::string>& params) override;

 private:
  std::shared_ptr<HttpTransport> transport_;
  std::string base_url_;
  std::shared_ptr<RequestAuthorization> authorization_;
};

}  // namespace cloud
