#pragma once
#include <boost/asio/ip/address.hpp>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vorkan::server {

// Counts the open connections of the whole server and of each client
// address, so that one address cannot take every slot: an address may hold
// at most its share. IPv6 clients are counted per /64 network, the block one
// subscriber usually gets. Safe from every I/O thread; touched only when a
// connection opens or closes.
class ConnectionLimits {
 public:
  enum class Verdict { Admitted, AddressFull, ServerFull };

  ConnectionLimits(std::size_t total, std::size_t per_address);

  // Counts a new connection from address when both limits allow it.
  Verdict admit(const boost::asio::ip::address& address);
  // Counts a new connection beyond the total (another connection has been
  // shed to make room and is closing); the address's share still applies.
  bool admit_over_total(const boost::asio::ip::address& address);
  // Forgets a connection counted by admit or admit_over_total.
  void release(const boost::asio::ip::address& address);

  std::size_t open() const;
  std::size_t open_from(const boost::asio::ip::address& address) const;

 private:
  static std::string key_of(const boost::asio::ip::address& address);
  std::size_t total_;
  std::size_t per_address_;
  mutable std::mutex mutex_;
  std::size_t open_ = 0;
  std::unordered_map<std::string, std::size_t> by_address_;
};

}  // namespace vorkan::server
