// The server against damage from outside: its database file damaged or lost
// between two runs, its data folder turned read-only under it, a second
// server on its data folder.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "tests/integration/support/accounts.h"
#include "tests/integration/support/process.h"
#include "tests/integration/support/server_process.h"
#include "tests/integration/support/http_client.h"
#include "tests/integration/support/players.h"

namespace integration_test {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteText(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// The one-column rows of a query on a database no server holds.
std::vector<std::string> Query(const fs::path& database, const std::string& sql) {
  std::vector<std::string> values;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> closer(db, &sqlite3_close);
  sqlite3_stmt* q = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  while (sqlite3_step(q) == SQLITE_ROW) values.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
  sqlite3_finalize(q);
  return values;
}

// Changes the last byte of the first copy of `needle` in a page of the table
// or index `object` (as SQLite's page statistics place it); false when no
// page of it holds one.
bool ChangeByteIn(const fs::path& database, const std::string& object, const std::string& needle) {
  const auto pages = Query(database, "SELECT pageno FROM dbstat WHERE name = '" + object + "'");
  const std::size_t page_size = std::stoul(Query(database, "PRAGMA page_size").at(0));
  std::string bytes = ReadText(database);
  for (const auto& page : pages) {
    const std::size_t begin = (std::stoul(page) - 1) * page_size;
    const auto at = bytes.substr(begin, page_size).find(needle);
    if (at == std::string::npos) continue;
    bytes[begin + at + needle.size() - 1] ^= 0x01;
    WriteText(database, bytes);
    return true;
  }
  return false;
}

// A document whose body holds `marker`, a run of bytes found nowhere else in the database.
std::string DocumentWith(const std::string& marker) { return nlohmann::json{{"Name", "x"}, {"Note", marker}}.dump(); }

// The tests close their client before they stop a server: the server's
// graceful stop gives an open keep-alive connection time to finish.
class StorageTest : public ::testing::Test {
 protected:
  ServerOptions Options(std::vector<std::string> extra = {}) const {
    std::vector<std::string> flags = key.Flags();
    flags.insert(flags.end(), extra.begin(), extra.end());
    return {.data = data, .flags = flags, .keep_errors = true};
  }
  // Runs a server on the data folder that is expected to refuse to start.
  ProcessResult RunRefused(std::vector<std::string> extra = {}) const {
    std::vector<std::string> args = {"--listen", "127.0.0.1:0", "--data", data.string(), "--threads", "1"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunProcess(ServerProcess::BinaryPath(), args, {}, std::chrono::seconds(30));
  }
  fs::path Database() const { return data / "vorkan.db"; }

  TempFolder dir;
  AdminKeyFile key;
  fs::path data = dir.path() / "data";
  const std::string admin = "Admin " + key.Key();
};

TEST_F(StorageTest, DamagedDocumentIsRefusedAndNamedWhileTheOthersAreServed) {
  // Short enough to lie in one page (longer records spill over into overflow pages).
  const std::string marker(120, 'M');
  {
    ServerProcess server(Options());
    auto http = std::make_unique<HttpClient>(server.BaseUrl());
    ASSERT_EQ(http->put("/db/Notes/damaged", DocumentWith(marker), admin).status, 200);
    ASSERT_EQ(http->put("/db/Notes/intact", DocumentWith("fine"), admin).status, 200);
    http.reset();
    server.Stop();
  }
  // A clean stop leaves everything in the database file itself.
  ASSERT_FALSE(fs::exists(data / "vorkan.db-wal") && fs::file_size(data / "vorkan.db-wal") > 0);
  std::string bytes = ReadText(Database());
  const auto at = bytes.find(marker);
  ASSERT_NE(at, std::string::npos);
  // 64 bytes flipped: invalid UTF-8, and NULs.
  for (std::size_t i = 0; i < 64; ++i) bytes[at + 28 + i] = static_cast<char>(i % 7 == 0 ? 0 : 0xff);
  WriteText(Database(), bytes);

  ServerProcess server(Options());
  ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
  auto http = std::make_unique<HttpClient>(server.BaseUrl());
  auto damaged = http->get("/db/Notes/damaged", admin);
  EXPECT_EQ(damaged.status, 500) << damaged.body;
  EXPECT_EQ(damaged.body.find("MMMM"), std::string::npos);
  auto intact = http->get("/db/Notes/intact", admin);
  EXPECT_EQ(intact.status, 200);
  EXPECT_EQ(intact.json(), nlohmann::json::parse(DocumentWith("fine")));
  // The admin's export of the node does not pass the damaged document off either.
  EXPECT_EQ(http->get("/db/Notes", admin).status, 500);
  // A write over it replaces it.
  ASSERT_EQ(http->put("/db/Notes/damaged", DocumentWith("new"), admin).status, 200);
  EXPECT_EQ(http->get("/db/Notes/damaged", admin).json(), nlohmann::json::parse(DocumentWith("new")));
  http.reset();
  server.Stop();
  const std::string errors = server.Errors();
  EXPECT_NE(errors.find("event=document_damaged path=\"Notes/damaged\""), std::string::npos) << errors;
  EXPECT_EQ(errors.find("MMMM"), std::string::npos) << "the log shows the document's bytes";
}

TEST_F(StorageTest, DamagedStructureStopsTheStartUnlessAllowed) {
  {
    ServerProcess server(Options());
    auto http = std::make_unique<HttpClient>(server.BaseUrl());
    for (int i = 0; i < 200; ++i)
      ASSERT_EQ(http->put("/db/Notes/n" + std::to_string(i), DocumentWith(std::string(500, 'a' + i % 26)), admin).status,
                200);
    http.reset();
    server.Stop();
  }
  // The last page of the file belongs to the notes; its header becomes nonsense.
  std::string bytes = ReadText(Database());
  ASSERT_GT(bytes.size(), 8192u);
  const std::size_t page = 1024;
  const std::size_t last = (bytes.size() / page - 1) * page;
  for (std::size_t i = 0; i < 12; ++i) bytes[last + i] = static_cast<char>(0xa5);
  WriteText(Database(), bytes);

  auto refused = RunRefused(key.Flags());
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("is damaged"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("--allow-damaged-database"), std::string::npos) << refused.err;

  ServerProcess server(Options({"--allow-damaged-database"}));
  ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
  auto http = std::make_unique<HttpClient>(server.BaseUrl());
  EXPECT_EQ(http->get("/healthz").status, 200);
  http.reset();
  server.Stop();
  EXPECT_NE(server.Errors().find("event=database_damaged"), std::string::npos) << server.Errors();
}

// Indexes are derived from their tables: one whose entries alone are wrong is
// rebuilt at start, and every account and document is found again (no
// sign-up gets a second account for an address the damaged index hid).
TEST_F(StorageTest, IndexWithADamagedKeyIsRebuiltAndNothingIsLost) {
  constexpr int kPlayers = 30;
  std::vector<Player> players;
  {
    ServerProcess server(Options());
    auto http = std::make_unique<HttpClient>(server.BaseUrl());
    for (int i = 0; i < kPlayers; ++i) {
      players.push_back(sign_up(*http, "indexed"));
      ASSERT_EQ(http->put("/db/Notes/n" + std::to_string(i), DocumentWith("note" + std::to_string(i)), admin).status,
                200);
    }
    http.reset();
    server.Stop();
  }
  const std::string document_index =
      Query(Database(), "SELECT name FROM sqlite_schema WHERE type = 'index' AND tbl_name = 'docs'").at(0);
  ASSERT_TRUE(ChangeByteIn(Database(), "accounts_by_email", players[17].email));
  ASSERT_TRUE(ChangeByteIn(Database(), document_index, "Notes/n17"));

  ServerProcess server(Options());
  ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
  auto http = std::make_unique<HttpClient>(server.BaseUrl());
  int signed_in = 0, signed_up_again = 0, documents_found = 0;
  for (int i = 0; i < kPlayers; ++i) {
    const auto& player = players[i];
    signed_in += http->post("/auth/signin", {{"email", player.email}, {"password", "secret-pass"}}).status == 200;
    signed_up_again += http->post("/auth/signup", {{"email", player.email}, {"password", "other-pass"}}).status == 200;
    documents_found += http->get("/db/Notes/n" + std::to_string(i), admin).body == DocumentWith("note" + std::to_string(i));
  }
  EXPECT_EQ(signed_in, kPlayers);
  EXPECT_EQ(signed_up_again, 0);
  EXPECT_EQ(documents_found, kPlayers);
  http.reset();
  server.Stop();
  const std::string errors = server.Errors();
  EXPECT_NE(errors.find("event=index_rebuilt index=\"accounts_by_email\" table=\"accounts\""), std::string::npos)
      << errors;
  EXPECT_NE(errors.find("event=index_rebuilt index=\"" + document_index + "\" table=\"docs\""), std::string::npos)
      << errors;
}

// A row whose indexed column changed is not found where it was written: a
// rebuilt index would hide it for good, so the start stops and names it.
TEST_F(StorageTest, DamagedKeyInATableRowStopsTheStartNamingTheTable) {
  std::vector<Player> players;
  {
    ServerProcess server(Options());
    auto http = std::make_unique<HttpClient>(server.BaseUrl());
    for (int i = 0; i < 5; ++i) players.push_back(sign_up(*http, "rowkey"));
    http.reset();
    server.Stop();
  }
  ASSERT_TRUE(ChangeByteIn(Database(), "accounts", players[3].email));
  const std::string damaged = ReadText(Database());
  auto refused = RunRefused(key.Flags());
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("the table accounts has 1 damaged rows (uid \"" + players[3].uid + "\")"),
            std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("--allow-damaged-database"), std::string::npos) << refused.err;
  EXPECT_TRUE(ReadText(Database()) == damaged) << "the refused start changed the database";
}

// The frames of a WAL file as the server left it.
struct WalFrames {
  explicit WalFrames(std::string wal) : bytes(std::move(wal)) {
    page_size = (static_cast<unsigned char>(bytes.at(10)) << 8) | static_cast<unsigned char>(bytes.at(11));
    frame_size = 24 + page_size;
  }
  std::size_t count() const { return (bytes.size() - 32) / frame_size; }
  std::size_t page_at(std::size_t frame) const { return 32 + (frame - 1) * frame_size + 24; }
  // The first frame (1-based) whose page holds `needle`.
  std::size_t first_holding(const std::string& needle) const {
    for (std::size_t frame = 1; frame <= count(); ++frame)
      if (bytes.substr(page_at(frame), page_size).find(needle) != std::string::npos) return frame;
    return 0;
  }
  std::string bytes;
  std::size_t page_size = 0, frame_size = 0;
};

ProcessResult CheckStore(const fs::path& data) {
  return RunProcess(AppBinary("vorkan-admin"), {"check", data.string()}, {}, std::chrono::seconds(60));
}

// Acknowledged writes live in the WAL until a checkpoint: a frame damaged
// after its sync (later commits follow it) stops the start and every file
// stays as it was; a tail cut short looks like a crash before the sync and
// is started on; the operator may start from the last good commit on purpose.
TEST_F(StorageTest, DamagedWalFrameStopsTheStartAndTouchesNothing) {
  constexpr int kPlayers = 8;
  std::vector<Player> players;
  {
    ServerProcess server(Options());
    auto http = std::make_unique<HttpClient>(server.BaseUrl());
    for (int i = 0; i < kPlayers; ++i) players.push_back(sign_up(*http, "logged"));
    http.reset();
    server.KillNow();
  }
  const fs::path wal = data / "vorkan.db-wal";
  const WalFrames synced(ReadText(wal));
  const std::string database = ReadText(Database());
  const std::size_t third = synced.first_holding(players[2].email);
  ASSERT_GT(third, 0u);
  ASSERT_LT(third + 4, synced.count()) << "later commits follow the third sign-up";
  {
    const auto check = CheckStore(data);
    EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
    for (const char* part : {"ok wal frames=", "ok tables-and-indexes", "ok rows table=accounts rows=8",
                             "ok rows table=refresh_tokens", "ok rows table=docs"})
      EXPECT_NE(check.out.find(part), std::string::npos) << part << "\n" << check.out;
  }
  auto signed_in = [&](HttpClient& http) {
    int count = 0;
    for (const auto& player : players)
      count += http.post("/auth/signin", {{"email", player.email}, {"password", "secret-pass"}}).status == 200;
    return count;
  };

  // One byte flipped inside the third sign-up's page.
  std::string flipped = synced.bytes;
  flipped[synced.page_at(third) + synced.page_size / 2] ^= 0x20;
  WriteText(wal, flipped);
  auto refused = RunRefused(key.Flags());
  EXPECT_EQ(refused.exit_code, 1);
  for (const std::string& part : {"is damaged: frame " + std::to_string(third) + " of", std::string("vorkan-admin check"),
                                  std::string("--discard-damaged-wal")})
    EXPECT_NE(refused.err.find(part), std::string::npos) << part << "\n" << refused.err;
  EXPECT_TRUE(ReadText(wal) == flipped) << "the refused start changed the WAL";
  EXPECT_TRUE(ReadText(Database()) == database) << "the refused start changed the database";
  {
    const auto check = CheckStore(data);
    EXPECT_EQ(check.exit_code, 1) << check.out << check.err;
    EXPECT_NE(check.out.find("damaged wal: frame " + std::to_string(third) + " of"), std::string::npos) << check.out;
    EXPECT_TRUE(ReadText(wal) == flipped) << "the check changed the WAL";
    EXPECT_EQ(fs::exists(data / "vorkan.db-shm"), false);
  }

  // The last frame cut short: a crash before its sync, which the server starts on.
  WriteText(wal, synced.bytes.substr(0, synced.bytes.size() - synced.page_size / 2));
  {
    ServerProcess server(Options());
    ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
    auto http = std::make_unique<HttpClient>(server.BaseUrl());
    EXPECT_GE(signed_in(*http), kPlayers - 1);
    http.reset();
    server.KillNow();
  }

  // On purpose, from the last good commit: the damaged log is kept beside.
  WriteText(wal, flipped);
  WriteText(Database(), database);
  ServerProcess server(Options({"--discard-damaged-wal"}));
  ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
  auto http = std::make_unique<HttpClient>(server.BaseUrl());
  EXPECT_EQ(signed_in(*http), 2);
  http.reset();
  server.Stop();
  int kept = 0;
  for (const auto& entry : fs::directory_iterator(data))
    kept += entry.path().filename().string().rfind("vorkan.db-wal.damaged-", 0) == 0 && ReadText(entry.path()) == flipped;
  EXPECT_EQ(kept, 1);
  EXPECT_NE(server.Errors().find("event=wal_damage_discarded"), std::string::npos) << server.Errors();
}

TEST_F(StorageTest, LostDatabaseStopsTheStartUnlessAnEmptyStoreIsAskedFor) {
  Player player;
  {
    ServerProcess server(Options());
    auto http = std::make_unique<HttpClient>(server.BaseUrl());
    player = sign_up(*http);
    ASSERT_FALSE(player.uid.empty());
    http.reset();
    server.Stop();
  }
  struct Loss {
    const char* what;
    void (*cause)(const fs::path& database);
  };
  const Loss losses[] = {
      {"cut to 0 bytes", [](const fs::path& db) { fs::resize_file(db, 0); }},
      {"removed", [](const fs::path& db) { fs::remove(db); }},
  };
  const std::string kept = ReadText(Database());
  for (const auto& loss : losses) {
    SCOPED_TRACE(loss.what);
    loss.cause(Database());
    auto refused = RunRefused(key.Flags());
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("is missing or empty"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("--start-empty"), std::string::npos) << refused.err;
    // Nothing was created in its place.
    EXPECT_TRUE(!fs::exists(Database()) || fs::file_size(Database()) == 0);
    WriteText(Database(), kept);
  }
  // The kept file is whole again: the account is there.
  {
    ServerProcess server(Options());
    ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
    auto http = std::make_unique<HttpClient>(server.BaseUrl());
    EXPECT_EQ(http->post("/auth/signin", {{"email", player.email}, {"password", "secret-pass"}}).status, 200);
    http.reset();
    server.Stop();
  }
  fs::resize_file(Database(), 0);
  ServerProcess server(Options({"--start-empty"}));
  ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
  auto http = std::make_unique<HttpClient>(server.BaseUrl());
  EXPECT_EQ(http->get("/db/User/" + player.uid, admin).body, "null");
  EXPECT_EQ(http->post("/auth/signin", {{"email", player.email}, {"password", "secret-pass"}}).status, 400);
}

TEST_F(StorageTest, SecondServerOnTheDataFolderRefusesNamingTheFirst) {
  ServerProcess first(Options());
  ASSERT_FALSE(first.BaseUrl().empty()) << first.Problem();
  // The address file names the running server.
  const std::string address = ReadText(data / "vorkan-server.address");
  EXPECT_EQ("http://" + address.substr(0, address.find('\n')), first.BaseUrl());

  auto second = RunRefused(key.Flags());
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_NE(second.err.find("in use by another vorkan-server (pid " + std::to_string(first.Pid()) + ")"),
            std::string::npos)
      << second.err;
  auto http = std::make_unique<HttpClient>(first.BaseUrl());
  EXPECT_EQ(http->get("/healthz").status, 200);
  http.reset();
  first.Stop();
  EXPECT_FALSE(fs::exists(data / "vorkan-server.address"));

  // Once the first has ended, even by SIGKILL, the folder is free again.
  ServerProcess again(Options());
  ASSERT_FALSE(again.BaseUrl().empty()) << again.Problem();
  again.KillNow();
  ServerProcess after_kill(Options());
  ASSERT_FALSE(after_kill.BaseUrl().empty()) << after_kill.Problem();
  const std::string replaced = ReadText(data / "vorkan-server.address");
  EXPECT_EQ("http://" + replaced.substr(0, replaced.find('\n')), after_kill.BaseUrl());
}

// Marks files immutable (even root cannot write them then) and clears the
// mark again when it goes; `problem` says why it could not be set.
class ImmutableFiles {
 public:
  explicit ImmutableFiles(std::vector<fs::path> files) : files_(std::move(files)) {
    for (const auto& file : files_) {
      if (!Set(file, true)) return;
      set_.push_back(file);
    }
  }
  ~ImmutableFiles() { Clear(); }
  void Clear() {
    for (const auto& file : set_) Set(file, false);
    set_.clear();
  }
  const std::string& problem() const { return problem_; }

 private:
  bool Set(const fs::path& file, bool on) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int flags = 0;
    bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (!done && problem_.empty()) problem_ = file.string() + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return done;
  }
  std::vector<fs::path> files_, set_;
  std::string problem_;
};

TEST_F(StorageTest, ReadOnlyDataFolderGivesErrorsAndTheServerLivesOn) {
  ServerProcess server(Options());
  ASSERT_FALSE(server.BaseUrl().empty()) << server.Problem();
  auto http = std::make_unique<HttpClient>(server.BaseUrl());
  ASSERT_EQ(http->put("/db/Notes/a", DocumentWith("before"), admin).status, 200);
  std::vector<fs::path> files = {data};
  for (const auto& entry : fs::directory_iterator(data)) files.push_back(entry.path());
  {
    ImmutableFiles frozen(files);
    if (!frozen.problem().empty())
      GTEST_SKIP() << "cannot make the data folder immutable here (needs CAP_LINUX_IMMUTABLE and a file system "
                      "with the flag): "
                   << frozen.problem();
    for (int i = 0; i < 20; ++i) {
      auto put = http->put("/db/Notes/b" + std::to_string(i), DocumentWith(std::string(900, 'b')), admin);
      ASSERT_EQ(put.status, 500) << "write " << i << ": " << put.body << "; server errors: " << server.Errors();
    }
    EXPECT_EQ(http->get("/db/Notes/a", admin).json(), nlohmann::json::parse(DocumentWith("before")));
    EXPECT_EQ(http->get("/db/Notes/b0", admin).body, "null");
  }
  // Writable again: writes succeed, and the server never went away.
  EXPECT_EQ(http->put("/db/Notes/c", DocumentWith("after"), admin).status, 200);
  EXPECT_EQ(http->get("/db/Notes/c", admin).json(), nlohmann::json::parse(DocumentWith("after")));
  http.reset();
  server.Stop();
  const std::string errors = server.Errors();
  EXPECT_NE(errors.find("level=warn event=commit_failed"), std::string::npos) << errors;
}

}  // namespace
}  // namespace integration_test
