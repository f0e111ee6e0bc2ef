// The console's queries and its conditional edit on a real SQLite store:
// the write that keeps a newer one, the name index that no document can make
// fail, and the search orders its pages walk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <future>

#include "server/auth/account_store.h"
#include "server/console/conditional_write.h"
#include "server/console/sqlite_console_queries.h"
#include "server/store/document_store.h"
#include "server/store/group_commit_writer.h"
#include "server/store/sqlite_db.h"
#include "tests/server/unit/wal_database.h"

namespace vorkan::server {
namespace {

// Runs the console's queries and edits against a SQLite file in a temporary folder. The document
// store, the account store and the queries share one group commit writer, and their writes report
// back through callbacks. The helpers turn those callbacks into blocking calls, so a write has
// finished before the test reads its effect. Members are initialised in the order they are
// declared, which matters: the folder, the database prepared in it, the writer, then what uses
// both.
class ConsoleQueriesTest : public ::testing::Test {
 protected:
  ~ConsoleQueriesTest() override {
    // This body runs while the stores still exist, so the writer is stopped first; otherwise it
    // could still be committing into a folder being deleted.
    writer.stop();
    std::filesystem::remove_all(dir);
  }

  WriteStatus put(const std::string& key, std::string text) {
    // The callback holds a reference to this local promise; waiting on the future keeps the frame
    // alive until the result is delivered.
    std::promise<WriteStatus> done;
    documents.put(key, std::move(text), [&done](WriteStatus s) { done.set_value(s); });
    return done.get_future().get();
  }
  ConditionalOutcome edit(const std::string& key, std::string text, std::string version) {
    std::promise<ConditionalOutcome> done;
    write_if_unchanged(documents, key, std::move(text), std::move(version),
                       [&done](ConditionalOutcome o) { done.set_value(o); });
    return done.get_future().get();
  }
  // The name is pasted into the JSON unescaped, so it must hold no quotes or backslashes. A failed
  // ASSERT leaves only this helper, and the calling test goes on.
  void add_player(const std::string& uid, const std::string& email, const std::string& name) {
    std::promise<Accounts::CreateStatus> done;
    accounts.create({uid, email, "Vorkan", "hash", {}}, {"digest-" + uid, uid, 4102444800},
                    [&done](Accounts::CreateStatus s) { done.set_value(s); });
    ASSERT_EQ(done.get_future().get(), Accounts::CreateStatus::Created);
    ASSERT_EQ(put("User/" + uid, R"({"ID":")" + uid + R"(","Name":")" + name + R"("})"), WriteStatus::Ok);
  }
  // Walks the pages as a client would: an empty key asks for the first page, and the last row's
  // order key asks for the next.
  std::vector<std::string> names_from(const std::string& text, std::size_t page) {
    std::vector<std::string> names;
    ConsoleQueries::OrderKey after;
    // The cap ends the walk even if the key stops advancing. Three names at one per page take four
    // requests, the last one empty.
    for (int pages = 0; pages < 20; ++pages) {
      auto rows = queries.players(PlayerMatch::Name, text, after, page);
      EXPECT_TRUE(rows);
      if (!rows || rows->empty()) break;
      for (const auto& row : *rows) names.push_back(row.name);
      after = rows->back().order_key;
    }
    return names;
  }

