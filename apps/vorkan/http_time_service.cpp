/*
 * Asks the server for the time in a zone and hands the reply's body on unparsed, through a task
 * that the HTTP continuation completes later.
 */
#include "apps/vorkan/http_time_service.h"

#include "platform/cloud/url.h"

namespace app {

tasks::Task<std::string> HttpTimeService::CurrentTime(const std::string& zone) {
  tasks::TaskSource<std::string> source;
  tasks::Task<std::string> out = source.GetTask();
  http_->Get(cloud::JoinUrl(base_url_, "/api/Time/current/zone"), "timeZone=" + cloud::PercentEncode(zone))
      .ContinueWith([source](const tasks::Task<cloud::HttpResponse>& reply) mutable {
        // Result may be read only after success, so failures are sorted out first.
        if (reply.IsFaulted()) {
          source.SetError(reply.Error());
        } else if (!reply.IsCompletedSuccessfully()) {
          // Finished, but neither faulted nor successful: the request was canceled, and the
          // caller's task ends likewise.
          source.SetCanceled();
        } else if (reply.Result().status != 200) {
          source.SetError("the time service answered " + std::to_string(reply.Result().status));
        } else {
          source.SetResult(reply.Result().body);
        }
      });
  return out;
}

}  // namespace app
