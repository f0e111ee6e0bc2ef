// The relay behind a proxy that loses 5 % of the datagrams, duplicates some
// and delays each by up to 50 ms (so that they overtake each other).
#include <gtest/gtest.h>

#include "tests/integration/support/udp_proxy.h"
#include "tests/server/relay/relay_fixture.h"

namespace vorkan::relay_test {
namespace {

class FaultTest : public RelayFixture {
 protected:
  // The relay must run before the proxy can be given its port. The group then gets the proxy's
  // port, not the relay's, so that all its peers' traffic passes through the faults.
  void SetUp() override {
    RelayFixture::SetUp();
    proxy_ = std::make_unique<integration_test::UdpProxy>(relay_->port(), integration_test::Faults{});
    group_ = std::make_unique<PeerGroup>(net::RelayAddress{"127.0.0.1", proxy_->Port()});
  }

  std::unique_ptr<integration_test::UdpProxy> proxy_;
};

TEST_F(FaultTest, ReliableRpcsArriveOnceAndInOrder) {
  auto [alice, bob] = RacingPair("lossy", 10s);
  auto* a = &alice;
  auto* b = &bob;
  constexpr int kCalls = 150;
  for (int i = 0; i < kCalls; ++i) {
    a->Send(wire::Rpc{1001, wire::Target::kOthers, "Harp", {std::int32_t{i}}});
    if (i % 10 == 9) group_->PumpAll(5);  // about 100 calls a second, within the relay's rate
  }
  // Awaiting the calls in sending order covers loss and order together: if call 7 came before call
  // 6, the argument at i = 6 would be 7.
  for (int i = 0; i < kCalls; ++i) {
    auto rpc = b->Await<wire::RpcEvent>(10s);
    ASSERT_TRUE(rpc) << "call " << i << " never arrived";
    ASSERT_EQ(rpc->rpc.args.at(0), wire::Arg(std::int32_t{i}));
  }
  // A late duplicate gets well over the proxy's 50 ms delay to show up.
  group_->Settle(300ms);
  EXPECT_FALSE(b->Await<wire::RpcEvent>(0ms)) << "a call arrived twice";
  EXPECT_GT(proxy_->Dropped(), 0u) << "the proxy dropped nothing: the test tested nothing";
}

TEST_F(FaultTest, TransformStatesNeverGoBackwards) {
  auto [alice, bob] = RacingPair("lossy", 10s);
  auto* a = &alice;
  auto* b = &bob;
  constexpr std::uint32_t kStates = 300;
  for (std::uint32_t s = 1; s <= kStates; ++s) {
    // Sequences start at 1 so that the first one exceeds the initial last of 0.
    a->Send(wire::Transform{1001, s, {0, 0, static_cast<float>(s)}, {}});
    if (s % 4 == 0) group_->PumpAll(5);  // about 100 states a second
  }
  group_->Settle(500ms);
  std::uint32_t last = 0, seen = 0;
  while (auto state = b->Await<wire::TransformEvent>(0ms)) {
    // Strictly greater also rejects a repeat: 5 then 7 passes, but a following 6 or second 7
    // fails.
    EXPECT_GT(state->state.sequence, last) << "state " << state->state.sequence << " after " << last;
    last = state->state.sequence;
    ++seen;
  }
  EXPECT_GT(seen, 0u);
  EXPECT_LT(seen, kStates) << "with loss and reordering some states must be skipped";
  // 300 * 9 / 10 is 270, so the last state seen must be at least 271.
  EXPECT_GT(last, kStates * 9 / 10) << "the newest states win";
}

}  // namespace
}  // namespace vorkan::relay_test
