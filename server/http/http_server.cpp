#include "server/http/http_server.h"

#include <utility>  // before Asio's awaitable header (GCC 12, C++20)

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/status.hpp>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <list>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>

#include "server/http/request_parser.h"
#include "server/log/log.h"
#include "server/metrics/metrics.h"

namespace vorkan::server {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

using Clock = std::chrono::steady_clock;
using Socket = asio::basic_stream_socket<tcp, Executor>;
using Acceptor = asio::basic_socket_acceptor<tcp, Executor>;
using Timer = asio::basic_waitable_timer<Clock, asio::wait_traits<Clock>, Executor>;

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable_t<Executor>{});
constexpr std::uint32_t kHeaderLimit = 16 * 1024;
constexpr std::size_t kReadChunk = 16 * 1024;
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr auto kDrainCheck = std::chrono::milliseconds(20);

// Writes the reply as it goes on the wire into out: status line, the
// headers we send and the body in one buffer (a single buffer is markedly
// cheaper to send than a serializer's buffer sequence). out keeps its
// capacity from one reply to the next.
void to_wire(Response&& r, unsigned version, bool keep_alive, std::string& out) {
  std::string_view reason = http::obsolete_reason(static_cast<http::status>(r.status));
  out.clear();
  out.reserve(r.body.size() + r.content_type.size() + reason.size() + r.etag.size() + 104);
  out += version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
  out += std::to_string(r.status);
  out += ' ';
  out += reason;
  out += "\r\nContent-Type: ";
  out += r.content_type;
  out += "\r\nContent-Length: ";
  out += std::to_string(r.body.size());
  if (!r.etag.empty()) {
    out += "\r\nETag: ";
    out += r.etag;
  }
  if (version == 10 && keep_alive) out += "\r\nConnection: keep-alive";
  if (version != 10 && !keep_alive) out += "\r\nConnection: close";
  out += "\r\n\r\n";
  out += r.body;
}

// What a connection is doing: for its deadline, and for choosing the
// connections a full server sheds and a stopping server closes at once.
enum class Phase { Waiting, ReadingHead, ReadingBody, Answering, Writing, Closing };

// The open connections of one thread, each with the time by which its
// current read or write must end. One timer per thread walks them a few
// times per timeout and cancels the operations that are late: far cheaper
// than arming and cancelling a timer around every read and write.
class LoopConnections {
  struct Entry {
    Socket* socket;
    Clock::time_point deadline = Clock::time_point::max();
    bool expired = false;
    Phase phase = Phase::Waiting;
    // Waiting: since the last reply (or the connection's start); reading a
    // head: since its first byte.
    Clock::time_point since = Clock::now();
  };

 public:
  // A connection's entry for as long as it lives.
  class Watch {
   public:
    Watch(LoopConnections& connections, Socket& socket)
        : connections_(connections),
          entry_(connections.entries_.insert(connections.entries_.end(), Entry{&socket})) {}
    ~Watch() { connections_.entries_.erase(entry_); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // Waits for the first byte of the next request, which must come within limit.
    void wait_for_request(Clock::duration limit) {
      set(Phase::Waiting, Clock::now() + limit);
      entry_->since = Clock::now();
    }
    // Reads a request head, which must be complete within limit and no later
    // than the deadline already set.
    void read_head(Clock::duration limit) {
      if (entry_->phase != Phase::ReadingHead) entry_->since = Clock::now();
      set(Phase::ReadingHead, std::min(entry_->deadline, Clock::now() + limit));
    }
    void read_body(Clock::duration limit) { set(Phase::ReadingBody, Clock::now() + limit); }
    // A handler works on the request: no deadline.
    void answer() { set(Phase::Answering, Clock::time_point::max()); }
    void write(Clock::duration limit) { set(Phase::Writing, Clock::now() + limit); }
    void close(Clock::duration limit) { set(Phase::Closing, Clock::now() + limit); }
    Phase phase() const { return entry_->phase; }

   private:
    void set(Phase phase, Clock::time_point deadline) {
      entry_->phase = phase;
      entry_->deadline = deadline;
      entry_->expired = false;
    }
    LoopConnections& connections_;
    std::list<Entry>::iterator entry_;
  };

