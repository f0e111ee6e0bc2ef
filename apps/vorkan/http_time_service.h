#pragma once
// The game's time service over HTTP: GET /api/Time/current/zone?timeZone=<zone>
// on our server.

#include <memory>
#include <string>

#include "game/shell/time_service.h"
#include "platform/cloud/http_client.h"

namespace app {

class HttpTimeService final : public TimeService {
 public:
  HttpTimeService(std::shared_ptr<cloud::HttpClient> http, std::string base_url)
      : http_(std::move(http)), base_url_(std::move(base_url)) {}
  tasks::Task<std::string> CurrentTime(const std::string& zone) override;

 private:
  std::shared_ptr<cloud::HttpClient> http_;
  std::string base_url_;
};

}  // namespace app
