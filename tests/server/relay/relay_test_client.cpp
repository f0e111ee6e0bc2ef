// A scripted relay client for tests that need one in another process:
// relay_test_client HOST PORT TOKEN ROOM joins (or creates) ROOM,
// instantiates its racer, prints "ready <actor>" and keeps the connection
// up for at most two minutes (tests end it with SIGKILL).
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/net/relay_link.h"

int main(int argc, char** argv) {
  namespace wire = net::wire;
  if (argc != 5) {
    std::cerr << "usage: relay_test_client HOST PORT TOKEN ROOM\n";
    return 2;
  }
  net::RelayLink link;
  if (!link.Connect({argv[1], static_cast<std::uint16_t>(std::atoi(argv[2]))})) return 1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  bool done = false;
  while (!done && std::chrono::steady_clock::now() < deadline) {
    link.Service(10, [&](net::RelayLink::Event& e) {
      if (e.type == net::RelayLink::Event::kConnected) link.Send(wire::Hello{argv[3], "vorkan", "1.0"});
      if (e.type == net::RelayLink::Event::kDisconnected) done = true;
      if (e.type != net::RelayLink::Event::kMessage) return;
      if (std::holds_alternative<wire::Welcome>(e.message))
        link.Send(wire::JoinOrCreate{argv[4], {2, true, false, true}});
      if (auto* joined = std::get_if<wire::Joined>(&e.message)) {
        link.Send(wire::Instantiate{joined->actor * wire::kObjectsPerActor + 1, "Character", {}, {}});
        std::cout << "ready " << joined->actor << std::endl;
      }
    });
  }
  return 0;
}
