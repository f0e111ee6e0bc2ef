/*
 * Supplies Authorization headers from either a user's ID token or a fixed admin key, and sends
 * requests with them. SendAuthorized asks for a header, sends, and on a 401 asks for a renewed one
 * and sends a second and last time. Other statuses go back to the caller unjudged.
 */
#include "platform/cloud/request_authorization.h"

#include "platform/cloud/task_chain.h"

namespace cloud {

namespace {

class BearerAuthorization final : public RequestAuthorization {
 public:
  explicit BearerAuthorization(std::shared_ptr<HttpAuthService> auth) : auth_(std::move(auth)) {}
  tasks::Task<std::string> Header() override { return WithBearer(auth_->GetIdToken()); }
  tasks::Task<std::string> RenewedHeader() override { return WithBearer(auth_->RefreshIdToken()); }

 private:
  static tasks::Task<std::string> WithBearer(const tasks::Task<std::string>& token) {
    return detail::Map(token, [](const std::string& id_token) { return "Bearer " + id_token; });
  }
  std::shared_ptr<HttpAuthService> auth_;
};

class AdminKeyAuthorization final : public RequestAuthorization {
 public:
  explicit AdminKeyAuthorization(std::string key) : header_("Admin " + std::move(key)) {}
  tasks::Task<std::string> Header() override { return tasks::Task<std::string>::FromResult(header_); }
  // A fixed key has nothing to renew. The error makes SendAuthorized return the original 401
  // instead of repeating the request.
  tasks::Task<std::string> RenewedHeader() override { return tasks::Task<std::string>::FromError("admin key refused"); }

 private:
  std::string header_;
};

// Takes the request by value, so the header is added to a copy. The retry in SendAuthorized starts
// from the bare request and does not carry two Authorization headers.
tasks::Task<HttpResponse> SendWithHeader(HttpTransport& transport, HttpRequest request, const std::string& header) {
  request.headers.emplace_back("Authorization", header);
  return transport.Send(std::move(request));
}

}  // namespace

std::shared_ptr<RequestAuthorization> UserAuthorization(std::shared_ptr<HttpAuthService> auth) {
  return std::make_shared<BearerAuthorization>(std::move(auth));
}

std::shared_ptr<RequestAuthorization> AdminAuthorization(std::string admin_key) {
  return std::make_shared<AdminKeyAuthorization>(std::move(admin_key));
}

tasks::Task<HttpResponse> SendAuthorized(std::shared_ptr<HttpTransport> transport,
                                         std::shared_ptr<RequestAuthorization> authorization, HttpRequest request) {
  // The continuations own copies of the request and share the transport, because they can run
  // after this function has returned.
  tasks::Task<HttpResponse> first = detail::Then(authorization->Header(), [transport, request](const std::string& header) {
    return SendWithHeader(*transport, request, header);
  });
  return detail::Then(first, [transport, authorization, request](const HttpResponse& reply) {
    if (reply.status != 401) return tasks::Task<HttpResponse>::FromResult(reply);
    tasks::TaskSource<HttpResponse> source;
    // Uses ContinueWith and its own source, since a failed renewal has to be turned into a normal
    // result, the first reply, rather than passed on as a fault.
    authorization->RenewedHeader().ContinueWith(
        [transport, request, reply, source](const tasks::Task<std::string>& renewed) mutable {
          // Without a new header the first refusal is the answer.
          if (!renewed.IsCompletedSuccessfully()) {
            source.SetResult(reply);
            return;
          }
          // The second reply is forwarded as it is, even another 401, so a server that keeps
          // refusing cannot cause a loop.
          SendWithHeader(*transport, request, renewed.Result())
              .ContinueWith([source](const tasks::Task<HttpResponse>& again) mutable { detail::Forward(again, source); });
        });
    return source.GetTask();
  });
}

}  // namespace cloud
