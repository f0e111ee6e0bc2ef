// The document-store client against a scripted server: URLs, headers,
// absent values, error texts and the one retry after a refused token.

#include "platform/cloud/http_document_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <thread>
#include <nlohmann/json.hpp>

#include "platform/cloud/http_analytics_service.h"
#include "tests/platform/cloud/scripted_transport.h"

namespace cloud_test {
namespace {

using cloud::HttpResponse;

// Hands out "Bearer t1", then "Bearer t2", ... on each renewal.
class CountingAuthorization : public cloud::RequestAuthorization {
 public:
  // The task is already finished when it is returned, so the store goes on to the transport inside
  // the same call and the tests need no waiting.
  tasks::Task<std::string> Header() override { return tasks::Task<std::string>::FromResult(Current()); }
  tasks::Task<std::string> RenewedHeader() override {
    // Counted before the renewable check, so a renewal that fails is counted too and also moves
    // Current() on to the next number.
    ++renewals;
    if (!renewable) return tasks::Task<std::string>::FromError("no user is signed in");
    return tasks::Task<std::string>::FromResult(Current());
  }
  // The number follows from the renewals: 0 gives "Bearer t1", 1 gives "Bearer t2". A test can
  // therefore tell from the header sent whether a request went out before or after a renewal.
  std::string Current() const { return "Bearer t" + std::to_string(renewals + 1); }
  int renewals = 0;
  bool renewable = true;
};

// Each test queues its replies, calls the store and then looks at the task and at what the
// transport recorded. Replies are used up in the order they were queued, one for each request, and
// a repeated request takes one as well.
class HttpDocumentStoreTest : public ::testing::Test {
 protected:
  HttpDocumentStoreTest()
      : transport_(std::make_shared<ScriptedTransport>([this](const cloud::HttpRequest&) -> ScriptedReply {
          // With nothing queued the server answers 200 with a JSON null, so a request the test did
          // not script still completes. A test that must notice an extra request has to count
          // Sent().
          if (replies_.empty()) return HttpResponse{200, "null"};
          ScriptedReply r = replies_.front();
          replies_.pop_front();
          return r;
        })),
        authorization_(std::make_shared<CountingAuthorization>()),
        store_(transport_, "http://server.test", authorization_) {}

  // Read and changed by the transport's handler without a lock, on whichever thread answers the
  // request.
  std::deque<ScriptedReply> replies_;
  std::shared_ptr<ScriptedTransport> transport_;
  std::shared_ptr<CountingAuthorization> authorization_;
  // Declared last because members are built in declaration order and the constructor hands it the
  // transport and the authorization.
  cloud::HttpDocumentStore store_;
};

TEST(DocumentReferenceTest, ChildPathsSplitOnSlashesAndSkipEmptySegments) {
  // Building paths sends nothing, so this store does without a transport and an authorization.
  cloud::HttpDocumentStore store(nullptr, "", nullptr);
  auto root = store.Root();
  EXPECT_EQ(root.Path(), "");
  EXPECT_EQ(root.Child("User/abc").Segments(), root.Child("User").Child("abc").Segments());
  EXPECT_EQ(root.Child("//User//abc/").Segments(), (std::vector<std::string>{"User", "abc"}));
  // An empty child name adds no segment, so the reference stays at its parent.
  EXPECT_EQ(root.Child("GiftsID").Child("").Path(), "GiftsID");
  EXPECT_EQ(root.Child("UIDs").Child("0123456789").Path(), "UIDs/0123456789");
}

TEST_F(HttpDocumentStoreTest, ReadGetsTheEncodedPathWithTheUsersToken) {
  replies_.push_back(HttpResponse{200, R"({"ID":"abc","Name":"Ali"})"});
  // The name mixes a space, the two characters that would start a query or a fragment in a URL,
  // and one Arabic letter written as its two UTF-8 bytes. Each byte is escaped by itself, so D8 A7
  // becomes %D8%A7.
  auto task = store_.Root().Child("User").Child("a b?#\xD8\xA7").Read();
  ASSERT_TRUE(task.IsCompletedSuccessfully()) << task.Error();
  EXPECT_EQ(task.Result(), std::optional<std::string>(R"({"ID":"abc","Name":"Ali"})"));
  auto sent = transport_->Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "GET");
  EXPECT_EQ(sent[0].url, "http://server.test/db/User/a%20b%3F%23%D8%A7");
  EXPECT_EQ(HeaderOf(sent[0], "Authorization"), "Bearer t1");
}

TEST_F(HttpDocumentStoreTest, NullMeansNothingIsStored) {
  // A bare null, a null with white space around it and an empty body all have to read as an empty
  // optional.
  for (const char* body : {"null", " null\n", ""}) {
    replies_.push_back(HttpResponse{200, body});
    auto task = store_.Root().Child("User/x").Read();
    ASSERT_TRUE(task.IsCompletedSuccessfully()) << body;
    EXPECT_FALSE(task.Result()) << body;
  }
  // With its quotes this is a JSON string of four letters, a stored value, and it comes back with
  // the quotes kept.
  replies_.push_back(HttpResponse{200, R"("null")"});
  EXPECT_EQ(store_.Root().Child("User/x").Read().Result(), std::optional<std::string>(R"("null")"));
}

TEST_F(HttpDocumentStoreTest, WritePutsTheJsonTextAsItIs) {
  replies_.push_back(HttpResponse{200, "{}"});
  auto task = store_.Root().Child("UIDs/0123456789").Write(R"({"OrignalID":"abc"})");
  ASSERT_TRUE(task.IsCompletedSuccessfully()) << task.Error();
  auto sent = transport_->Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "PUT");
  EXPECT_EQ(sent[0].url, "http://server.test/db/UIDs/0123456789");
  EXPECT_EQ(sent[0].body, R"({"OrignalID":"abc"})");
  EXPECT_EQ(HeaderOf(sent[0], "Content-Type"), "application/json");
}

