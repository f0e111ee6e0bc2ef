#include "apps/vorkan-server/taken_port.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorkan::server {
namespace {

// Why a socket of `type` cannot be bound to `address`; nothing when it can.
// SO_REUSEADDR as the server sets it (a former run's TIME_WAIT does not
// count); no SO_REUSEPORT, so any socket that listens there makes it fail.
std::optional<std::string> bind_problem(const ListenAddress& address, int type) {
  addrinfo hints{};
  hints.ai_socktype = type;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(address.port);
  if (int e = ::getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found); e != 0)
    return std::string("no address ") + address.host + ": " + ::gai_strerror(e);
  std::optional<std::string> problem;
  const int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
  const int on = 1;
  if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      ::bind(fd, found->ai_addr, found->ai_addrlen) != 0)
    problem = errno == EADDRINUSE ? std::string("the port is already in use by another process") : std::strerror(errno);
  if (fd >= 0) ::close(fd);
  ::freeaddrinfo(found);
  return problem;
}

}  // namespace

std::optional<std::string> taken_port(const ServerConfig& config) {
  if (config.listen.port != 0)
    if (auto problem = bind_problem(config.listen, SOCK_STREAM))
      return "cannot listen on " + format_listen_address(config.listen.host, config.listen.port) + " (" + *problem +
             "): choose another with --listen HOST:PORT (port 0 picks a free one)";
  if (config.relay && config.relay->port != 0)
    if (auto problem = bind_problem(*config.relay, SOCK_DGRAM))
      return "cannot take the relay's UDP port " + format_listen_address(config.relay->host, config.relay->port) +
             " (" + *problem + "): choose another with --relay HOST:PORT (port 0 picks a free one)";
  return std::nullopt;
}

}  // namespace vorkan::server
