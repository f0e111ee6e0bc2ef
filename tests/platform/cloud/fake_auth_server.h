/*
 * Answers authentication requests in memory, choosing the reply by the end of the URL. Sign-up,
 * both sign-ins and refresh share one helper that numbers the tokens, so the first issue gives
 * id-1 with rt-1 and the next id-2 with rt-2. The set of live refresh tokens links issuing to
 * refreshing, since a refresh is granted only for a token in that set. Nothing here is locked, so
 * calls must not overlap.
 */
#pragma once
// A scripted stand-in for the server's /auth endpoints: one account per
// e-mail with password "right", tokens numbered as they are issued.

#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "tests/platform/cloud/scripted_transport.h"

namespace cloud_test {

class FakeAuthServer {
 public:
  // Messages the fake answers with; the client must pass them on unchanged.
  static constexpr const char* kWrongPassword = "The password is invalid or the user does not have a password.";
  static constexpr const char* kBadRefresh = "INVALID_REFRESH_TOKEN";

  ScriptedReply Handle(const HttpRequest& request) {
    // Exceptions are off, so a body that is not JSON does not stop the paths that read no fields
    // from it.
    nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
    auto ends = [&](const std::string& path) {
      return request.url.size() >= path.size() && request.url.compare(request.url.size() - path.size(), path.size(), path) == 0;
    };
    if (ends("/auth/signup") || ends("/auth/signin")) {
      if (body.value("password", "") != "right") return Error(kWrongPassword);
      return Issue("uid-" + body.value("email", ""), body.value("email", ""), false);
    }
    if (ends("/auth/signin/google")) return Issue("google-uid", "g@example.test", true);
    if (ends("/auth/refresh")) {
      std::string token = body.value("refreshToken", "");
      if (!live_refresh_.count(token)) return Error(kBadRefresh);
      // A refresh token works once: using rt-1 a second time gets the refusal above.
      live_refresh_.erase(token);
      // With an empty uid the reply leaves out uid and email, so a client has to keep the ones it
      // got at sign-in.
      return Issue("", "", false);
    }
    if (ends("/auth/signout")) return HttpResponse{200, "{}"};
    return HttpResponse{404, R"({"error":{"message":"not found"}})"};
  }

  int expires_in = 3600;

 private:
  ScriptedReply Issue(const std::string& uid, const std::string& email, bool google) {
    ++issued_;
    std::string refresh = "rt-" + std::to_string(issued_);
    live_refresh_.insert(refresh);
    nlohmann::json reply = {{"idToken", "id-" + std::to_string(issued_)}, {"refreshToken", refresh}, {"expiresIn", expires_in}};
    if (!uid.empty()) {
      reply["uid"] = uid;
      reply["email"] = email;
    }
    if (google) reply["isNewUser"] = true;
    return HttpResponse{200, reply.dump()};
  }
  static ScriptedReply Error(const std::string& message) {
    return HttpResponse{400, nlohmann::json{{"error", {{"message", message}}}}.dump()};
  }

  int issued_ = 0;
  std::set<std::string> live_refresh_;
};

}  // namespace cloud_test
