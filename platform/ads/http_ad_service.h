#pragma once
// The ad service of our server (/ads/...), over the game's HTTP transport.
// Completes on the transport's thread.

#include <memory>
#include <string>

#include "platform/ads/ad_service.h"
#include "platform/cloud/http_transport.h"

namespace ads {

class HttpAdService final : public AdService {
 public:
  HttpAdService(std::shared_ptr<cloud::HttpTransport> transport, std::string base_url);

  tasks::Task<AdFill> Request(const AdRequest& request) override;
  tasks::Task<tasks::Unit> Report(const AdEventReport& report) override;
  tasks::Task<std::string> Creative(const std::string& id) override;

 private:
  std::shared_ptr<cloud::HttpTransport> transport_;
  std::string base_url_;
};

// The fill or no-fill in a reply body of POST /ads/request; throws
// std::runtime_error for a body that is neither.
AdFill ParseFill(const std::string& body);

}  // namespace ads
