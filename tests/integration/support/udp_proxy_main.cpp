// vorkan-udp-proxy: the tests' UDP proxy as a process of its own.
//   vorkan-udp-proxy --target PORT [--loss P] [--duplicate P] [--delay-ms MIN-MAX]
//                    [--seed N] [--seconds S]
// forwards between clients on 127.0.0.1 and the target port on 127.0.0.1,
// prints "listening on 127.0.0.1:PORT", cuts the link on SIGUSR1 and restores
// it on SIGUSR2 (each printed as "cut" / "restored"), and ends on SIGTERM,
// SIGINT or after S seconds (600 unless given) with
// "proxy: forwarded=N dropped=N duplicated=N".
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "tests/integration/support/udp_proxy.h"

namespace {

volatile sig_atomic_t g_cut = 0, g_restore = 0, g_stop = 0;

int Usage() {
  std::cerr << "usage: vorkan-udp-proxy --target PORT [--loss P] [--duplicate P] [--delay-ms MIN-MAX] [--seed N] "
               "[--seconds S]\n";
  return 2;
}

bool ParseDelay(const std::string& text, integration_test::Faults& faults) {
  auto dash = text.find('-');
  try {
    faults.min_delay_ms = std::stoi(text.substr(0, dash));
    faults.max_delay_ms = dash == std::string::npos ? faults.min_delay_ms : std::stoi(text.substr(dash + 1));
  } catch (const std::exception&) {
    return false;
  }
  return faults.min_delay_ms >= 0 && faults.max_delay_ms >= faults.min_delay_ms && faults.max_delay_ms <= 10000;
}

}  // namespace

int main(int argc, char** argv) {
  integration_test::Faults faults{0, 0, 0, 0, 1};
  long target = 0;
  double seconds = 600;
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    if (i + 1 >= argc) return Usage();
    std::string value = argv[++i];
    char* end = nullptr;
    if (flag == "--target") {
      target = std::strtol(value.c_str(), &end, 10);
    } else if (flag == "--loss") {
      faults.loss = std::strtod(value.c_str(), &end);
    } else if (flag == "--duplicate") {
      faults.duplicate = std::strtod(value.c_str(), &end);
    } else if (flag == "--seed") {
      faults.seed = static_cast<std::uint32_t>(std::strtoul(value.c_str(), &end, 10));
    } else if (flag == "--seconds") {
      seconds = std::strtod(value.c_str(), &end);
    } else if (flag == "--delay-ms") {
      if (!ParseDelay(value, faults)) return Usage();
      continue;
    } else {
      return Usage();
    }
    if (!end || *end != '\0') return Usage();
  }
  if (target <= 0 || target > 65535 || faults.loss < 0 || faults.loss > 1 || faults.duplicate < 0 ||
      faults.duplicate > 1 || !(seconds > 0 && seconds <= 3600))
    return Usage();

  signal(SIGUSR1, [](int) { g_cut = 1; });
  signal(SIGUSR2, [](int) { g_restore = 1; });
  signal(SIGTERM, [](int) { g_stop = 1; });
  signal(SIGINT, [](int) { g_stop = 1; });
  integration_test::UdpProxy proxy(static_cast<std::uint16_t>(target), faults);
  std::cout << "listening on 127.0.0.1:" << proxy.Port() << std::endl;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!g_stop && std::chrono::steady_clock::now() < deadline) {
    if (g_cut) {
      g_cut = 0;
      proxy.Cut();
      std::cout << "cut" << std::endl;
    }
    if (g_restore) {
      g_restore = 0;
      proxy.Restore();
      std::cout << "restored" << std::endl;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::cout << "proxy: forwarded=" << proxy.Forwarded() << " dropped=" << proxy.Dropped()
            << " duplicated=" << proxy.Duplicated() << std::endl;
  return 0;
}
