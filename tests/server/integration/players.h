#pragma once
#include <gtest/gtest.h>

#include <string>

#include "tests/integration/support/accounts.h"
#include "tests/server/integration/http_client.h"

namespace vorkan::test {

// A signed-up account as the server reported it.
struct Player {
  std::string uid;
  std::string email;
  std::string id_token;
  std::string refresh_token;
};

// Signs up a new e-mail account; fails the test when the server refuses.
inline Player sign_up(HttpClient& http, const std::string& tag = "player") {
  std::string email = it::UniqueEmail(tag);
  auto reply = http.post("/auth/signup", {{"email", email}, {"password", "secret-pass"}});
  EXPECT_EQ(reply.status, 200) << reply.body;
  auto j = reply.json();
  if (!j.is_object()) return {};
  return {j.value("uid", ""), j.value("email", ""), j.value("idToken", ""), j.value("refreshToken", "")};
}

}  // namespace vorkan::test
