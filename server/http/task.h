#pragma once
#include <utility>  // before Asio's awaitable header (GCC 12, C++20)

#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <functional>
#include <memory>

namespace vorkan::server {

// Coroutines of the HTTP front run on the executor of the I/O thread that
// owns their connection.
using Executor = boost::asio::io_context::executor_type;
template <class T>
using Task = boost::asio::awaitable<T, Executor>;
// A caution for every coroutine here: GCC 12 destroys temporaries of a
// full expression that holds a co_await wrongly (a conditional's string, a
// function result passed as an argument: a crash or a double free). Pass the
// awaited function named values only, and co_return values made beforehand
// or built in the co_return itself.

// Suspends the calling coroutine until the work that `start` begins calls
// the callback it is given (once, from any thread), and resumes it on its
// own executor with the callback's value: the one bridge from the hashing
// and store threads back to a handler.
//
//   std::optional<std::string> hash = co_await callback_result<std::optional<std::string>>(
//       [&](auto done) { hasher.hash(password, std::move(done)); });
//
// Not itself a coroutine: GCC 12 mishandles coroutine parameters of this kind.
template <class T, class Start>
Task<T> callback_result(Start start) {
  namespace asio = boost::asio;
  return asio::async_initiate<const asio::use_awaitable_t<Executor>, void(T)>(
      [start = std::move(start)](auto handler) mutable {
        auto executor = asio::get_associated_executor(handler);
        auto shared = std::make_shared<decltype(handler)>(std::move(handler));
        start(std::function<void(T)>([shared, executor](T value) mutable {
          asio::post(executor, [shared, value = std::move(value)]() mutable { (*shared)(std::move(value)); });
        }));
      },
      asio::use_awaitable_t<Executor>{});
}

}  // namespace vorkan::server