  // Cancels the operations whose deadline has passed.
  void expire_late(Clock::time_point now) {
    for (auto& e : entries_)
      if (!e.expired && e.deadline <= now) cancel(e);
  }

  // Ends a connection to make room for a new one: the one that has waited
  // longest for its next request, else the one whose request head has been
  // coming in for longest (many clients each sending half a head within
  // their address's share could otherwise hold every slot until the head
  // time). A connection that has sent a whole head is never cut off; false
  // when every one has.
  bool shed_for_newcomer() {
    Entry* idle = nullptr;
    Entry* unfinished = nullptr;
    for (auto& e : entries_) {
      if (e.expired || (e.phase != Phase::Waiting && e.phase != Phase::ReadingHead)) continue;
      Entry*& oldest = is_idle(e) ? idle : unfinished;
      if (!oldest || e.since < oldest->since) oldest = &e;
    }
    Entry* chosen = idle ? idle : unfinished;
    if (!chosen) return false;
    cancel(*chosen);
    return true;
  }

  // Ends every connection that waits for a request (the server is stopping).
  void end_waiting() {
    for (auto& e : entries_)
      if (is_idle(e)) cancel(e);
  }

  bool empty() const { return entries_.empty(); }

 private:
  // Waiting for a request, none of which has arrived: bytes in the socket
  // that the loop has not read yet are a request on its way.
  static bool is_idle(Entry& e) {
    if (e.phase != Phase::Waiting || e.expired) return false;
    boost::system::error_code ec;
    return e.socket->available(ec) == 0 && !ec;
  }
  static void cancel(Entry& e) {
    e.expired = true;
    boost::system::error_code ignored;
    e.socket->cancel(ignored);
  }
  std::list<Entry> entries_;
};

using Watch = LoopConnections::Watch;

// Holds a connection's place in the limits and the open-connection gauge
// however its session ends.
class Admission {
 public:
  Admission(ConnectionLimits& limits, Metrics& metrics, asio::ip::address address)
      : limits_(limits), metrics_(metrics), address_(std::move(address)) {
    metrics_.connection_opened();
  }
  ~Admission() {
    limits_.release(address_);
    metrics_.connection_closed();
  }
  Admission(const Admission&) = delete;
  Admission& operator=(const Admission&) = delete;

 private:
  ConnectionLimits& limits_;
  Metrics& metrics_;
  asio::ip::address address_;
};

// How often the deadlines are checked: a quarter of the shortest limit, so a
// late operation ends at most a quarter late.
Clock::duration sweep_period(const ServerConfig& config) {
  auto shortest = std::min<Clock::duration>({std::chrono::seconds(config.read_timeout_seconds),
                                             std::chrono::seconds(config.write_timeout_seconds),
                                             std::chrono::seconds(config.head_timeout_seconds), kLingerTime});
  return std::clamp<Clock::duration>(shortest / 4, std::chrono::milliseconds(50), std::chrono::seconds(1));
}

// Ends a connection so that the peer reads the last reply: closing with
// unread request bytes in the socket would send a reset that can overtake
// the reply (an oversized body answered before it was read). Sends FIN, then
// reads and drops what the peer still sends, bounded in bytes and time.
Task<void> linger_close(Socket& socket, Watch& watch) {
  constexpr std::size_t kMaxDrainBytes = 8 * 1024 * 1024;
  boost::system::error_code ignored;
  socket.shutdown(tcp::socket::shutdown_send, ignored);
  watch.close(kLingerTime);
  std::array<char, 16 * 1024> sink;
  std::size_t drained = 0;
  while (drained < kMaxDrainBytes) {
    auto [ec, n] = co_await socket.async_read_some(asio::buffer(sink), kTuple);
    if (ec) break;
    drained += n;
  }
  socket.close(ignored);
}

// The end of a connection between requests, timed out or shed: no reply.
bool is_quiet_end(const boost::system::error_code& ec) {
  return ec == http::error::end_of_stream || ec == asio::error::connection_reset || ec == asio::error::eof ||
         ec == asio::error::operation_aborted;
}

// The reply to a request that could not be read whole.
Response refusal_for(const boost::system::error_code& read_error) {
  if (read_error == http::error::body_limit) return error_response(413, "The request body is too large.");
  if (read_error == http::error::header_limit) return error_response(431, "The request headers are too large.");
  return error_response(400, "The request is malformed.");
}

// A port no other socket listens on (for port 0, a free one). The acceptors
// share it through SO_REUSEPORT, which would just as well let another
// process of the same user listen on it and take part of the traffic: a
// socket bound without SO_REUSEPORT fails while any other socket listens there.
std::uint16_t claim_port(const asio::ip::address& address, std::uint16_t port) {
  asio::io_context io;
  tcp::acceptor probe(io);
  tcp::endpoint endpoint{address, port};
  probe.open(endpoint.protocol());
  probe.set_option(asio::socket_base::reuse_address(true));  // a previous run's TIME_WAIT does not count
  boost::system::error_code ec;
  probe.bind(endpoint, ec);
  if (ec == asio::error::address_in_use)
    throw std::runtime_error("port " + std::to_string(port) + " is already in use by another process");
  if (ec) throw boost::system::system_error(ec, "cannot bind " + address.to_string() + ":" + std::to_string(port));
  return probe.local_endpoint().port();
}

}  // namespace

