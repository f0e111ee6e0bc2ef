#pragma once
// A relay of the build's own code on a loopback port, in the test process,
// with a fresh signing key for the players' ID tokens.

#include <gtest/gtest.h>
#include <sodium.h>

#include <chrono>
#include <memory>

#include "server/relay/relay.h"
#include "server/tokens/id_token.h"
#include "tests/server/relay/relay_peer.h"

namespace vorkan::relay_test {

class RelayFixture : public ::testing::Test {
 protected:
  void SetUp() override { Start(relay::RelayConfig{}); }

  void Start(relay::RelayConfig config) {
    ASSERT_GE(sodium_init(), 0);
    config.host = "127.0.0.1";
    config.port = 0;
    relay::TokenVerifier verifier(relay::TokenVerifier::decode_public_key(signer.public_key_base64url()), "vorkan",
                                  config.app_ids);
    relay_ = std::make_unique<relay::Relay>(config, std::move(verifier));
    relay_->bind();
    relay_->start();
    group_ = std::make_unique<PeerGroup>(net::RelayAddress{"127.0.0.1", relay_->port()});
  }

  static std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  }

  std::string Token(const std::string& uid, std::int64_t lifetime = 3600) const {
    return signer.sign({uid, uid + "@example.com", "Vorkan", Now(), Now() + lifetime});
  }

  wire::Hello HelloOf(const std::string& uid, const std::string& version = "1.0") const {
    return wire::Hello{Token(uid), "vorkan", version};
  }

  // A peer that said hello as `uid` and was welcomed.
  RelayPeer& Player(const std::string& uid, const std::string& version = "1.0") {
    auto& peer = group_->Add();
    EXPECT_TRUE(peer.Connect(HelloOf(uid, version)));
    auto welcome = peer.Await<wire::Welcome>();
    EXPECT_TRUE(welcome.has_value()) << uid << " was not welcomed";
    if (welcome) {
      EXPECT_EQ(welcome->uid, uid);
    }
    return peer;
  }

  // A player in a room named `name` (created when missing).
  RelayPeer& PlayerInRoom(const std::string& uid, const std::string& name) {
    auto& peer = Player(uid);
    peer.Send(wire::JoinOrCreate{name, {2, true, false, true}});
    EXPECT_TRUE(peer.Await<wire::Joined>().has_value()) << uid << " did not get into " << name;
    return peer;
  }

  // alice in room `name` with her racer (object 1001), and bob, who joined
  // second and has seen the racer.
  struct Pair {
    RelayPeer& alice;
    RelayPeer& bob;
  };
  Pair RacingPair(const std::string& name = "race", std::chrono::milliseconds limit = 3s) {
    auto& a = PlayerInRoom("alice", name);
    auto& b = Player("bob");
    b.Send(wire::JoinRoom{name});
    EXPECT_TRUE(b.Await<wire::Joined>(limit)) << "bob did not get into " << name;
    a.Send(wire::Instantiate{1001, "Character", {0.4f, 0.15f, 0}, {0, 0, 0, 1}});
    EXPECT_TRUE(b.Await<wire::Instantiated>(limit)) << "bob did not see alice's racer";
    return {a, b};
  }

  std::uint64_t Drops(relay::Drop drop) { return relay_->metrics().drops(drop); }

  server::IdTokenSigner signer;
  std::unique_ptr<relay::Relay> relay_;
  std::unique_ptr<PeerGroup> group_;
};

}  // namespace vorkan::relay_test
