/*
 * Checks how connections are admitted under a total for the server and a share per client address.
 * Refused attempts must not be counted, and release gives a place back.
 */
#include "server/http/connection_limits.h"

#include <gtest/gtest.h>

namespace vorkan::server {
namespace {

using boost::asio::ip::make_address;
using Verdict = ConnectionLimits::Verdict;

TEST(ConnectionLimits, EachAddressGetsItsShareOfTheTotal) {
  ConnectionLimits limits(5, 2);
  const auto a = make_address("10.0.0.1"), b = make_address("10.0.0.2"), c = make_address("10.0.0.3");
  EXPECT_EQ(limits.admit(a), Verdict::Admitted);
  EXPECT_EQ(limits.admit(a), Verdict::Admitted);
  EXPECT_EQ(limits.admit(a), Verdict::AddressFull);
  EXPECT_EQ(limits.admit(b), Verdict::Admitted);
  EXPECT_EQ(limits.admit(b), Verdict::Admitted);
  // This fills the total: 2 + 2 + 1 = 5. The next attempt from c fails on the total although c
  // holds one of its two places.
  EXPECT_EQ(limits.admit(c), Verdict::Admitted);
  EXPECT_EQ(limits.admit(c), Verdict::ServerFull);
  EXPECT_EQ(limits.open(), 5u);
  // Room made elsewhere lets the new one in over the total, never over its address's share.
  EXPECT_TRUE(limits.admit_over_total(c));
  EXPECT_FALSE(limits.admit_over_total(a));
  limits.release(a);
  EXPECT_EQ(limits.open_from(a), 1u);
  EXPECT_EQ(limits.open(), 5u);
}

TEST(ConnectionLimits, AShareLeftUnsetIsAQuarterOfTheTotalAndNeverNone) {
  struct Case {
    std::size_t total, admitted;
  };
  // 8 / 4 = 2 and 100 / 4 = 25, but 3 / 4 rounds down to 0 and is raised to 1.
  for (const Case c : {Case{8, 2}, Case{100, 25}, Case{3, 1}}) {
    ConnectionLimits limits(c.total, 0);
    const auto a = make_address("10.0.0.1");
    for (std::size_t i = 0; i < c.admitted; ++i) EXPECT_EQ(limits.admit(a), Verdict::Admitted) << c.total;
    EXPECT_EQ(limits.admit(a), Verdict::AddressFull) << c.total;
  }
}

TEST(ConnectionLimits, AnIPv6ClientIsCountedByItsSlash64AndMappedIPv4AsItself) {
  ConnectionLimits limits(100, 2);
  // The first four groups identify the client, so the addresses ending in ::1, ::9 and ::5 share
  // one count.
  EXPECT_EQ(limits.admit(make_address("2001:db8:1:2::1")), Verdict::Admitted);
  EXPECT_EQ(limits.admit(make_address("2001:db8:1:2:ffff::9")), Verdict::Admitted);
  EXPECT_EQ(limits.admit(make_address("2001:db8:1:2:1234::5")), Verdict::AddressFull);
  EXPECT_EQ(limits.admit(make_address("2001:db8:1:3::1")), Verdict::Admitted);  // the next /64
  EXPECT_EQ(limits.admit(make_address("192.0.2.7")), Verdict::Admitted);
  EXPECT_EQ(limits.admit(make_address("::ffff:192.0.2.7")), Verdict::Admitted);
  EXPECT_EQ(limits.admit(make_address("192.0.2.7")), Verdict::AddressFull);
  EXPECT_EQ(limits.open_from(make_address("::ffff:192.0.2.7")), 2u);
}

}  // namespace
}  // namespace vorkan::server
