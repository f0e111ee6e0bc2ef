// Fills a new data folder with N players as the game leaves them: an e-mail
// account with a refresh token, a profile under User/<uid> (a Latin or an
// Arabic name, a 10-digit short ID) and its UIDs/<short ID> entry, written
// through the store's own classes (the group-commit writer, the account and
// document stores), so that a server started on the folder finds them as
// its own. Prints one line per thousand players written to stderr and, at
// the end, one "filled players=N seconds=S" line.
//
//   vorkan_console_fill DIR [N]      (N: 100000)
#include <sodium.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "server/auth/account_store.h"
#include "server/console/sqlite_console_queries.h"
#include "server/store/data_folder.h"
#include "server/store/document_store.h"
#include "server/store/group_commit_writer.h"
#include "server/store/sqlite_db.h"

namespace {

using namespace vorkan::server;

constexpr const char* kLatin[] = {"ro", "wan", "ree", "d", "na", "dia", "sa", "mir", "le", "ila", "ka", "rim",
                                  "yu", "suf", "ha", "na", "o", "mar", "fa", "tin", "za", "id", "ta", "rek"};
constexpr const char* kArabic[] = {"نهر", "سمير", "ليلى", "كريم", "يوسف", "هناء", "عمر", "فاطمة", "زيد", "طارق"};

// A name of two to four syllables (a tenth of them Arabic), capitalised.
std::string name_of(std::mt19937& random) {
  if (random() % 10 == 0)
    return std::string(kArabic[random() % std::size(kArabic)]) + " " + kArabic[random() % std::size(kArabic)];
  std::string name;
  for (unsigned i = 0, n = 2 + random() % 3; i < n; ++i) name += kLatin[random() % std::size(kLatin)];
  name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

// Counts the writes not yet durable; wait() blocks until they all are.
class Pending {
 public:
  void add() {
    std::lock_guard lock(mutex_);
    ++count_;
  }
  void done(bool ok) {
    std::lock_guard lock(mutex_);
    if (!ok) ++failed_;
    if (--count_ == 0) all_done_.notify_all();
  }
  // Waits until at most `left` writes are pending; the failures so far.
  int wait(int left = 0) {
    std::unique_lock lock(mutex_);
    all_done_.wait(lock, [&] { return count_ <= left; });
    return failed_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable all_done_;
  int count_ = 0;
  int failed_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: vorkan_console_fill DIR [N]\n");
    return 2;
  }
  if (sodium_init() < 0) return 1;
  const std::filesystem::path dir = argv[1];
  const int players = argc > 2 ? std::stoi(argv[2]) : 100000;
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "vorkan.db").string();
  {
    SqliteDb db(file, true);
    db.exec_or_throw("PRAGMA page_size=1024");
    db.exec_or_throw("PRAGMA journal_mode=WAL");
  }
  const auto started = std::chrono::steady_clock::now();
  GroupCommitWriter writer(file, 4 * static_cast<std::size_t>(players) + 16);
  DocumentStore documents(file, writer, 1000);
  AccountStore accounts(file, writer);
  SqliteConsoleQueries console(file, writer, 30 * 86400, 0);
  std::mt19937 random(7);
  Pending pending;
  const std::string hash = "$argon2id$v=19$m=65536,t=2,p=1$bench$bench";  // never checked here
  for (int i = 0; i < players; ++i) {
    char uid[29], short_id[11];
    std::snprintf(uid, sizeof uid, "bench%023d", i);
    std::snprintf(short_id, sizeof short_id, "%010u", static_cast<unsigned>(1000000000u + random() % 3000000000u));
    const std::string name = name_of(random);
    const std::string email = "player" + std::to_string(i) + "@example.com";
    const Account account{uid, email, "Vorkan", hash, {}};
    const RefreshRecord refresh{"digest-" + std::string(uid), uid, 4102444800};
    pending.add();
    accounts.create(account, refresh, [&pending](Accounts::CreateStatus s) {
      pending.done(s == Accounts::CreateStatus::Created);
    });
    const nlohmann::ordered_json profile = {
        {"ID", uid},          {"uID", short_id},     {"Name", name},       {"Email", email},
        {"IsThereAvatar", true}, {"Avatar", 3},      {"AccountType", "Vorkan"}, {"Gender", 77},
        {"Country", 12},      {"Level", 1},          {"Fish", 250},        {"Diamond", 5},
        {"Emerald", 0},       {"Purchases", {"9"}},  {"FriendsRequsts", nlohmann::json::array()},
        {"Friends", nlohmann::json::array()}, {"NumberOfWins", 0}, {"ProbabilityOfWin", 0},
        {"Wins", 0},          {"Lose", 0},           {"InvitePlayers", {{"ID", ""}, {"InviteTime", ""}}},
        {"Gifts", nlohmann::json::array()}};
    for (auto [key, text] : {std::pair{"User/" + std::string(uid), profile.dump()},
                             std::pair{"UIDs/" + std::string(short_id),
                                       nlohmann::json{{"OrignalID", uid}}.dump()}}) {
      pending.add();
      documents.put(key, std::move(text), [&pending](WriteStatus s) { pending.done(s == WriteStatus::Ok); });
    }
    if ((i + 1) % 1000 == 0) {
      pending.wait(30000);  // keeps the queue short
      std::fprintf(stderr, "\r%d players", i + 1);
    }
  }
  const int failed = pending.wait();
  writer.stop();
  DataFolder(dir.string()).mark_store();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::fprintf(stderr, "\n");
  std::printf("filled players=%d failed=%d seconds=%.1f\n", players, failed, seconds);
  return failed == 0 ? 0 : 1;
}