  // The process id keeps test programs running at the same time out of each other's folder.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vorkan-console-queries-" + std::to_string(::getpid()));
  std::string file = prepared_wal_database(dir);
  GroupCommitWriter writer{file, 10000};
  DocumentStore documents{file, writer, 100};
  AccountStore accounts{file, writer};
  SqliteConsoleQueries queries{file, writer, 30 * 86400, 0};
};

TEST_F(ConsoleQueriesTest, AnEditIsWrittenOnlyOverTheVersionItRead) {
  const std::string first = R"({"Fish":1})", newer = R"({"Fish":2})";
  ASSERT_EQ(put("User/a", first), WriteStatus::Ok);
  struct Case {
    std::string read_version;
    std::string text;
    ConditionalOutcome::Kind kind;
    std::string stored_after;
  };
  // The rows run in order on one document. A malformed version is Stale like an outdated one, and
  // a refused edit leaves the text as it was.
  const Case cases[] = {
      {document_version(newer), R"({"Fish":3})", ConditionalOutcome::Stale, first},  // a version never stored
      {"not-a-version", R"({"Fish":3})", ConditionalOutcome::Stale, first},
      {document_version(first), R"({"Fish":3})", ConditionalOutcome::Written, R"({"Fish":3})"},
      // The same read again is stale now.
      {document_version(first), R"({"Fish":4})", ConditionalOutcome::Stale, R"({"Fish":3})"},
  };
  for (const auto& c : cases) {
    const ConditionalOutcome outcome = edit("User/a", c.text, c.read_version);
    EXPECT_EQ(outcome.kind, c.kind) << c.read_version;
    EXPECT_EQ(*documents.get("User/a"), c.stored_after) << c.read_version;
    // Except for the malformed version, the outcome carries the version of what is stored after
    // the attempt, also when the edit was refused.
    if (c.kind == ConditionalOutcome::Written || c.read_version != "not-a-version")
      EXPECT_EQ(outcome.version, document_version(*documents.get("User/a"))) << c.read_version;
  }
  // An edit of a document that does not exist is stale too, and must not create it.
  EXPECT_EQ(edit("User/missing", "{}", document_version(first)).kind, ConditionalOutcome::Stale);
  EXPECT_EQ(documents.get("User/missing"), nullptr);
}

TEST_F(ConsoleQueriesTest, NoProfileTextMakesAWriteFailOverTheNameIndex) {
  for (const std::string& text : {std::string("not json"), std::string("[1,2]"), std::string(R"({"Name":5})"),
                                  std::string(R"({"Name":null})"), std::string(R"({"Name":"ok"})")})
    EXPECT_EQ(put("User/odd", text), WriteStatus::Ok) << text;
  // The last text above had a usable name, so this write also covers going from an indexed name
  // back to text that has none.
  EXPECT_EQ(put("User/odd", "not json"), WriteStatus::Ok);
  const auto rows = queries.players(PlayerMatch::Name, "", {}, 10);
  ASSERT_TRUE(rows);
  EXPECT_TRUE(rows->empty());  // it has no account
}

TEST_F(ConsoleQueriesTest, NamePagesFollowEachOtherInNameOrderWhateverTheCase) {
  add_player("u1", "one@example.com", "Rowan");
  add_player("u2", "two@example.com", "rowena");
  // Differs from u1 only in case. A page may end between the two, so the order key has to tell
  // them apart or one would be skipped or repeated.
  add_player("u3", "three@example.com", "ROWAN");
  add_player("u4", "four@example.com", "Rob");
  add_player("u5", "five@example.com", "نهر");
  const std::vector<std::string> all = names_from("row", 10);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(names_from("row", 1), all);
  EXPECT_EQ(names_from("RoW", 2), all);
  // Only the last place is pinned, because the order of the two equal names is not part of the
  // expectation.
  EXPECT_EQ(all.back(), "rowena");
  EXPECT_EQ(names_from("نه", 10), std::vector<std::string>{"نهر"});
  EXPECT_TRUE(names_from("rowx", 10).empty());
}

TEST_F(ConsoleQueriesTest, DisabledAccountsAndOperatorsAreKept) {
  add_player("u1", "one@example.com", "One");
  // Wraps a setter that takes a callback into a call that waits and returns its success.
  auto set = [&](auto&& start) {
    std::promise<bool> done;
    start([&done](bool ok) { done.set_value(ok); });
    return done.get_future().get();
  };
  EXPECT_EQ(queries.disabled("u1"), false);
  EXPECT_TRUE(set([&](auto done) { queries.set_disabled("u1", true, done); }));
  EXPECT_EQ(queries.disabled("u1"), true);
  EXPECT_TRUE((*queries.account("u1"))->disabled);
  EXPECT_TRUE(set([&](auto done) { queries.set_disabled("u1", false, done); }));
  EXPECT_EQ(queries.disabled("u1"), false);
  // An unknown operator gives an empty hash rather than a failed read.
  EXPECT_EQ(queries.operator_hash("nadia"), "");
  EXPECT_TRUE(set([&](auto done) { queries.set_operator("nadia", "hash-1", done); }));
  // Setting an operator again replaces the hash; the existing name is no error.
  EXPECT_TRUE(set([&](auto done) { queries.set_operator("nadia", "hash-2", done); }));
  EXPECT_EQ(queries.operator_hash("nadia"), "hash-2");
}

}  // namespace
}  // namespace vorkan::server
