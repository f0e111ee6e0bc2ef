#include "server/http/http_server.h"

#include <utility>  // before Asio's awaitable header (GCC 12, C++20)

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <array>
#include <chrono>
#include <sys/socket.h>

#include "server/http/log.h"
#include "server/metrics/metrics.h"

namespace vorkan::server {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

// Suspends the coroutine until the deferred work calls its reply, then resumes
// it on its own executor.
// Not itself a coroutine: GCC 12 mishandles coroutine parameters of this kind.
asio::awaitable<Response> await_deferred(Deferred work) {
  return asio::async_initiate<decltype(asio::use_awaitable), void(Response)>(
      [work = std::move(work)](auto handler) mutable {
        auto executor = asio::get_associated_executor(handler);
        auto shared = std::make_shared<decltype(handler)>(std::move(handler));
        work([shared, executor](Response response) mutable {
          asio::post(executor, [shared, response = std::move(response)]() mutable { (*shared)(std::move(response)); });
        });
      },
      asio::use_awaitable);
}

Request to_request(http::request<http::string_body>&& in, const std::string& client) {
  Request out;
  out.method = std::string(in.method_string());
  std::string_view target = in.target();
  auto q = target.find('?');
  out.path = std::string(target.substr(0, q));
  if (q != std::string_view::npos) out.query = std::string(target.substr(q + 1));
  if (auto it = in.find(http::field::authorization); it != in.end()) out.authorization = std::string(it->value());
  out.body = std::move(in.body());
  out.client_address = client;
  return out;
}

// The reply as it goes on the wire: status line, the three headers we send
// and the body in one buffer. Written by hand because a single buffer is
// markedly cheaper to send than the serializer's buffer sequence.
std::string to_wire(Response&& r, unsigned version, bool keep_alive) {
  std::string_view reason = http::obsolete_reason(static_cast<http::status>(r.status));
  std::string out;
  out.reserve(r.body.size() + r.content_type.size() + reason.size() + 96);
  out += version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
  out += std::to_string(r.status);
  out += ' ';
  out += reason;
  out += "\r\nContent-Type: ";
  out += r.content_type;
  out += "\r\nContent-Length: ";
  out += std::to_string(r.body.size());
  if (version == 10 && keep_alive) out += "\r\nConnection: keep-alive";
  if (version != 10 && !keep_alive) out += "\r\nConnection: close";
  out += "\r\n\r\n";
  out += r.body;
  return out;
}

// Keeps the open-connection count right however a session ends.
struct ConnectionSlot {
  std::atomic<std::size_t>& count;
  Metrics& metrics;
  ~ConnectionSlot() {
    count.fetch_sub(1, std::memory_order_relaxed);
    metrics.connection_closed();
  }
};

}  // namespace

struct HttpServer::Loop {
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  std::thread thread;
};

HttpServer::HttpServer(const ServerConfig& config, const Router& router, Metrics& metrics)
    : config_(config), router_(router), metrics_(metrics) {}

HttpServer::~HttpServer() {
  stop();
  for (auto& loop : loops_)
    if (loop->thread.joinable()) loop->thread.join();
}

std::uint16_t HttpServer::bind() {
  auto address = asio::ip::make_address(config_.listen.host);
  std::uint16_t port = config_.listen.port;
  for (unsigned i = 0; i < config_.threads; ++i) {
    auto loop = std::make_unique<Loop>();
    tcp::endpoint endpoint{address, port};
    loop->acceptor.open(endpoint.protocol());
    loop->acceptor.set_option(asio::socket_base::reuse_address(true));
    int one = 1;
    if (::setsockopt(loop->acceptor.native_handle(), SOL_SOCKET, SO_REUSEPORT, &one, sizeof one) != 0)
      throw std::runtime_error("SO_REUSEPORT is not available");
    loop->acceptor.bind(endpoint);
    loop->acceptor.listen(asio::socket_base::max_listen_connections);
    port = loop->acceptor.local_endpoint().port();
    loops_.push_back(std::move(loop));
  }
  return port;
}

namespace {

// Ends a connection so that the peer reads the last reply: closing with
// unread request bytes in the socket would send a reset that can overtake
// the reply (an oversized body answered before it was read). Sends FIN, then
// reads and drops what the peer still sends, bounded in bytes and time.
asio::awaitable<void> linger_close(beast::tcp_stream& stream) {
  constexpr std::size_t kMaxDrainBytes = 8 * 1024 * 1024;
  boost::system::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  stream.expires_after(std::chrono::seconds(2));
  std::array<char, 16 * 1024> sink;
  std::size_t drained = 0;
  while (drained < kMaxDrainBytes) {
    auto [ec, n] = co_await stream.async_read_some(asio::buffer(sink), kTuple);
    if (ec) break;
    drained += n;
  }
  stream.socket().close(ignored);
}

}  // namespace

