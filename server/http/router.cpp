/*
 * Keeps routes in a vector and scans it in order of registration. A route's index is also its
 * metrics endpoint, so the order must not change once labels are handed out.
 */
#include "server/http/router.h"

namespace vorkan::server {

void Router::add_route(std::string method, std::string path, bool prefix, Handler handler) {
  // Built before path is moved from below.
  std::string label = prefix ? path + "*" : path;
  routes_.push_back({std::move(method), std::move(path), prefix, std::move(label), std::move(handler)});
}

Router::Match Router::find(const Request& request) const {
  bool path_known = false;
  for (std::size_t i = 0; i < routes_.size(); ++i) {
    const Route& r = routes_[i];
    bool matches = r.prefix ? std::string_view(request.path).starts_with(r.path) : request.path == r.path;
    if (!matches) continue;
    // Remembered so that a wrong method gives 405: with only GET /a registered, PUT /a gets 405
    // and /b 404.
    path_known = true;
    if (r.method != request.method) continue;
    // The pointer aims into routes_, so adding a route later may invalidate it.
    return {&r.handler, i, 0};
  }
  return {nullptr, unrouted(), path_known ? 405u : 404u};
}

Response Router::refusal_response(unsigned refusal) {
  if (refusal == 405) return error_response(405, "This method is not allowed here.");
  return error_response(404, "Not found.");
}

std::vector<std::string> Router::endpoint_labels() const {
  std::vector<std::string> labels;
  for (const auto& r : routes_) labels.push_back(r.method + " " + r.label);
  return labels;
}

std::string_view Router::label(std::size_t endpoint) const {
  return endpoint < routes_.size() ? std::string_view(routes_[endpoint].label) : std::string_view("other");
}

}  // namespace vorkan::server
