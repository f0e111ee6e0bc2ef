#pragma once
// An in-memory authentication service for tests of single components:
// e-mail accounts with the service's own refusal texts, Google accounts
// (a token is "google:<email>"), a current user, scripted faults and
// calls held back until the test releases them.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/cloud/auth_service.h"
#include "tests/support/fakes/held_calls.h"

namespace test_support {

class FakeAuthService : public cloud::AuthService {
 public:
  // Refusal texts, as the real service words them.
  static constexpr const char* kNoEmail = "An email address must be provided.";
  static constexpr const char* kNoPassword = "A password must be provided.";
  static constexpr const char* kBadEmail = "The email address is badly formatted.";
  static constexpr const char* kEmailInUse = "The email address is already in use by another account.";
  static constexpr const char* kNoUser =
      "There is no user record corresponding to this identifier. The user may have been deleted.";
  static constexpr const char* kWrongPassword = "The password is invalid or the user does not have a password.";

  // Adds an e-mail account; returns its user id.
  std::string AddAccount(const std::string& email, const std::string& password) {
    std::lock_guard lock(mutex_);
    return AddLocked(email, password, "Vorkan");
  }
  // Makes `user` the signed-in user (absent: signed out).
  void SetCurrentUser(std::optional<cloud::AuthUser> user) {
    std::lock_guard lock(mutex_);
    current_ = std::move(user);
  }
  // The next call that signs in or creates an account faults with `message`.
  void FailNext(std::string message) {
    std::lock_guard lock(mutex_);
    next_fault_ = std::move(message);
  }
  // The next such call ends canceled.
  void CancelNext() {
    std::lock_guard lock(mutex_);
    cancel_next_ = true;
  }
  // While set, CurrentUser() throws (a service that cannot read its state).
  void SetCurrentUserThrows(bool on) {
    std::lock_guard lock(mutex_);
    current_throws_ = on;
  }
  // While held, calls stay running until ReleaseHeld().
  void SetHold(bool on) { held_.SetHold(on); }
  void ReleaseHeld() { held_.ReleaseHeld(); }
  int SignOutCalls() const {
    std::lock_guard lock(mutex_);
    return sign_outs_;
  }

  std::optional<cloud::AuthUser> CurrentUser() const override {
    std::lock_guard lock(mutex_);
    if (current_throws_) throw std::runtime_error("the service cannot read its state");
    return current_;
  }

  tasks::Task<cloud::AuthUser> CreateUser(const std::string& email, const std::string& password) override {
    return Answer([=, this]() -> Outcome {
      if (email.empty()) return {kNoEmail, {}};
      if (password.empty()) return {kNoPassword, {}};
      if (email.find('@') == std::string::npos) return {kBadEmail, {}};
      if (accounts_.count(email)) return {kEmailInUse, {}};
      AddLocked(email, password, "Vorkan");
      return {"", accounts_[email].user};
    });
  }

  tasks::Task<cloud::AuthUser> SignIn(const std::string& email, const std::string& password) override {
    return Answer([=, this]() -> Outcome {
      if (email.empty()) return {kNoEmail, {}};
      if (password.empty()) return {kNoPassword, {}};
      auto it = accounts_.find(email);
      if (it == accounts_.end()) return {kNoUser, {}};
      if (it->second.password != password) return {kWrongPassword, {}};
      return {"", it->second.user};
    });
  }

  tasks::Task<cloud::AuthUser> SignInWithGoogle(const std::string& google_id_token) override {
    return Answer([=, this]() -> Outcome {
      const std::string prefix = "google:";
      if (google_id_token.rfind(prefix, 0) != 0) return {"The Google ID token is invalid.", {}};
      std::string email = google_id_token.substr(prefix.size());
      if (!accounts_.count(email)) AddLocked(email, "", "Google");
      return {"", accounts_[email].user};
    });
  }

  tasks::Task<tasks::Unit> SignOut() override {
    std::lock_guard lock(mutex_);
    current_.reset();
    ++sign_outs_;
    return tasks::Task<tasks::Unit>::FromResult({});
  }

  tasks::Task<std::string> GetIdToken() override {
    std::lock_guard lock(mutex_);
    if (!current_) return tasks::Task<std::string>::FromError("no user is signed in");
    return tasks::Task<std::string>::FromResult("token-" + current_->uid);
  }

 private:
  struct Account {
    std::string password;
    cloud::AuthUser user;
  };
  struct Outcome {
    std::string error;
    cloud::AuthUser user;
  };

  std::string AddLocked(const std::string& email, const std::string& password, const std::string& provider) {
    Account& a = accounts_[email];
    a.password = password;
    a.user = {"uid" + std::to_string(++next_uid_), email, provider};
    return a.user.uid;
  }

  // Decides the call's outcome under the lock, then completes it (now or when released).
  tasks::Task<cloud::AuthUser> Answer(const std::function<Outcome()>& decide) {
    tasks::TaskSource<cloud::AuthUser> source;
    std::function<void()> complete;
    {
      std::lock_guard lock(mutex_);
      if (cancel_next_) {
        cancel_next_ = false;
        complete = [source]() mutable { source.SetCanceled(); };
      } else if (next_fault_) {
        complete = [source, message = *next_fault_]() mutable { source.SetError(message); };
        next_fault_.reset();
      } else {
        Outcome o = decide();
        if (!o.error.empty()) {
          complete = [source, message = o.error]() mutable { source.SetError(message); };
        } else {
          current_ = o.user;
          complete = [source, user = o.user]() mutable { source.SetResult(user); };
        }
      }
    }
    held_.Finish(std::move(complete));
    return source.GetTask();
  }

  mutable std::mutex mutex_;
  std::map<std::string, Account> accounts_;
  std::optional<cloud::AuthUser> current_;
  std::optional<std::string> next_fault_;
  bool cancel_next_ = false;
  bool current_throws_ = false;
  HeldCalls held_;
  int next_uid_ = 0;
  int sign_outs_ = 0;
};

}  // namespace test_support
