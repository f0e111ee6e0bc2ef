// Writing and reading a typical profile record (about 700 bytes), against
// nlohmann::json's own parse and dump of the same text as the anchor.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "game/shell/records.h"

namespace {

// The one record that every benchmark here uses, so their times refer to the same text. Changing a
// field changes the size of that text, and results from before and after can no longer be
// compared.
User TypicalUser() {
  User user;
  user.ID = "Xq3k9PzL0aBcDeFgHiJkLmNoPq12";
  user.uID = "4820193746";
  // Hex escapes give the name multi-byte UTF-8 characters. The space also ends the last escape: a
  // hex escape takes in every hex digit that follows, and B is one.
  user.Name = "\xD8\xB9\xD9\x85\xD8\xB1 Boatman";
  user.Email = "omar.boatman@example.com";
  user.IsThereAvatar = true;
  user.Avatar = 3;
  user.AccountType = "Vorkan";
  user.Gender = u'M';
  user.Country = 17;
  user.Level = 1;
  user.Fish = 12840;
  user.Diamond = 37;
  user.Purchases = {"1", "4", "7", "12", "18", "21", "22", "30", "31", "35"};
  user.FriendsRequsts = {"Rt5yU8iO9pAsDfGhJkLzXcVbNm34"};
  user.Friends = {"Aa1Bb2Cc3Dd4Ee5Ff6Gg7Hh8Ii9J", "Kk0Ll1Mm2Nn3Oo4Pp5Qq6Rr7Ss8T", "Uu9Vv0Ww1Xx2Yy3Zz4Aa5Bb6Cc7D",
                  "Ee8Ff9Gg0Hh1Ii2Jj3Kk4Ll5Mm6N"};
  user.Wins = 48;
  user.Lose = 31;
  user.InvitePlayers = {"Kk0Ll1Mm2Nn3Oo4Pp5Qq6Rr7Ss8T", "2024-05-01T10:20:30"};
  user.Gifts = {"ramadan-2024", "launch-card", "river-fest"};
  return user;
}

void BM_WriteUser(benchmark::State& state) {
  const User user = TypicalUser();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = json::Write(user);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  // Each pass writes the same record, so the size of the last text times the iterations is the
  // total.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteUser);

void BM_ReadUser(benchmark::State& state) {
  // Built before the loop, so that only the reading is timed.
  const std::string text = json::Write(TypicalUser());
  for (auto _ : state) {
    auto result = json::Read<User>(text);
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadUser);

void BM_ValidateUser(benchmark::State& state) {
  const std::string text = json::Write(TypicalUser());
  for (auto _ : state) benchmark::DoNotOptimize(json::Validate(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ValidateUser);

// Anchor: the same text through nlohmann::json's document model.
void BM_AnchorNlohmannParse(benchmark::State& state) {
  const std::string text = json::Write(TypicalUser());
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_AnchorNlohmannParse);

void BM_AnchorNlohmannDump(benchmark::State& state) {
  // Parsed outside the loop, so only dump is timed. The = matters: with braces, nlohmann::json may
  // wrap the value in a one-element array.
  const auto document = nlohmann::json::parse(json::Write(TypicalUser()));
  for (auto _ : state) benchmark::DoNotOptimize(document.dump());
}
BENCHMARK(BM_AnchorNlohmannDump);

}  // namespace

// Supplies main, which runs what the BENCHMARK lines registered during static initialisation.
BENCHMARK_MAIN();
