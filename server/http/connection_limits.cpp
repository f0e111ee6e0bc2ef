/*
 * Keeps a total and a per-client count under one mutex, so that both limits are judged and both
 * counts changed in a single step. Each successful admit or admit_over_total needs exactly one
 * release with the same address; a refusal needs none.
 */
#include "server/http/connection_limits.h"

#include <algorithm>

namespace vorkan::server {

// A share of 0 means the default: a quarter of the total, at least one.
ConnectionLimits::ConnectionLimits(std::size_t total, std::size_t per_address)
    : total_(total), per_address_(per_address != 0 ? per_address : std::max<std::size_t>(1, total / 4)) {}

std::string ConnectionLimits::key_of(const boost::asio::ip::address& address) {
  if (address.is_v4()) {
    auto bytes = address.to_v4().to_bytes();
    return std::string(bytes.begin(), bytes.end());
  }
  auto v6 = address.to_v6();
  // An IPv4 client seen through an IPv6 socket counts as its IPv4 self. Otherwise all such clients
  // would share one key, as their first 8 bytes are equal.
  if (v6.is_v4_mapped()) return key_of(boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, v6));
  auto bytes = v6.to_bytes();
  return std::string(bytes.begin(), bytes.begin() + 8);
}

ConnectionLimits::Verdict ConnectionLimits::admit(const boost::asio::ip::address& address) {
  std::string key = key_of(address);
  std::lock_guard lock(mutex_);
  auto it = by_address_.find(key);
  std::size_t from_address = it == by_address_.end() ? 0 : it->second;
  // Tested before the total, because HttpServer answers ServerFull by shedding a waiting
  // connection, which an address already at its share must not cause.
  if (from_address >= per_address_) return Verdict::AddressFull;
  if (open_ >= total_) return Verdict::ServerFull;
  ++open_;
  ++by_address_[key];
  return Verdict::Admitted;
}

bool ConnectionLimits::admit_over_total(const boost::asio::ip::address& address) {
  std::string key = key_of(address);
  std::lock_guard lock(mutex_);
  // This may create an entry at 0, but the share is at least 1, so such an entry passes and is
  // counted.
  auto& from_address = by_address_[key];
  if (from_address >= per_address_) return false;
  ++open_;
  ++from_address;
  return true;
}

void ConnectionLimits::release(const boost::asio::ip::address& address) {
  std::string key = key_of(address);
  std::lock_guard lock(mutex_);
  --open_;
  auto it = by_address_.find(key);
  // Entries are dropped at zero, so the map holds only clients with open connections.
  if (it != by_address_.end() && --it->second == 0) by_address_.erase(it);
}

std::size_t ConnectionLimits::open() const {
  std::lock_guard lock(mutex_);
  return open_;
}

std::size_t ConnectionLimits::open_from(const boost::asio::ip::address& address) const {
  std::string key = key_of(address);
  std::lock_guard lock(mutex_);
  auto it = by_address_.find(key);
  return it == by_address_.end() ? 0 : it->second;
}

}  // namespace vorkan::server
