#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "server/http/request.h"
#include "server/http/task.h"

namespace vorkan::server {

// Maps method and path to handlers: exact paths, or prefixes ending in '/'.
// A handler is either a plain function that answers at once or a coroutine
// that reads top to bottom and awaits the slow steps (a hash, a durable
// write); both may take what they keep of the request (its body) instead of
// copying it. Every route is an endpoint of the metrics, labelled
// "METHOD path" (a prefix as "METHOD prefix*").
class Router {
 public:
  using Immediate = std::function<Response(Request&)>;
  using Coroutine = std::function<Task<Response>(Request&)>;
  using Handler = std::variant<Immediate, Coroutine>;

  // The route of a request: its handler and metrics endpoint, or no handler,
  // the refusal (404 or 405) and the unrouted endpoint.
  struct Match {
    const Handler* handler = nullptr;
    std::size_t endpoint = 0;
    unsigned refusal = 0;
  };

  // Registers a handler for METHOD on an exact path.
  template <class F>
  void add(std::string method, std::string path, F handler) {
    add_route(std::move(method), std::move(path), false, as_handler(std::move(handler)));
  }
  // Registers a handler for METHOD on every path starting with prefix.
  template <class F>
  void add_prefix(std::string method, std::string prefix, F handler) {
    add_route(std::move(method), std::move(prefix), true, as_handler(std::move(handler)));
  }

  Match find(const Request& request) const;
  // The reply to a request that matched no handler.
  static Response refusal_response(unsigned refusal);

  // "METHOD label" of every route in order of registration: route i is
  // metrics endpoint i, and unrouted() is the endpoint of everything else.
  std::vector<std::string> endpoint_labels() const;
  std::size_t unrouted() const { return routes_.size(); }
  // The metrics label of an endpoint ("other" for unrouted()).
  std::string_view label(std::size_t endpoint) const;

 private:
  struct Route {
    std::string method;
    std::string path;
    bool prefix;
    std::string label;
    Handler handler;
  };

  template <class F>
  static Handler as_handler(F f) {
    using Result = std::invoke_result_t<F&, Request&>;
    if constexpr (std::is_same_v<Result, Response>) {
      return Immediate(std::move(f));
    } else {
      static_assert(std::is_same_v<Result, Task<Response>>, "a handler returns Response or Task<Response>");
      return Coroutine(std::move(f));
    }
  }
  void add_route(std::string method, std::string path, bool prefix, Handler handler);

  std::vector<Route> routes_;
};

}  // namespace vorkan::server
