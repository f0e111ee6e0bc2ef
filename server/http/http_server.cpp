#include "server/http/http_server.h"

#include <utility>  // before Asio's awaitable header (GCC 12, C++20)

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/status.hpp>
#include <algorithm>
#include <array>
#include <chrono>
#include <list>
#include <sys/socket.h>

#include "server/log/log.h"
#include "server/http/request_parser.h"
#include "server/metrics/metrics.h"

namespace vorkan::server {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

using Clock = std::chrono::steady_clock;
using Executor = asio::io_context::executor_type;
using Socket = asio::basic_stream_socket<tcp, Executor>;
using Acceptor = asio::basic_socket_acceptor<tcp, Executor>;
using Timer = asio::basic_waitable_timer<Clock, asio::wait_traits<Clock>, Executor>;
template <class T>
using Task = asio::awaitable<T, Executor>;

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable_t<Executor>{});
constexpr std::uint32_t kHeaderLimit = 16 * 1024;
constexpr std::size_t kReadChunk = 16 * 1024;
constexpr auto kLingerTime = std::chrono::seconds(2);

// Suspends the coroutine until the deferred work calls its reply, then resumes
// it on its own executor.
// Not itself a coroutine: GCC 12 mishandles coroutine parameters of this kind.
Task<Response> await_deferred(Deferred work) {
  return asio::async_initiate<const asio::use_awaitable_t<Executor>, void(Response)>(
      [work = std::move(work)](auto handler) mutable {
        auto executor = asio::get_associated_executor(handler);
        auto shared = std::make_shared<decltype(handler)>(std::move(handler));
        work([shared, executor](Response response) mutable {
          asio::post(executor, [shared, response = std::move(response)]() mutable { (*shared)(std::move(response)); });
        });
      },
      asio::use_awaitable_t<Executor>{});
}

