/*
 * Answers the account endpoints: sign-up, sign-in by password or Google token, refresh, sign-out
 * and the caller's identity. A handler checks the request body or the authorization first, then
 * reads accounts directly and awaits hashing and durable writes as tasks that resume it. The paths
 * that open a session end in session(), which signs an ID token and returns it with a refresh
 * token whose digest has been stored by then. Handlers share one AuthEndpoints object, which holds
 * references to the services and no state of its own for a request.
 */
#include "server/auth/auth_handlers.h"

#include <nlohmann/json.hpp>

#include "server/auth/accounts.h"
#include "server/auth/dev_google.h"
#include "server/auth/disabled_accounts.h"
#include "server/auth/email.h"
#include "server/auth/google_verifier.h"
#include "server/auth/password_hasher.h"
#include "server/auth/failure_limit.h"
#include "server/clock/wall_clock.h"
#include "server/http/router.h"
#include "server/store/json_check.h"
#include "server/tokens/authenticator.h"
#include "server/tokens/id_token.h"
#include "server/tokens/random_id.h"

namespace vorkan::server {
namespace {

using Json = nlohmann::ordered_json;

// Refusal texts sent to the client with status 400.
constexpr std::string_view kNoEmail = "An email address must be provided.";
constexpr std::string_view kNoPassword = "A password must be provided.";
constexpr std::string_view kBadEmail = "The email address is badly formatted.";
constexpr std::string_view kEmailTaken = "The email address is already in use by another account.";
constexpr std::string_view kNoUser =
    "There is no user record corresponding to this identifier. The user may have been deleted.";
constexpr std::string_view kWrongPassword = "The password is invalid or the user does not have a password.";
constexpr std::size_t kMinPasswordLength = 6;
// Longer passwords are refused before any hashing, which bounds the work one request can cause.
constexpr std::size_t kMaxPasswordLength = 4096;

// A string member of a JSON object body; "" when missing or not a string.
std::string string_member(const Json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Valid JSON that is not an object, such as an array or a number, is refused like a body that does
// not parse, so callers can look up members without further checks.
std::optional<Json> object_body(const Request& request) {
  auto parsed = parse_json(request.body);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return parsed;
}

// The checked e-mail and password of a sign-up or sign-in body, or the refusal.
struct Credentials {
  // Normalised on reading, so look-ups, stored accounts and failure counts all use the same form.
  std::string email;
  std::string password;
};
// The first failing check decides the message, so an empty e-mail is reported before an empty
// password, and both before a badly formed address. The minimum length applies only to new
// accounts: a password of 5 is refused at sign-up, while at sign-in it goes on to the hash check
// like another wrong one.
std::variant<Credentials, Response> read_credentials(const Request& request, bool new_account) {
  auto body = object_body(request);
  if (!body) return error_response(400, kBadJson);
  Credentials c{normalize_email(string_member(*body, "email")), string_member(*body, "password")};
  if (c.email.empty()) return error_response(400, kNoEmail);
  if (c.password.empty()) return error_response(400, kNoPassword);
  if (!is_well_formed_email(c.email)) return error_response(400, kBadEmail);
  if (c.password.size() > kMaxPasswordLength) return error_response(400, kWrongPassword);
  if (new_account && c.password.size() < kMinPasswordLength) return error_response(400, kPasswordTooShort);
  return c;
}

class AuthEndpoints {
 public:
  explicit AuthEndpoints(const AuthDependencies& deps) : d_(deps) {}

  // Looks the address up before hashing, so a known address does not cost a hash. That look-up is
  // not final: another sign-up may store the address while this one waits for its hash, and then
  // create answers EmailTaken, which gives the same refusal.
  Task<Response> signup(Request& request) const {
    auto creds = read_credentials(request, true);
    if (auto* refused = std::get_if<Response>(&creds)) co_return std::move(*refused);
    Credentials c = std::get<Credentials>(std::move(creds));
    const AccountLookup existing = d_.accounts.find_by_email(c.email);
    if (existing.failed) co_return error_response(500, kInternalError);
    if (existing.account) co_return error_response(400, kEmailTaken);
    std::optional<std::string> hash = co_await hash_of(std::move(c.password));
    if (!hash) co_return error_response(500, kInternalError);
    const Account account{random_uid(), c.email, "Vorkan", *hash, {}};
    const NewRefresh refresh = new_refresh(account.uid);
    const Accounts::CreateStatus status = co_await created(account, refresh.record);
    // The refresh token was stored together with the account, so the session is built directly and
    // not through start_session, which would add a second token.
    if (status == Accounts::CreateStatus::Created) co_return session(account, refresh.token, std::nullopt);
    if (status == Accounts::CreateStatus::EmailTaken) co_return error_response(400, kEmailTaken);
    co_return error_response(500, kInternalError);
  }

  // Checks the limits, then the account, then the password. A failure is counted only when a
  // password was actually checked and did not match; malformed bodies, blocked attempts and
  // unreadable rows add nothing.
  Task<Response> signin(Request& request) const {
    auto creds = read_credentials(request, false);
    if (auto* refused = std::get_if<Response>(&creds)) co_return std::move(*refused);
    Credentials c = std::get<Credentials>(std::move(creds));
    // A reference into the request, used again after the password check, so the request must stay
    // alive until this coroutine ends.
    const std::string& address = request.client_address;
    // The separator keeps the two parts apart: without it, "ab" with "c" and "a" with "bc" would
    // share one count.
    const std::string pair = c.email + '\n' + address;
    // Asked before the look-up and the hash, so a blocked attempt costs neither.
    if (d_.failures_by_account_and_address.blocked(pair) || d_.failures_by_account.blocked(c.email) ||
        d_.failures_by_address.blocked(address))
      co_return error_response(400, kTooManyAttempts);
    const AccountLookup lookup = d_.accounts.find_by_email(c.email);
    // A row that cannot be used is not "no such account": that would let
    // somebody sign up again with the address and orphan the profile.
    if (lookup.failed) co_return error_response(500, kInternalError);
    const std::optional<Account>& account = lookup.account;
    // An unknown address is checked against a decoy hash (the empty one):
    // both refusals take the time of one check.
    std::string hash;
    if (account) hash = account->password_hash;
    const bool matches = co_await password_matches(std::move(hash), std::move(c.password));
    if (!matches) {
      d_.failures_by_account_and_address.record_failure(pair);
      d_.failures_by_account.record_failure(c.email);
      d_.failures_by_address.record_failure(address);
      const std::string_view refusal = account ? kWrongPassword : kNoUser;
      co_return error_response(400, refusal);
    }
    // Only the count for this account from this address is cleared. The two wider counts stay, so
    // signing in to one account does not wipe the failures its address collected on others.
    d_.failures_by_account_and_address.clear(pair);
    co_return co_await start_session(*account, std::nullopt);
  }

  // The subject in the token, not the e-mail, decides which account is meant. A known subject gets
  // the stored account, with the e-mail kept there; an unknown one gets a new account. isNewUser
  // is true only when this very request created the account.
  Task<Response> signin_google(Request& request) const {
    auto body = object_body(request);
    if (!body) co_return error_response(400, kBadJson);
    const std::optional<GoogleIdentity> identity =
        d_.google.verify(string_member(*body, "idToken"), d_.clock.now_seconds());
    if (!identity) co_return error_response(400, kBadGoogleToken);
    const AccountLookup known = d_.accounts.find_by_google_subject(identity->subject);
    if (known.failed) co_return error_response(500, kInternalError);
    if (known.account) co_return co_await start_session(*known.account, false);
    const Account account{random_uid(), normalize_email(identity->email), "Google", {}, identity->subject};
    const NewRefresh refresh = new_refresh(account.uid);
    const Accounts::CreateStatus status = co_await created(account, refresh.record);
    if (status == Accounts::CreateStatus::Created) co_return session(account, refresh.token, true);
    // Another sign-in created the account first: continue with that one.
    const AccountLookup first = status == Accounts::CreateStatus::SubjectTaken
                                    ? d_.accounts.find_by_google_subject(account.google_subject)
                                    : AccountLookup{};
    // Any status other than SubjectTaken leaves `first` empty and ends in the 500 below.
    if (first.account) co_return co_await start_session(*first.account, false);
    co_return error_response(500, kInternalError);
  }

  // Exchanges a refresh token for a new one, so each token works once. The owner is known only
  // from the rotation, which is why the account and its disabled state are looked up after it; by
  // then the old token has already been replaced.
  Task<Response> refresh(Request& request) const {
    auto body = object_body(request);
    if (!body) co_return error_response(400, kBadJson);
    const std::string token = string_member(*body, "refreshToken");
    // The length is bounded before the digest is computed; a token of 256 still passes.
    if (token.empty() || token.size() > 256) co_return error_response(400, kBadRefreshToken);
    // The uid is left empty because the owner is not known yet; rotate_refresh fills it in from
    // the old token's row.
    const NewRefresh fresh = new_refresh("");
    std::string digest = secret_digest(token);
    const RefreshRotation rotation = co_await rotated(std::move(digest), fresh.record);
    if (rotation.status == RefreshRotation::Status::Unknown) co_return error_response(400, kBadRefreshToken);
    if (rotation.status == RefreshRotation::Status::Failed) co_return error_response(500, kInternalError);
    const AccountLookup owner = d_.accounts.find_by_uid(rotation.uid);
    if (owner.failed) co_return error_response(500, kInternalError);
    // The token was valid but its account no longer exists, so the client is told the token is bad
    // and not that the server failed.
    if (!owner.account) co_return error_response(400, kBadRefreshToken);
    if (auto refused = refusal_if_disabled(*owner.account)) co_return std::move(*refused);
    co_return session(*owner.account, fresh.token, std::nullopt);
  }

  // Answers from the claims in the token alone, without reading the account store.
  Response me(const Request& request) const {
    Identity id = d_.authenticator.identify(request.authorization);
    if (id.kind != Identity::Player) return error_response(401, kUnauthorized);
    Json j = {{"uid", id.claims.uid}, {"email", id.claims.email}, {"provider", id.claims.provider}};
    return json_response(j.dump());
  }

  // Revokes all of the account's refresh tokens, so its sessions on other devices can no longer be
  // refreshed either.
  Task<Response> signout(Request& request) const {
    const Identity id = d_.authenticator.identify(request.authorization);
    if (id.kind != Identity::Player) co_return error_response(401, kUnauthorized);
    const bool revoked = co_await all_revoked(id.claims.uid);
    co_return revoked ? json_response("{}") : error_response(500, kInternalError);
  }

  // Uses dev_google without a null test, which holds because add_auth_routes adds this route only
  // when an issuer is set.
  Response dev_google_token(const Request& request) const {
    auto body = object_body(request);
    if (!body) return error_response(400, kBadJson);
    std::string email = normalize_email(string_member(*body, "email"));
    if (email.empty()) return error_response(400, kNoEmail);
    if (!is_well_formed_email(email)) return error_response(400, kBadEmail);
    std::string token = d_.dev_google->issue(email, d_.clock.now_seconds());
    if (token.empty()) return error_response(500, kInternalError);
    return json_response(Json{{"idToken", token}}.dump());
  }

 private:
  // A refresh token handed to the client, and the record stored for it.
  struct NewRefresh {
    std::string token;
    RefreshRecord record;
  };
  // The client gets the token itself, while the record holds only its digest. refresh() applies
  // the same secret_digest to what the client sends back and so finds the row. With the clock at
  // 1000 and a lifetime of 3600, expires_at is 4600.
  NewRefresh new_refresh(const std::string& uid) const {
    std::string token = random_secret();
    RefreshRecord record{secret_digest(token), uid, d_.clock.now_seconds() + d_.refresh_lifetime_seconds};
    return {std::move(token), std::move(record)};
  }

  // The slow steps, each awaited by the handlers above: hashing and checking
  // on the hasher's threads, durable writes on the store's.
  Task<std::optional<std::string>> hash_of(std::string password) const {
    // This and the helpers below are plain functions that return a task, so their parameters are
    // gone once they return. The lambda therefore owns its values, and is mutable where it moves
    // them on.
    return callback_result<std::optional<std::string>>(
        [this, password = std::move(password)](auto done) mutable { d_.hasher.hash(std::move(password), done); });
  }
  Task<bool> password_matches(std::string hash, std::string password) const {
    return callback_result<bool>([this, hash = std::move(hash), password = std::move(password)](auto done) mutable {
      d_.hasher.verify(std::move(hash), std::move(password), done);
    });
  }
  Task<Accounts::CreateStatus> created(const Account& account, const RefreshRecord& refresh) const {
    return callback_result<Accounts::CreateStatus>(
        [this, account, refresh](auto done) { d_.accounts.create(account, refresh, done); });
  }
  Task<bool> refresh_added(const RefreshRecord& refresh) const {
    return callback_result<bool>([this, refresh](auto done) { d_.accounts.add_refresh(refresh, done); });
  }
  Task<RefreshRotation> rotated(std::string old_digest, const RefreshRecord& fresh) const {
    return callback_result<RefreshRotation>(
        [this, old_digest = std::move(old_digest), fresh](auto done) mutable {
          // The time is read when the rotation is handed to the store, and expiry is judged
          // against that moment even if the write waits in the queue.
          d_.accounts.rotate_refresh(std::move(old_digest), d_.clock.now_seconds(), fresh, done);
        });
  }
  Task<bool> all_revoked(const std::string& uid) const {
    return callback_result<bool>([this, uid](auto done) { d_.accounts.revoke_all(uid, done); });
  }

  // The refusal of a session for a disabled account (or one whose state cannot be read).
  std::optional<Response> refusal_if_disabled(const Account& account) const {
    const std::optional<bool> disabled = d_.disabled.disabled(account.uid);
    if (!disabled) return error_response(500, kInternalError);
    if (*disabled) return error_response(400, kAccountDisabled);
    return std::nullopt;
  }

  // Stores a new refresh token for an existing account; the session reply.
  Task<Response> start_session(const Account& account, std::optional<bool> is_new) const {
    if (auto refused = refusal_if_disabled(account)) co_return std::move(*refused);
    const NewRefresh refresh = new_refresh(account.uid);
    const bool stored = co_await refresh_added(refresh.record);
    co_return stored ? session(account, refresh.token, is_new) : error_response(500, kInternalError);
  }

  // Expects the refresh token's record to be stored already. The ID token runs from now for the
  // configured lifetime: at 1000 with a lifetime of 3600 it ends at 4600, and expiresIn carries
  // the 3600.
  Response session(const Account& account, const std::string& refresh, std::optional<bool> is_new) const {
    auto now = d_.clock.now_seconds();
    TokenClaims claims{account.uid, account.email, account.provider, now, now + d_.token_lifetime_seconds};
    Json j = {{"uid", account.uid},
              {"email", account.email},
              {"idToken", d_.signer.sign(claims)},
              {"refreshToken", refresh},
              {"expiresIn", d_.token_lifetime_seconds}};
    // Left out of the reply unless the caller passes a value, so only Google sign-ins have
    // isNewUser; sign-up, password sign-in and refresh pass none.
    if (is_new) j["isNewUser"] = *is_new;
    return json_response(j.dump());
  }

  AuthDependencies d_;
};

}  // namespace

void add_auth_routes(Router& router, const AuthDependencies& deps) {
  // The routes share ownership of this object. Handlers still use it through `this` after
  // resuming, so the routes must stay in place while requests are running.
  auto e = std::make_shared<AuthEndpoints>(deps);
  router.add("POST", "/auth/signup", [e](Request& r) { return e->signup(r); });
  router.add("POST", "/auth/signin", [e](Request& r) { return e->signin(r); });
  router.add("POST", "/auth/signin/google", [e](Request& r) { return e->signin_google(r); });
  router.add("POST", "/auth/refresh", [e](Request& r) { return e->refresh(r); });
  router.add("GET", "/auth/me", [e](const Request& r) { return e->me(r); });
  router.add("POST", "/auth/signout", [e](Request& r) { return e->signout(r); });
  if (deps.dev_google) router.add("POST", "/dev/google/token", [e](const Request& r) { return e->dev_google_token(r); });
}

}  // namespace vorkan::server