struct HttpServer::Loop {
  LoopConnections connections;  // outlives the io_context, whose end destroys the sessions
  asio::io_context io{1};
  Acceptor acceptor{io.get_executor()};
  std::thread thread;
  bool draining = false;  // touched on the loop's own thread only
};

// The coroutines of the front, each one job: accepting, serving a
// connection, refusing one, sweeping deadlines, draining at the stop.
class HttpServer::Sessions {
 public:
  Sessions(const ServerConfig& config, const Router& router, Metrics& metrics, ConnectionLimits& limits)
      : config_(config), router_(router), metrics_(metrics), limits_(limits) {}

  Task<void> accept_connections(Loop& loop) {
    for (;;) {
      auto [ec, socket] = co_await loop.acceptor.async_accept(kTuple);
      if (ec == asio::error::operation_aborted || loop.draining) co_return;
      if (ec) {
        log_failure("accept_failed", {{"error", ec.message()}});
        continue;
      }
      socket.set_option(tcp::no_delay(true), ec);
      auto remote = socket.remote_endpoint(ec);
      if (ec) continue;  // already gone
      if (std::string_view refused = admit(remote.address(), loop); !refused.empty()) {
        log_failure("connection_refused", {{"reason", refused}, {"client", remote.address().to_string()}});
        asio::co_spawn(loop.io, refuse(std::move(socket), loop), asio::detached);
        continue;
      }
      asio::co_spawn(loop.io, serve(std::move(socket), remote.address(), loop), asio::detached);
    }
  }

  Task<void> sweep_deadlines(Loop& loop) {
    Timer timer(loop.io.get_executor());
    const auto period = sweep_period(config_);
    for (;;) {
      timer.expires_after(period);
      auto [ec] = co_await timer.async_wait(kTuple);
      if (ec) co_return;
      loop.connections.expire_late(Clock::now());
    }
  }

  // Stops accepting, ends the connections that wait for a request, and
  // stops the loop once the rest have answered and closed, or at the
  // deadline. The first loop, which also hears the signals, runs until every
  // loop is done.
  Task<void> drain(Loop& loop, Loop& first, std::atomic<std::size_t>& draining, Clock::time_point deadline) {
    boost::system::error_code ignored;
    loop.acceptor.close(ignored);
    loop.connections.end_waiting();
    Timer timer(loop.io.get_executor());
    while (!loop.connections.empty() && Clock::now() < deadline) {
      timer.expires_after(kDrainCheck);
      co_await timer.async_wait(kTuple);
    }
    if (&loop != &first) loop.io.stop();
    if (draining.fetch_sub(1) == 1) first.io.stop();
  }

