#include "server/auth/auth_handlers.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "server/auth/account_store.h"
#include "server/auth/dev_google.h"
#include "server/auth/email.h"
#include "server/auth/google_verifier.h"
#include "server/auth/password_hasher.h"
#include "server/auth/rate_limiter.h"
#include "server/http/router.h"
#include "server/store/json_check.h"
#include "server/tokens/authenticator.h"
#include "server/tokens/id_token.h"
#include "server/tokens/random_id.h"

namespace vorkan::server {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kNoEmail = "An email address must be provided.";
constexpr std::string_view kNoPassword = "A password must be provided.";
constexpr std::string_view kBadEmail = "The email address is badly formatted.";
constexpr std::string_view kEmailTaken = "The email address is already in use by another account.";
constexpr std::string_view kNoUser =
    "There is no user record corresponding to this identifier. The user may have been deleted.";
constexpr std::string_view kWrongPassword = "The password is invalid or the user does not have a password.";
constexpr std::size_t kMinPasswordLength = 6;
constexpr std::size_t kMaxPasswordLength = 4096;

std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A string member of a JSON object body; "" when missing or not a string.
std::string string_member(const Json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<Json> object_body(const Request& request) {
  auto parsed = parse_json(request.body);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return parsed;
}

// The checked e-mail and password of a sign-up or sign-in body, or the refusal.
struct Credentials {
  std::string email;
  std::string password;
};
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

  Outcome signup(const Request& request) const {
    auto creds = read_credentials(request, true);
    if (auto* refused = std::get_if<Response>(&creds)) return std::move(*refused);
    auto c = std::get<Credentials>(std::move(creds));
    if (d_.accounts.find_by_email(c.email)) return error_response(400, kEmailTaken);
    return Deferred([this, c = std::move(c)](Reply reply) mutable {
      std::string email = c.email;
      d_.hasher.hash(std::move(c.password), [this, email, reply](std::optional<std::string> hash) {
        if (!hash) return reply(error_response(500, kInternalError));
        Account account{random_uid(), email, "Vorkan", *hash, {}};
        auto [refresh, record] = new_refresh(account.uid);
        d_.accounts.create(account, record, [this, account, refresh, reply](AccountStore::CreateStatus s) {
          switch (s) {
            case AccountStore::CreateStatus::Created: return reply(session(account, refresh, std::nullopt));
            case AccountStore::CreateStatus::EmailTaken: return reply(error_response(400, kEmailTaken));
            default: return reply(error_response(500, kInternalError));
          }
        });
      });
    });
  }

  Outcome signin(const Request& request) const {
    auto creds = read_credentials(request, false);
    if (auto* refused = std::get_if<Response>(&creds)) return std::move(*refused);
    auto c = std::get<Credentials>(std::move(creds));
    const std::string address = request.client_address;
    if (d_.failures_by_email.blocked(c.email) || d_.failures_by_address.blocked(address))
      return error_response(400, kTooManyAttempts);
    auto account = d_.accounts.find_by_email(c.email);
    if (!account) {
      count_failure(c.email, address);
      return error_response(400, kNoUser);
    }
    return Deferred([this, c = std::move(c), account = std::move(*account), address](Reply reply) mutable {
      std::string hash = account.password_hash;
      d_.hasher.verify(std::move(hash), std::move(c.password), [this, account, address, reply](bool ok) {
        if (!ok) {
          count_failure(account.email, address);
          return reply(error_response(400, kWrongPassword));
        }
        d_.failures_by_email.clear(account.email);
        start_session(account, std::nullopt, reply);
      });
    });
  }

  Outcome signin_google(const Request& request) const {
    auto body = object_body(request);
    if (!body) return error_response(400, kBadJson);
    auto identity = d_.google.verify(string_member(*body, "idToken"), now_seconds());
    if (!identity) return error_response(400, kBadGoogleToken);
    if (auto account = d_.accounts.find_by_google_subject(identity->subject))
      return Deferred([this, account = *account](Reply reply) { start_session(account, false, reply); });
    return Deferred([this, identity = *identity](Reply reply) {
      Account account{random_uid(), normalize_email(identity.email), "Google", {}, identity.subject};
      auto [refresh, record] = new_refresh(account.uid);
      d_.accounts.create(account, record, [this, account, refresh, reply](AccountStore::CreateStatus s) {
        if (s == AccountStore::CreateStatus::Created) return reply(session(account, refresh, true));
        // Another sign-in created the account first: continue with that one.
        auto existing = d_.accounts.find_by_google_subject(account.google_subject);
        if (s == AccountStore::CreateStatus::SubjectTaken && existing) return start_session(*existing, false, reply);
        reply(error_response(500, kInternalError));
      });
    });
  }

  Outcome refresh(const Request& request) const {
    auto body = object_body(request);
    if (!body) return error_response(400, kBadJson);
    std::string token = string_member(*body, "refreshToken");
    if (token.empty() || token.size() > 256) return error_response(400, kBadRefreshToken);
    return Deferred([this, token](Reply reply) {
      auto [fresh, record] = new_refresh("");
      d_.accounts.rotate_refresh(secret_digest(token), now_seconds(), record,
                                 [this, fresh, reply](std::optional<std::string> uid) {
                                   auto account = uid ? d_.accounts.find_by_uid(*uid) : std::nullopt;
                                   if (!account) return reply(error_response(400, kBadRefreshToken));
                                   reply(session(*account, fresh, std::nullopt));
                                 });
    });
  }

  Outcome me(const Request& request) const {
    Identity id = d_.authenticator.identify(request.authorization);
    if (id.kind != Identity::Player) return error_response(401, kUnauthorized);
    Json j = {{"uid", id.claims.uid}, {"email", id.claims.email}, {"provider", id.claims.provider}};
    return json_response(j.dump());
  }

  Outcome signout(const Request& request) const {
    Identity id = d_.authenticator.identify(request.authorization);
    if (id.kind != Identity::Player) return error_response(401, kUnauthorized);
    return Deferred([this, uid = id.claims.uid](Reply reply) {
      d_.accounts.revoke_all(uid, [reply](bool ok) {
        reply(ok ? json_response("{}") : error_response(500, kInternalError));
      });
    });
  }

  Outcome dev_google_token(const Request& request) const {
    auto body = object_body(request);
    if (!body) return error_response(400, kBadJson);
    std::string email = normalize_email(string_member(*body, "email"));
    if (email.empty()) return error_response(400, kNoEmail);
    if (!is_well_formed_email(email)) return error_response(400, kBadEmail);
    std::string token = d_.dev_google->issue(email, now_seconds());
    if (token.empty()) return error_response(500, kInternalError);
    return json_response(Json{{"idToken", token}}.dump());
  }

 private:
  std::pair<std::string, RefreshRecord> new_refresh(const std::string& uid) const {
    std::string token = random_secret();
    return {token, RefreshRecord{secret_digest(token), uid, now_seconds() + d_.refresh_lifetime_seconds}};
  }

  void count_failure(const std::string& email, const std::string& address) const {
    d_.failures_by_email.record_failure(email);
    d_.failures_by_address.record_failure(address);
  }

  // Stores a new refresh token for an existing account and replies with the session.
  void start_session(const Account& account, std::optional<bool> is_new, const Reply& reply) const {
    auto [refresh, record] = new_refresh(account.uid);
    d_.accounts.add_refresh(record, [this, account, refresh, is_new, reply](bool ok) {
      reply(ok ? session(account, refresh, is_new) : error_response(500, kInternalError));
    });
  }

  Response session(const Account& account, const std::string& refresh, std::optional<bool> is_new) const {
    auto now = now_seconds();
    TokenClaims claims{account.uid, account.email, account.provider, now, now + d_.token_lifetime_seconds};
    Json j = {{"uid", account.uid},
              {"email", account.email},
              {"idToken", d_.signer.sign(claims)},
              {"refreshToken", refresh},
              {"expiresIn", d_.token_lifetime_seconds}};
    if (is_new) j["isNewUser"] = *is_new;
    return json_response(j.dump());
  }

  AuthDependencies d_;
};

}  // namespace

void add_auth_routes(Router& router, const AuthDependencies& deps) {
  auto e = std::make_shared<AuthEndpoints>(deps);
  router.add("POST", "/auth/signup", [e](const Request& r) { return e->signup(r); });
  router.add("POST", "/auth/signin", [e](const Request& r) { return e->signin(r); });
  router.add("POST", "/auth/signin/google", [e](const Request& r) { return e->signin_google(r); });
  router.add("POST", "/auth/refresh", [e](const Request& r) { return e->refresh(r); });
  router.add("GET", "/auth/me", [e](const Request& r) { return e->me(r); });
  router.add("POST", "/auth/signout", [e](const Request& r) { return e->signout(r); });
  if (deps.dev_google) router.add("POST", "/dev/google/token", [e](const Request& r) { return e->dev_google_token(r); });
}

}  // namespace vorkan::server
