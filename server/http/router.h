#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "server/http/request.h"

namespace vorkan::server {

class Metrics;

// Maps method and path to handlers: exact paths, or prefixes ending in '/'.
// A handler may take what it keeps of the request (its body) instead of copying it.
class Router {
 public:
  using Handler = std::function<Outcome(Request&)>;

  // Registers a handler for METHOD on an exact path; the metrics label is the path.
  void add(std::string method, std::string path, Handler handler);
  // Registers a handler for METHOD on every path starting with prefix; label is prefix + "*".
  void add_prefix(std::string method, std::string prefix, Handler handler);

  // Runs the matching handler (404/405 when none); label receives the endpoint's metrics label.
  Outcome route(Request& request, std::string_view& label) const;

 private:
  struct Route {
    std::string method;
    std::string path;
    bool prefix;
    std::string label;
    Handler handler;
  };
  std::vector<Route> routes_;
};

}  // namespace vorkan::server