 private:
  // "" when the connection may open (counted in the limits), else why not.
  std::string_view admit(const asio::ip::address& address, Loop& loop) {
    switch (limits_.admit(address)) {
      case ConnectionLimits::Verdict::Admitted: return {};
      case ConnectionLimits::Verdict::AddressFull: return "too many connections from this address";
      case ConnectionLimits::Verdict::ServerFull: break;
    }
    // Full: an idle connection, or one still sending its head, makes room.
    if (loop.connections.shed_for_newcomer() && limits_.admit_over_total(address)) return {};
    return "too many connections";
  }

  Task<void> serve(Socket socket, asio::ip::address address, Loop& loop) {
    Admission admission(limits_, metrics_, address);
    Watch watch(loop.connections, socket);
    Request request;  // reused by every request of the connection
    request.client_address = address.to_string();
    beast::flat_buffer buffer;
    std::string wire;
    const auto read_timeout = std::chrono::seconds(config_.read_timeout_seconds);
    // A new connection's first request head must come within the head time.
    auto first_wait = std::min<Clock::duration>(std::chrono::seconds(config_.head_timeout_seconds), read_timeout);
    // A stopping server still answers a request that has already arrived,
    // even one sent while the last reply was being written.
    bool cut_off = false;  // cut off before a whole request head came: nothing to answer
    while (!loop.draining || request_arrived(socket, buffer)) {
      RequestParser parser(request, config_.max_body_bytes, kHeaderLimit);
      auto read_error = co_await read_request(socket, buffer, parser, watch, first_wait);
      first_wait = read_timeout;
      if (read_error && is_quiet_end(read_error)) {
        cut_off = read_error == asio::error::operation_aborted;
        break;
      }
      watch.answer();
      const auto started = Clock::now();
      Response response;
      std::size_t endpoint = router_.unrouted();
      bool keep_alive = false;
      if (read_error) {
        // The request line may be read already (a body too large is refused by its length).
        if (!request.path.empty()) endpoint = router_.find(request).endpoint;
        response = refusal_for(read_error);
      } else {
        keep_alive = parser.keep_alive();
        const Router::Match match = router_.find(request);
        endpoint = match.endpoint;
        if (!match.handler) {
          response = Router::refusal_response(match.refusal);
        } else if (auto* at_once = std::get_if<Router::Immediate>(match.handler)) {
          response = (*at_once)(request);
        } else {
          const auto& coroutine = std::get<Router::Coroutine>(*match.handler);
          response = co_await coroutine(request);
        }
      }
      keep_alive = keep_alive && !loop.draining;
      if (response.status >= 400) log_failed_request(request, endpoint, response);
      const unsigned status = response.status;
      to_wire(std::move(response), parser.version(), keep_alive, wire);
      watch.write(std::chrono::seconds(config_.write_timeout_seconds));
      auto [write_error, written] = co_await asio::async_write(socket, asio::buffer(wire), kTuple);
      (void)written;
      metrics_.record_request(endpoint, status, std::chrono::duration<double>(Clock::now() - started).count());
      if (write_error || !keep_alive) break;
    }
    // A connection cut off before its request head was whole has no reply
    // that a reset could overtake, so it ends at once instead of lingering
    // for the peer's close.
    if (cut_off) {
      boost::system::error_code ignored;
      socket.close(ignored);
    } else {
      co_await linger_close(socket, watch);
    }
  }

  // Bytes of a next request are in the socket or already in the buffer.
  static bool request_arrived(Socket& socket, const beast::flat_buffer& buffer) {
    boost::system::error_code ec;
    return buffer.size() > 0 || (socket.available(ec) > 0 && !ec);
  }

  Task<void> refuse(Socket socket, Loop& loop) {
    Watch watch(loop.connections, socket);
    std::string wire;
    to_wire(error_response(503, "The server has too many connections."), 11, false, wire);
    watch.write(std::chrono::seconds(config_.write_timeout_seconds));
    co_await asio::async_write(socket, asio::buffer(wire), kTuple);
    co_await linger_close(socket, watch);
  }