void HttpServer::run() {
  auto session = [this](tcp::socket socket) -> asio::awaitable<void> {
    ConnectionSlot slot{connections_, metrics_};
    std::string client;
    {
      boost::system::error_code ec;
      auto remote = socket.remote_endpoint(ec);
      if (!ec) client = remote.address().to_string();
    }
    beast::tcp_stream stream(std::move(socket));
    beast::flat_buffer buffer;
    const auto read_timeout = std::chrono::seconds(config_.read_timeout_seconds);
    const auto write_timeout = std::chrono::seconds(config_.write_timeout_seconds);
    for (;;) {
      http::request_parser<http::string_body> parser;
      parser.body_limit(config_.max_body_bytes);
      parser.header_limit(16 * 1024);
      stream.expires_after(read_timeout);
      auto [read_error, read_bytes] = co_await http::async_read(stream, buffer, parser, kTuple);
      (void)read_bytes;
      auto started = std::chrono::steady_clock::now();
      Response response;
      std::string_view label = "other";
      std::string method;
      bool keep_alive = false;
      unsigned version = 11;
      if (read_error == http::error::body_limit) {
        response = error_response(413, "The request body is too large.");
      } else if (read_error == http::error::header_limit) {
        response = error_response(431, "The request headers are too large.");
      } else if (read_error) {
        if (read_error != http::error::end_of_stream && read_error != beast::error::timeout &&
            read_error != asio::error::connection_reset && read_error != asio::error::eof &&
            read_error != asio::error::operation_aborted) {
          const std::string wire = to_wire(error_response(400, "The request is malformed."), 11, false);
          stream.expires_after(write_timeout);
          co_await asio::async_write(stream, asio::buffer(wire), kTuple);
        }
        break;
      } else {
        auto message = parser.release();
        keep_alive = message.keep_alive();
        version = message.version();
        Request request = to_request(std::move(message), client);
        method = request.method;
        Outcome outcome = router_.route(request, label);
        if (auto* ready = std::get_if<Response>(&outcome)) {
          response = std::move(*ready);
        } else {
          response = co_await await_deferred(std::move(std::get<Deferred>(outcome)));
        }
        if (response.status >= 400)
          log_failure("request_failed", {{"method", request.method},
                                         {"endpoint", label},
                                         {"status", std::to_string(response.status)},
                                         {"reason", response.error_reason},
                                         {"client", client}});
      }
      unsigned status = response.status;
      stream.expires_after(write_timeout);
      const std::string wire = to_wire(std::move(response), version, keep_alive);
      auto [write_error, written] = co_await asio::async_write(stream, asio::buffer(wire), kTuple);
      (void)written;
      metrics_.record_request(method, label, status,
                              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
      if (write_error || !keep_alive) break;
    }
    co_await linger_close(stream);
  };

  auto refuse = [this](tcp::socket socket) -> asio::awaitable<void> {
    beast::tcp_stream stream(std::move(socket));
    stream.expires_after(std::chrono::seconds(config_.write_timeout_seconds));
    Response busy = error_response(503, "The server has too many connections.");
    const std::string wire = to_wire(std::move(busy), 11, false);
    co_await asio::async_write(stream, asio::buffer(wire), kTuple);
    co_await linger_close(stream);
  };

  auto accept_loop = [this, session, refuse](Loop& loop) -> asio::awaitable<void> {
    for (;;) {
      auto [ec, socket] = co_await loop.acceptor.async_accept(kTuple);
      if (ec == asio::error::operation_aborted) co_return;
      if (ec) {
        log_failure("accept_failed", {{"error", ec.message()}});
        continue;
      }
      socket.set_option(tcp::no_delay(true), ec);
      if (connections_.fetch_add(1, std::memory_order_relaxed) >= config_.max_connections) {
        connections_.fetch_sub(1, std::memory_order_relaxed);
        log_failure("connection_refused", {{"reason", "too many connections"}});
        asio::co_spawn(loop.io, refuse(std::move(socket)), asio::detached);
        continue;
      }
      metrics_.connection_opened();
      asio::co_spawn(loop.io, session(std::move(socket)), asio::detached);
    }
  };

  asio::signal_set signals(loops_.front()->io, SIGINT, SIGTERM);
  signals.async_wait([this](const boost::system::error_code& ec, int) {
    if (!ec) stop();
  });
  for (auto& loop : loops_) asio::co_spawn(loop->io, accept_loop(*loop), asio::detached);
  for (std::size_t i = 1; i < loops_.size(); ++i) loops_[i]->thread = std::thread([&io = loops_[i]->io] { io.run(); });
  loops_.front()->io.run();
  for (auto& loop : loops_)
    if (loop->thread.joinable()) loop->thread.join();
}

void HttpServer::stop() {
  for (auto& loop : loops_) loop->io.stop();
}

}  // namespace vorkan::server
