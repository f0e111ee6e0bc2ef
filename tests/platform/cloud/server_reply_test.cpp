/*
 * Checks how a reply's status and body become either an error text or a parsed object. The tests
 * build their replies in place from a status and a raw body, and share no state.
 */
#include "platform/cloud/server_reply.h"

#include <gtest/gtest.h>

namespace cloud_test {

namespace {

TEST(ReplyErrorTest, UsesTheServersMessageElseTheStatus) {
  struct Case {
    int status;
    std::string body;
    std::optional<std::string> error;
  };
  // An error status without a string at error.message falls back to the status: 404 with
  // {"error":"flat"} gives "HTTP 404". A 302 counts as an error too, while 200 and an empty 204
  // give none.
  const Case cases[] = {
      {200, "{}", std::nullopt},
      {204, "", std::nullopt},
      {400, R"({"error":{"message":"The email address is badly formatted."}})", "The email address is badly formatted."},
      {403, R"({"error":{"message":"Permission denied"}})", "Permission denied"},
      {500, "<html>oops</html>", "HTTP 500"},
      {404, R"({"error":"flat"})", "HTTP 404"},
      {400, R"({"error":{"message":17}})", "HTTP 400"},
      {302, "", "HTTP 302"},
  };
  // The body is printed because a failure in any case reports this same line.
  for (const auto& c : cases) EXPECT_EQ(cloud::ReplyError({c.status, c.body}), c.error) << c.body;
}

TEST(ReplyObjectTest, RefusesBodiesThatAreNotObjects) {
  EXPECT_EQ(cloud::ReplyObject({200, R"({"a":1})"})["a"], 1);
  for (const char* body : {"", "[]", "null", "{broken"}) EXPECT_THROW(cloud::ReplyObject({200, body}), cloud::ServerError);
}

TEST(ReplyObjectTest, ThrowsTheServerMessageForErrors) {
  try {
    cloud::ReplyObject({409, R"({"error":{"message":"taken"}})"});
    // FAIL() returns from the test, so this line is reached only if ReplyObject did not throw.
    FAIL();
  } catch (const cloud::ServerError& e) {
    EXPECT_STREQ(e.what(), "taken");
    EXPECT_EQ(e.status(), 409);
  }
}

}  // namespace

}  // namespace cloud_test
