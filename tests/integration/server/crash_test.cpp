/*
 * Kills the server in the middle of concurrent writes and checks that each write it answered with
 * 200 is still there and whole. Each round restarts it on the same folder, reads back what was
 * acknowledged, then lets the writers run until one of them kills it; a last start checks the
 * final round. A stored number may be higher than the recorded one, since a write can be kept
 * without its answer arriving.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "tests/integration/support/accounts.h"
#include "tests/integration/support/server_process.h"
#include "tests/integration/support/http_client.h"

namespace integration_test {
namespace {


constexpr int kWriters = 8;
constexpr int kDocsPerWriter = 4;
constexpr int kMaxWritesPerWriter = 600;
constexpr int kRounds = 3;

// A document body whose integrity can be checked: sequence number and a padding of known length.
std::string body_for(int seq) {
  // The letter follows from seq, so a mix of two bodies can be noticed: 27 % 26 is 1, which gives
  // 600 times b.
  return nlohmann::json{{"seq", seq}, {"pad", std::string(600, static_cast<char>('a' + seq % 26))}}.dump();
}

bool is_intact(const nlohmann::json& doc) {
  if (!doc.is_object() || !doc.contains("seq") || !doc.contains("pad") || !doc["seq"].is_number_integer()) return false;
  int seq = doc["seq"];
  return doc["pad"] == std::string(600, static_cast<char>('a' + seq % 26));
}

TEST(CrashTest, EveryAnsweredWriteSurvivesKillNine) {
  TempFolder dir;
  const AdminKeyFile key;
  const std::string admin = "Admin " + key.Key();
  std::map<std::string, int> acknowledged;  // path -> highest answered sequence number
  std::mt19937 random(std::random_device{}());
  int next_seq = 1;
  for (int round = 0; round < kRounds; ++round) {
    ServerProcess server({.data = dir.path() / "data", .flags = key.Flags()});
    {
      // Everything answered in earlier rounds is there.
      HttpClient http(server.BaseUrl());
      for (const auto& [path, seq] : acknowledged) {
        auto doc = http.get(path, admin).json();
        ASSERT_TRUE(is_intact(doc)) << path << " round " << round;
        EXPECT_GE(doc["seq"].get<int>(), seq) << path;
      }
    }
    // Between 50 and 2400 of at most 4800 writes, so the kill comes while writers still have work.
    const int kill_after = std::uniform_int_distribution<int>(50, kWriters * kMaxWritesPerWriter / 2)(random);
    std::atomic<int> answered{0};
    std::atomic<bool> killed{false};
    std::mutex mutex;
    std::atomic<int> seq_source{next_seq};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
      writers.emplace_back([&, w] {
        HttpClient http(server.BaseUrl());
        for (int i = 0; i < kMaxWritesPerWriter && !killed; ++i) {
          std::string path = "/db/Crash/w" + std::to_string(w) + "d" + std::to_string(i % kDocsPerWriter);
          // Each path belongs to one writer, which waits for each answer, so the numbers on a path
          // only rise.
          int seq = seq_source.fetch_add(1);
          auto reply = http.put(path, body_for(seq), admin);
          if (reply.status != 200) break;  // the server is gone
          {
            std::lock_guard lock(mutex);
            auto& best = acknowledged[path];
            best = std::max(best, seq);
          }
          // fetch_add returns the old value, so exactly one thread reaches kill_after.
          if (answered.fetch_add(1) + 1 == kill_after) {
            killed = true;
            server.KillNow();
          }
        }
      });
    }
    for (auto& t : writers) t.join();
    // Carried over so that a later round never reuses a number.
    next_seq = seq_source.load();
    server.KillNow();
  }
  ServerProcess server({.data = dir.path() / "data", .flags = key.Flags()});
  HttpClient http(server.BaseUrl());
  ASSERT_FALSE(acknowledged.empty());
  for (const auto& [path, seq] : acknowledged) {
    auto doc = http.get(path, admin).json();
    ASSERT_TRUE(is_intact(doc)) << path;
    EXPECT_GE(doc["seq"].get<int>(), seq) << path;
  }
}

}  // namespace
}  // namespace integration_test
