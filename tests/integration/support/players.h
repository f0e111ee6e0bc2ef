#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "tests/integration/support/http_client.h"

namespace integration_test {

// A signed-up account as the server reported it.
struct Player {
  std::string uid;
  std::string email;
  std::string id_token;
  std::string refresh_token;
};

// A fresh e-mail address for each call.
inline std::string unique_email(const std::string& tag) {
  static std::atomic<int> counter{0};
  return tag + std::to_string(counter++) + "@example.com";
}

// Signs up a new e-mail account; fails the test when the server refuses.
inline Player sign_up(HttpClient& http, const std::string& tag = "player") {
  std::string email = unique_email(tag);
  auto reply = http.post("/auth/signup", {{"email", email}, {"password", "secret-pass"}});
  EXPECT_EQ(reply.status, 200) << reply.body;
  auto j = reply.json();
  if (!j.is_object()) return {};
  return {j.value("uid", ""), j.value("email", ""), j.value("idToken", ""), j.value("refreshToken", "")};
}

}  // namespace integration_test
