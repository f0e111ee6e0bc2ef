#pragma once
// An HttpTransport whose replies come from a function of the request, for
// unit tests of the service clients. Replies are immediate unless the test
// holds them, to see what callers do while a call is in flight.

#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "platform/cloud/http_transport.h"

namespace cloud_test {

using cloud::HttpRequest;
using cloud::HttpResponse;
using cloud::HttpTransport;

// A reply, or the message of a transport failure.
using ScriptedReply = std::variant<HttpResponse, std::string>;

class ScriptedTransport : public HttpTransport {
 public:
  using Handler = std::function<ScriptedReply(const HttpRequest&)>;
  explicit ScriptedTransport(Handler handler) : handler_(std::move(handler)) {}

  tasks::Task<HttpResponse> Send(HttpRequest request) override {
    tasks::TaskSource<HttpResponse> source;
    {
      std::lock_guard lock(mutex_);
      sent_.push_back(request);
      if (holding_) {
        held_.emplace_back(std::move(request), source);
        return source.GetTask();
      }
    }
    Answer(request, source);
    return source.GetTask();
  }

  // Keeps further requests unanswered until Release().
  void Hold() {
    std::lock_guard lock(mutex_);
    holding_ = true;
  }
  // Answers the held requests and stops holding.
  void Release() {
    std::vector<std::pair<HttpRequest, tasks::TaskSource<HttpResponse>>> held;
    {
      std::lock_guard lock(mutex_);
      holding_ = false;
      held.swap(held_);
    }
    for (auto& [request, source] : held) Answer(request, source);
  }
  // Every request sent so far.
  std::vector<HttpRequest> Sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  // The requests sent so far whose URL ends with `path`.
  std::vector<HttpRequest> SentTo(const std::string& path) const {
    std::vector<HttpRequest> out;
    for (const auto& r : Sent())
      if (r.url.size() >= path.size() && r.url.compare(r.url.size() - path.size(), path.size(), path) == 0)
        out.push_back(r);
    return out;
  }

 private:
  void Answer(const HttpRequest& request, tasks::TaskSource<HttpResponse>& source) {
    ScriptedReply reply = handler_(request);
    if (auto* response = std::get_if<HttpResponse>(&reply))
      source.SetResult(*response);
    else
      source.SetError(std::get<std::string>(reply));
  }

  Handler handler_;
  mutable std::mutex mutex_;
  std::vector<HttpRequest> sent_;
  bool holding_ = false;
  std::vector<std::pair<HttpRequest, tasks::TaskSource<HttpResponse>>> held_;
};

// The value of header `name` in `request` ("" when absent).
inline std::string HeaderOf(const HttpRequest& request, const std::string& name) {
  for (const auto& [n, v] : request.headers)
    if (n == name) return v;
  return "";
}

}  // namespace cloud_test
