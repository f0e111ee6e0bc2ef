#include "server/http/router.h"

namespace vorkan::server {

void Router::add(std::string method, std::string path, Handler handler) {
  std::string label = path;
  routes_.push_back({std::move(method), std::move(path), false, std::move(label), std::move(handler)});
}

void Router::add_prefix(std::string method, std::string prefix, Handler handler) {
  std::string label = prefix + "*";
  routes_.push_back({std::move(method), std::move(prefix), true, std::move(label), std::move(handler)});
}

Outcome Router::route(Request& request, std::string_view& label) const {
  bool path_known = false;
  for (const auto& r : routes_) {
    bool matches = r.prefix ? std::string_view(request.path).starts_with(r.path) : request.path == r.path;
    if (!matches) continue;
    path_known = true;
    if (r.method != request.method) continue;
    label = r.label;
    return r.handler(request);
  }
  label = "other";
  if (path_known) return error_response(405, "This method is not allowed here.");
  return error_response(404, "Not found.");
}

}  // namespace vorkan::server
