#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "server/http/request.h"

namespace vorkan::server {

class Router;
class Accounts;
class PasswordHasher;
class IdTokenSigner;
class Authenticator;
class GoogleVerifier;
class DevGoogleIssuer;
class FailureLimit;
class DisabledAccounts;
class WallClock;
struct Account;

// Texts of the sign-in errors that are the server's own.
inline constexpr std::string_view kPasswordTooShort = "The password must be at least 6 characters long.";
inline constexpr std::string_view kTooManyAttempts = "Too many unsuccessful sign-in attempts. Please try again later.";
inline constexpr std::string_view kBadRefreshToken = "The refresh token is invalid or has expired.";
inline constexpr std::string_view kBadGoogleToken = "The Google ID token is invalid or has expired.";
inline constexpr std::string_view kAccountDisabled = "The user account has been disabled by an administrator.";

// Everything the account endpoints work with.
struct AuthDependencies {
  Accounts& accounts;
  PasswordHasher& hasher;
  const IdTokenSigner& signer;
  const Authenticator& authenticator;
  const GoogleVerifier& google;
  const DevGoogleIssuer* dev_google;  // null unless --dev-google
  // Failed sign-ins per (account, client address): the limit that keeps one
  // guesser out without keeping the owner out from elsewhere.
  FailureLimit& failures_by_account_and_address;
  // Failed sign-ins per account from every address, a far higher bound on
  // guessing from many addresses.
  FailureLimit& failures_by_account;
  FailureLimit& failures_by_address;
  // The accounts an operator disabled: they get no new session.
  DisabledAccounts& disabled;
  const WallClock& clock;
  std::int64_t token_lifetime_seconds;
  std::int64_t refresh_lifetime_seconds;
};

// Adds /auth/signup, /auth/signin, /auth/signin/google, /auth/refresh,
// /auth/me, /auth/signout and, with a development issuer, /dev/google/token.
void add_auth_routes(Router& router, const AuthDependencies& deps);

}  // namespace vorkan::server
