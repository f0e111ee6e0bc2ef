#pragma once
// Accounts and sign-in. Failed calls fault their task with the service's own
// message text ("The email address is badly formatted."), which the game
// shows as an error key.

#include <optional>
#include <string>

#include "platform/tasks/task.h"

namespace cloud {

// The signed-in account. `provider` is the account type, "Vorkan" (e-mail and password) or "Google".
struct AuthUser {
  std::string uid;
  std::string email;
  std::string provider;
};

class AuthService {
 public:
  virtual ~AuthService() = default;
  // The signed-in user, if any (kept across restarts of the game).
  virtual std::optional<AuthUser> CurrentUser() const = 0;
  // Creates an e-mail account and signs it in.
  virtual tasks::Task<AuthUser> CreateUser(const std::string& email, const std::string& password) = 0;
  // Signs in with e-mail and password.
  virtual tasks::Task<AuthUser> SignIn(const std::string& email, const std::string& password) = 0;
  // Signs in with an ID token from Google sign-in.
  virtual tasks::Task<AuthUser> SignInWithGoogle(const std::string& google_id_token) = 0;
  // Forgets the current user at once and tells the service.
  virtual tasks::Task<tasks::Unit> SignOut() = 0;
  // A valid ID token of the current user, refreshed first when it has expired.
  virtual tasks::Task<std::string> GetIdToken() = 0;
};

}  // namespace cloud