TEST_F(HttpDocumentStoreTest, WaitForWritesWaitsForEveryWriteOnItsWayAndNoLonger) {
  EXPECT_TRUE(store_.WaitForWrites(std::chrono::milliseconds(0))) << "nothing written yet";
  // From here the transport records requests but leaves their tasks open, so the two writes and
  // the read below stay in flight until Release().
  transport_->Hold();
  auto first = store_.Root().Child("User/a").Write("{}");
  auto second = store_.Root().Child("User/b").Write("{}");
  auto read = store_.Root().Child("User/c").Read();
  EXPECT_FALSE(store_.WaitForWrites(std::chrono::milliseconds(20))) << "two writes are on their way";
  // WaitForWrites blocks this thread, so another one has to let the replies go. The 10 seconds
  // below are only an upper limit; the wait should end soon after the 50 ms.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    transport_->Release();
  });
  EXPECT_TRUE(store_.WaitForWrites(std::chrono::seconds(10)));
  // The wait may return while the other thread is still answering the held read. Joining first
  // keeps that thread from using replies_ while the test queues the next reply.
  release.join();
  EXPECT_TRUE(first.IsCompletedSuccessfully());
  EXPECT_TRUE(second.IsCompletedSuccessfully());
  // A plain string instead of a response stands for a transport failure, so this write ends
  // without any HTTP status.
  replies_.push_back("connection refused");
  auto failed = store_.Root().Child("User/d").Write("{}");
  EXPECT_TRUE(failed.IsFaulted());
  EXPECT_TRUE(store_.WaitForWrites(std::chrono::milliseconds(0))) << "a failed write has ended too";
}

TEST_F(HttpDocumentStoreTest, FailuresFaultWithTheServersMessageOrTheStatus) {
  struct Case {
    ScriptedReply reply;
    std::string error;
  };
  // The error text comes from error.message in the body if there is one, else from the status as
  // in "HTTP 413", and a transport failure passes its own text through.
  const Case cases[] = {
      {HttpResponse{403, R"({"error":{"message":"Permission denied"}})"}, "Permission denied"},
      {HttpResponse{409, R"({"error":{"message":"already exists"}})"}, "already exists"},
      {HttpResponse{413, ""}, "HTTP 413"},
      {std::string("could not reach http://server.test: refused"), "could not reach http://server.test: refused"},
  };
  for (const auto& c : cases) {
    replies_.push_back(c.reply);
    auto task = store_.Root().Child("User/x").Write("{}");
    ASSERT_TRUE(task.IsFaulted());
    EXPECT_EQ(task.Error(), c.error);
  }
  // None of these replies is a 401, so no renewal may have been tried.
  EXPECT_EQ(authorization_->renewals, 0);
}