  // Reads one request into the parser: what the buffer already holds first,
  // then from the socket. The connection may wait first_wait for the
  // request's first byte, then the head time for the rest of its head, then
  // the read time for its body. Errors as Beast's own read gives them
  // (end_of_stream when the peer closed between requests).
  Task<boost::system::error_code> read_request(Socket& socket, beast::flat_buffer& buffer, RequestParser& parser,
                                               Watch& watch, Clock::duration first_wait) {
    const auto head_time = std::chrono::seconds(config_.head_timeout_seconds);
    if (buffer.size() == 0) {
      watch.wait_for_request(first_wait);
    } else {
      watch.read_head(head_time);
    }
    bool in_body = false;
    while (!parser.is_done()) {
      if (buffer.size() > 0) {
        boost::system::error_code ec;
        std::size_t used = parser.put(buffer.data(), ec);
        buffer.consume(used);
        if (!in_body && parser.is_header_done()) {
          in_body = true;
          watch.read_body(std::chrono::seconds(config_.read_timeout_seconds));
        }
        if (ec && ec != http::error::need_more) co_return ec;
        if (!ec && used > 0) continue;
      }
      auto [ec, n] = co_await socket.async_read_some(buffer.prepare(kReadChunk), kTuple);
      buffer.commit(n);
      if (n > 0 && watch.phase() == Phase::Waiting) watch.read_head(head_time);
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

  void log_failed_request(const Request& request, std::size_t endpoint, const Response& response) const {
    log_failure("request_failed", {{"method", request.method},
                                   {"endpoint", router_.label(endpoint)},
                                   {"status", std::to_string(response.status)},
                                   {"reason", response.error_reason},
                                   {"client", request.client_address}});
  }

  const ServerConfig& config_;
  const Router& router_;
  Metrics& metrics_;
  ConnectionLimits& limits_;
};

HttpServer::HttpServer(const ServerConfig& config, const Router& router, Metrics& metrics)
    : config_(config),
      router_(router),
      metrics_(metrics),
      limits_(config.max_connections, config.max_connections_per_address),
      sessions_(std::make_unique<Sessions>(config, router, metrics, limits_)) {
  metrics_.set_endpoints(router_.endpoint_labels());
}

HttpServer::~HttpServer() {
  stop_now();
  for (auto& loop : loops_)
    if (loop->thread.joinable()) loop->thread.join();
}

std::uint16_t HttpServer::bind() {
  auto address = asio::ip::make_address(config_.listen.host);
  std::uint16_t port = claim_port(address, config_.listen.port);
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
    loops_.push_back(std::move(loop));
  }
  return port;
}

void HttpServer::run() {
  asio::signal_set signals(loops_.front()->io, SIGINT, SIGTERM);
  // The first signal stops gracefully, a second one at once.
  signals.async_wait([&](const boost::system::error_code& ec, int) {
    if (ec) return;
    stop();
    signals.async_wait([this](const boost::system::error_code& again, int) {
      if (!again) stop_now();
    });
  });
  for (auto& loop : loops_) {
    asio::co_spawn(loop->io, sessions_->accept_connections(*loop), asio::detached);
    asio::co_spawn(loop->io, sessions_->sweep_deadlines(*loop), asio::detached);
  }
  for (std::size_t i = 1; i < loops_.size(); ++i) loops_[i]->thread = std::thread([&io = loops_[i]->io] { io.run(); });
  loops_.front()->io.run();
  for (auto& loop : loops_)
    if (loop->thread.joinable()) loop->thread.join();
}

void HttpServer::stop() {
  if (loops_.empty() || stopping_.exchange(true)) return;
  const auto deadline = Clock::now() + std::chrono::seconds(config_.shutdown_grace_seconds);
  draining_loops_ = loops_.size();
  for (auto& loop : loops_) {
    asio::post(loop->io, [this, &loop = *loop, deadline] {
      loop.draining = true;
      asio::co_spawn(loop.io, sessions_->drain(loop, *loops_.front(), draining_loops_, deadline), asio::detached);
    });
  }
}

void HttpServer::stop_now() {
  for (auto& loop : loops_) loop->io.stop();
}

}  // namespace vorkan::server
