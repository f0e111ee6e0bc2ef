#pragma once
// The authentication client of our server (/auth/...). The signed-in user is
// kept in the credentials file of the data folder, so a new instance (the
// next run of the game) starts signed in; the ID token is refreshed through
// /auth/refresh when it has expired, before the call that needs it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/cloud/auth_service.h"
#include "platform/cloud/http_transport.h"

namespace cloud {

struct HttpAuthOptions {
  std::filesystem::path data_folder;       // holds the credentials file
  std::function<std::int64_t()> now_ms;    // Unix time in ms; the system clock when empty
};

class HttpAuthService final : public AuthService {
 public:
  // Reads the credentials file of `options.data_folder`; sends nothing yet.
  HttpAuthService(std::shared_ptr<HttpTransport> transport, std::string base_url, HttpAuthOptions options);
  ~HttpAuthService() override;

  // The user of the credentials file or of the last sign-in.
  std::optional<AuthUser> CurrentUser() const override;
  // POST /auth/signup; the new account becomes the current user.
  tasks::Task<AuthUser> CreateUser(const std::string& email, const std::string& password) override;
  // POST /auth/signin; the account becomes the current user.
  tasks::Task<AuthUser> SignIn(const std::string& email, const std::string& password) override;
  // POST /auth/signin/google; the account becomes the current user.
  tasks::Task<AuthUser> SignInWithGoogle(const std::string& google_id_token) override;
  // Deletes the credentials file at once, then POST /auth/signout.
  tasks::Task<tasks::Unit> SignOut() override;
  // The stored ID token, or a refreshed one once it has expired.
  tasks::Task<std::string> GetIdToken() override;

  // Gets a new ID token now, even one that has not expired (after the server
  // refused the current one). Concurrent callers share one refresh.
  tasks::Task<std::string> RefreshIdToken();
  // Why the credentials file could not be read or written ("" when fine).
  std::string StorageProblem() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace cloud