// Writes the reply as it goes on the wire into out: status line, the three
// headers we send and the body in one buffer (a single buffer is markedly
// cheaper to send than a serializer's buffer sequence). out keeps its
// capacity from one reply to the next.
void to_wire(Response&& r, unsigned version, bool keep_alive, std::string& out) {
  std::string_view reason = http::obsolete_reason(static_cast<http::status>(r.status));
  out.clear();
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

// The open connections of one thread, each with the time by which its
// current read or write must end. One timer per thread walks them a few times
// per timeout and cancels the operations that are late: far cheaper than
// arming and cancelling a timer around every read and write.
class Deadlines {
  struct Entry {
    Socket* socket;
    Clock::time_point deadline = Clock::time_point::max();
    bool expired = false;
  };

 public:
  // A connection's entry for as long as it lives.
  class Watch {
   public:
    Watch(Deadlines& deadlines, Socket& socket)
        : deadlines_(deadlines), entry_(deadlines.entries_.insert(deadlines.entries_.end(), Entry{&socket})) {}
    ~Watch() { deadlines_.entries_.erase(entry_); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    // The next operation must end within limit.
    void start(Clock::duration limit) {
      entry_->deadline = Clock::now() + limit;
      entry_->expired = false;
    }
    // No operation is under way.
    void stop() { entry_->deadline = Clock::time_point::max(); }

   private:
    Deadlines& deadlines_;
    std::list<Entry>::iterator entry_;
  };

  // Cancels the operations whose deadline has passed.
  void expire_late(Clock::time_point now) {
    for (auto& e : entries_) {
      if (e.expired || e.deadline > now) continue;
      e.expired = true;
      boost::system::error_code ignored;
      e.socket->cancel(ignored);
    }
  }

 private:
  std::list<Entry> entries_;
};

// How often the deadlines are checked: a quarter of the shortest limit, so a
// late operation ends at most a quarter late.
Clock::duration sweep_period(const ServerConfig& config) {
  auto shortest = std::min<Clock::duration>({std::chrono::seconds(config.read_timeout_seconds),
                                             std::chrono::seconds(config.write_timeout_seconds), kLingerTime});
  return std::clamp<Clock::duration>(shortest / 4, std::chrono::milliseconds(50), std::chrono::seconds(1));
}

// Reads one request into the parser: what the buffer already holds first,
// then from the socket. Errors as Beast's own read gives them
// (end_of_stream when the peer closed between requests).
Task<boost::system::error_code> read_request(Socket& socket, beast::flat_buffer& buffer, RequestParser& parser) {
  while (!parser.is_done()) {
    if (buffer.size() > 0) {
      boost::system::error_code ec;
      std::size_t used = parser.put(buffer.data(), ec);
      buffer.consume(used);
      if (ec && ec != http::error::need_more) co_return ec;
      if (!ec && used > 0) continue;
    }
    auto [ec, n] = co_await socket.async_read_some(buffer.prepare(kReadChunk), kTuple);
    buffer.commit(n);
    if (ec == asio::error::eof) {
      if (!parser.got_some()) co_return http::error::end_of_stream;
      boost::system::error_code end;
      parser.put_eof(end);
      co_return end;
    }
    if (ec) co_return ec;
  }
  co_return boost::system::error_code{};
}

// Ends a connection so that the peer reads the last reply: closing with
// unread request bytes in the socket would send a reset that can overtake
// the reply (an oversized body answered before it was read). Sends FIN, then
// reads and drops what the peer still sends, bounded in bytes and time.
Task<void> linger_close(Socket& socket, Deadlines::Watch& watch) {
  constexpr std::size_t kMaxDrainBytes = 8 * 1024 * 1024;
  boost::system::error_code ignored;
  socket.shutdown(tcp::socket::shutdown_send, ignored);
  watch.start(kLingerTime);
  std::array<char, 16 * 1024> sink;
  std::size_t drained = 0;
  while (drained < kMaxDrainBytes) {
    auto [ec, n] = co_await socket.async_read_some(asio::buffer(sink), kTuple);
    if (ec) break;
    drained += n;
  }
  socket.close(ignored);
}

bool is_quiet_end(const boost::system::error_code& ec) {
  return ec == http::error::end_of_stream || ec == asio::error::connection_reset || ec == asio::error::eof ||
         ec == asio::error::operation_aborted;
}

}  // namespace

struct HttpServer::Loop {
  Deadlines deadlines;  // outlives the io_context, whose end destroys the sessions
  asio::io_context io{1};
  Acceptor acceptor{io.get_executor()};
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

void HttpServer::run() {
  auto session = [this](Socket socket, Deadlines& deadlines) -> Task<void> {
    ConnectionSlot slot{connections_, metrics_};
    Deadlines::Watch watch(deadlines, socket);
    Request request;  // reused by every request of the connection
    {
      boost::system::error_code ec;
      auto remote = socket.remote_endpoint(ec);
      if (!ec) request.client_address = remote.address().to_string();
    }
    beast::flat_buffer buffer;
    std::string wire;
    const auto read_timeout = std::chrono::seconds(config_.read_timeout_seconds);
    const auto write_timeout = std::chrono::seconds(config_.write_timeout_seconds);
    for (;;) {
      RequestParser parser(request, config_.max_body_bytes, kHeaderLimit);
      watch.start(read_timeout);
      auto read_error = co_await read_request(socket, buffer, parser);
      watch.stop();
      auto started = Clock::now();
      Response response;
      std::string_view label = "other";
      bool keep_alive = false;
      unsigned version = 11;
      if (read_error == http::error::body_limit) {
        response = error_response(413, "The request body is too large.");
      } else if (read_error == http::error::header_limit) {
        response = error_response(431, "The request headers are too large.");
      } else if (read_error) {
        if (!is_quiet_end(read_error)) {
          to_wire(error_response(400, "The request is malformed."), 11, false, wire);
          watch.start(write_timeout);
          co_await asio::async_write(socket, asio::buffer(wire), kTuple);
        }
        break;
      } else {
        keep_alive = parser.keep_alive();
        version = parser.version();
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
                                         {"client", request.client_address}});
      }
      unsigned status = response.status;
      to_wire(std::move(response), version, keep_alive, wire);
      watch.start(write_timeout);
      auto [write_error, written] = co_await asio::async_write(socket, asio::buffer(wire), kTuple);
      watch.stop();
      (void)written;
      metrics_.record_request(request.method, label, status,
                              std::chrono::duration<double>(Clock::now() - started).count());
      if (write_error || !keep_alive) break;
    }
    co_await linger_close(socket, watch);
  };

  auto refuse = [this](Socket socket, Deadlines& deadlines) -> Task<void> {
    Deadlines::Watch watch(deadlines, socket);
    std::string wire;
    to_wire(error_response(503, "The server has too many connections."), 11, false, wire);
    watch.start(std::chrono::seconds(config_.write_timeout_seconds));
    co_await asio::async_write(socket, asio::buffer(wire), kTuple);
    co_await linger_close(socket, watch);
  };

  auto accept_loop = [this, session, refuse](Loop& loop) -> Task<void> {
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
        asio::co_spawn(loop.io, refuse(std::move(socket), loop.deadlines), asio::detached);
        continue;
      }
      metrics_.connection_opened();
      asio::co_spawn(loop.io, session(std::move(socket), loop.deadlines), asio::detached);
    }
  };

  auto sweep_loop = [period = sweep_period(config_)](Loop& loop) -> Task<void> {
    Timer timer(loop.io.get_executor());
    for (;;) {
      timer.expires_after(period);
      auto [ec] = co_await timer.async_wait(kTuple);
      if (ec) co_return;
      loop.deadlines.expire_late(Clock::now());
    }
  };

  asio::signal_set signals(loops_.front()->io, SIGINT, SIGTERM);
  signals.async_wait([this](const boost::system::error_code& ec, int) {
    if (!ec) stop();
  });
  for (auto& loop : loops_) {
    asio::co_spawn(loop->io, accept_loop(*loop), asio::detached);
    asio::co_spawn(loop->io, sweep_loop(*loop), asio::detached);
  }
  for (std::size_t i = 1; i < loops_.size(); ++i) loops_[i]->thread = std::thread([&io = loops_[i]->io] { io.run(); });
  loops_.front()->io.run();
  for (auto& loop : loops_)
    if (loop->thread.joinable()) loop->thread.join();
}

void HttpServer::stop() {
  for (auto& loop : loops_) loop->io.stop();
}

}  // namespace vorkan::server