TEST_F(HttpDocumentStoreTest, AVersionedReadBringsTheETagOfAStoredTextAndNoneForNothingStored) {
  // The quotes belong to the ETag's value and have to survive, since the version is later sent
  // back as it was read.
  const std::vector<std::pair<std::string, std::string>> etag = {{"etag", R"("00000000000000ab")"}};
  replies_.push_back(HttpResponse{200, R"({"Name":"Ali"})", etag});
  replies_.push_back(HttpResponse{200, "null", {}});
  auto stored = store_.Root().Child("User/a").ReadVersioned();
  auto absent = store_.Root().Child("User/b").ReadVersioned();
  ASSERT_TRUE(stored.IsCompletedSuccessfully()) << stored.Error();
  EXPECT_EQ(stored.Result().text, std::optional<std::string>(R"({"Name":"Ali"})"));
  EXPECT_EQ(stored.Result().version, R"("00000000000000ab")") << "header names are matched in any case";
  ASSERT_TRUE(absent.IsCompletedSuccessfully());
  EXPECT_FALSE(absent.Result().text);
  // An empty version stands for nothing stored. Given to WriteIf, it asks for a write only if
  // there is still nothing there.
  EXPECT_EQ(absent.Result().version, "");
}

TEST_F(HttpDocumentStoreTest, AConditionalWriteSendsItsPreconditionAndTellsStoredFromChangedMeanwhile) {
  using Outcome = cloud::ConditionalWrite::Outcome;
  struct Case {
    const char* what;
    std::string read_at;
    const char* header;  // the precondition header sent
    const char* value;
    HttpResponse reply;
    std::optional<Outcome> outcome;  // absent: the task faults
    std::string version_or_error;
  };
  // A version read earlier goes out as If-Match, an empty one as If-None-Match with "*". A 412
  // completes the task as ChangedMeanwhile with the ETag the reply carries, or "" without one,
  // while a 403 faults it.
  const Case cases[] = {
      {"stored on its version", R"("1111111111111111")", "If-Match", R"("1111111111111111")",
       HttpResponse{200, "{}", {{"ETag", R"("2222222222222222")"}}}, Outcome::Stored, R"("2222222222222222")"},
      {"stored where nothing was", "", "If-None-Match", "*", HttpResponse{200, "{}", {{"ETag", R"("3333333333333333")"}}},
       Outcome::Stored, R"("3333333333333333")"},
      {"changed meanwhile", R"("1111111111111111")", "If-Match", R"("1111111111111111")",
       HttpResponse{412, R"({"error":{"message":"The document was changed since it was read."}})",
                    {{"ETag", R"("4444444444444444")"}}},
       Outcome::ChangedMeanwhile, R"("4444444444444444")"},
      {"stored meanwhile where nothing was", "", "If-None-Match", "*",
       HttpResponse{412, R"({"error":{"message":"The document was changed since it was read."}})", {}},
       Outcome::ChangedMeanwhile, ""},
      {"refused", R"("1111111111111111")", "If-Match", R"("1111111111111111")",
       HttpResponse{403, R"({"error":{"message":"Permission denied"}})", {}}, std::nullopt, "Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    replies_.push_back(c.reply);
    // The transport keeps the requests of the earlier cases, so each case checks that exactly one
    // was added.
    const std::size_t before = transport_->Sent().size();
    auto task = store_.Root().Child("User/x").WriteIf(R"({"Fish":1})", c.read_at);
    const auto sent = transport_->Sent();
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(sent.back().method, "PUT");
    EXPECT_EQ(sent.back().body, R"({"Fish":1})");
    EXPECT_EQ(HeaderOf(sent.back(), c.header), c.value);
    // HeaderOf gives "" for a missing header, so this checks that the opposite precondition was
    // not sent along.
    EXPECT_EQ(HeaderOf(sent.back(), std::string(c.header) == "If-Match" ? "If-None-Match" : "If-Match"), "");
    if (!c.outcome) {
      ASSERT_TRUE(task.IsFaulted());
      EXPECT_EQ(task.Error(), c.version_or_error);
      continue;
    }
    ASSERT_TRUE(task.IsCompletedSuccessfully()) << task.Error();
    EXPECT_EQ(task.Result().outcome, *c.outcome);
    EXPECT_EQ(task.Result().version, c.version_or_error);
  }
  EXPECT_TRUE(store_.WaitForWrites(std::chrono::milliseconds(0))) << "conditional writes are counted while on their way";
}

TEST_F(HttpDocumentStoreTest, RefusedTokenIsRenewedOnceAndTheCallRepeated) {
  replies_.push_back(HttpResponse{401, R"({"error":{"message":"token expired"}})"});
  replies_.push_back(HttpResponse{200, R"({"a":1})"});
  auto task = store_.Root().Child("User/x").Read();
  ASSERT_TRUE(task.IsCompletedSuccessfully()) << task.Error();
  auto sent = transport_->Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(HeaderOf(sent[0], "Authorization"), "Bearer t1");
  EXPECT_EQ(HeaderOf(sent[1], "Authorization"), "Bearer t2");
  EXPECT_EQ(sent[1].url, sent[0].url);
}

TEST_F(HttpDocumentStoreTest, SecondRefusalOrNoRenewalEndsWithTheServersMessage) {
  replies_.push_back(HttpResponse{401, R"({"error":{"message":"first"}})"});
  // A second 401 uses up the single retry: its message is the one reported, and the count of
  // renewals stays at 1.
  replies_.push_back(HttpResponse{401, R"({"error":{"message":"second"}})"});
  auto twice = store_.Root().Child("User/x").Read();
  EXPECT_EQ(twice.Error(), "second");
  EXPECT_EQ(authorization_->renewals, 1);

  // Now the renewal itself fails. The caller gets the server's text from the 401, not the
  // renewal's error, and nothing is sent again: two requests from the read and one from this write
  // make 3.
  authorization_->renewable = false;
  replies_.push_back(HttpResponse{401, R"({"error":{"message":"refused"}})"});
  auto unrenewable = store_.Root().Child("User/x").Write("{}");
  EXPECT_EQ(unrenewable.Error(), "refused");
  EXPECT_EQ(transport_->Sent().size(), 3u);
}

TEST_F(HttpDocumentStoreTest, NoAuthorizationMeansNoRequest) {
  auto signed_out = std::make_shared<CountingAuthorization>();
  // Header() already fails here, so the read faults with that error before the transport is
  // reached.
  struct NoUser : cloud::RequestAuthorization {
    tasks::Task<std::string> Header() override { return tasks::Task<std::string>::FromError("no user is signed in"); }
    tasks::Task<std::string> RenewedHeader() override { return Header(); }
  };
  cloud::HttpDocumentStore store(transport_, "http://server.test", std::make_shared<NoUser>());
  auto task = store.Root().Child("User/x").Read();
  EXPECT_EQ(task.Error(), "no user is signed in");
  EXPECT_TRUE(transport_->Sent().empty());
}

TEST_F(HttpDocumentStoreTest, AdminKeyIsSentAndNeverRenewed) {
  cloud::HttpDocumentStore admin(transport_, "http://server.test", cloud::AdminAuthorization("key-from-file"));
  // Only one reply is queued. A repeated request would get the default 200 and the read would
  // succeed, so both the error and the count of 1 show that there was no retry.
  replies_.push_back(HttpResponse{401, R"({"error":{"message":"bad admin key"}})"});
  auto task = admin.Root().Child("GiftsID/x").Read();
  EXPECT_EQ(task.Error(), "bad admin key");
  auto sent = transport_->Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(HeaderOf(sent[0], "Authorization"), "Admin key-from-file");
}

TEST_F(HttpDocumentStoreTest, AnalyticsEventCarriesNameAndParams) {
  cloud::HttpAnalyticsService analytics(transport_, "http://server.test", authorization_);
  replies_.push_back(HttpResponse{200, "{}"});
  auto task = analytics.LogEvent("select_content", {{"item_id", "MuiltyplayerClick"}});
  ASSERT_TRUE(task.IsCompletedSuccessfully()) << task.Error();
  auto sent = transport_->Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].url, "http://server.test/analytics/event");
  // Both sides are compared as parsed JSON, so key order and spacing in the body do not matter.
  EXPECT_EQ(nlohmann::json::parse(sent[0].body),
            (nlohmann::json{{"name", "select_content"}, {"params", {{"item_id", "MuiltyplayerClick"}}}}));
  EXPECT_EQ(HeaderOf(sent[0], "Authorization"), "Bearer t1");
}

}  // namespace
}  // namespace cloud_test
