/*
 * Turns a game event into a JSON object of name and params and posts it with the current
 * authorization header. SendAuthorized handles a refused token, so this code sees just the final
 * reply.
 */
#include "platform/cloud/http_analytics_service.h"

#include "platform/cloud/server_reply.h"
#include "platform/cloud/task_chain.h"
#include "platform/cloud/url.h"

namespace cloud {

HttpAnalyticsService::HttpAnalyticsService(std::shared_ptr<HttpTransport> transport, std::string base_url,
                                           std::shared_ptr<RequestAuthorization> authorization)
    : transport_(std::move(transport)), base_url_(std::move(base_url)), authorization_(std::move(authorization)) {}

tasks::Task<tasks::Unit> HttpAnalyticsService::LogEvent(const std::string& name,
                                                         const std::map<std::string, std::string>& params) {
  nlohmann::json body = {{"name", name}, {"params", params}};
  return detail::Map(SendAuthorized(transport_, authorization_, JsonPost(JoinUrl(base_url_, "/analytics/event"), body)),
                     [](const HttpResponse& reply) {
                       // Called for its exception: a non-2xx reply throws here, so the event does
                       // not count as delivered. The body itself is not used.
                       CheckedBody(reply);
                       return tasks::Unit{};
                     });
}

}  // namespace cloud
