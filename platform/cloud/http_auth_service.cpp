/*
 * Keeps one signed-in user in memory and in a credentials file, and talks to the auth server
 * through JSON POSTs. The sign-in calls share SignInCall, which turns a reply into Credentials and
 * adopts them; GetIdToken hands out the stored token until its refresh time and then goes through
 * RefreshIdToken. They all work on one shared State, whose mutex guards the user, the refresh in
 * flight and the last storage problem. Replies arrive through continuations that hold the State,
 * and a refresh reply is applied only if the user still has the refresh token it was sent with.
 */
#include "platform/cloud/http_auth_service.h"

#include <chrono>
#include <mutex>
#include <utility>

#include "platform/cloud/credentials.h"
#include "platform/cloud/server_reply.h"
#include "platform/cloud/task_chain.h"
#include "platform/cloud/token_reply.h"
#include "platform/cloud/url.h"

namespace cloud {

namespace {

constexpr const char* kEmailProvider = "Vorkan";
constexpr const char* kGoogleProvider = "Google";
constexpr const char* kNotSignedIn = "no user is signed in";

std::int64_t SystemNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

AuthUser UserOf(const Credentials& c) { return AuthUser{c.uid, c.email, c.provider}; }

}  // namespace

// Held by shared_ptr and captured by the continuations, so a reply that arrives after the service
// is destroyed still finds valid memory. The fields above the mutex are set in the constructor and
// just read afterwards, which is why they need no lock.
struct HttpAuthService::State {
  std::shared_ptr<HttpTransport> transport;
  std::string base_url;
  std::filesystem::path file;
  std::function<std::int64_t()> now_ms;

  mutable std::mutex mutex;  // guards the fields below
  std::optional<Credentials> current;
  std::optional<tasks::Task<std::string>> refreshing;
  std::string storage_problem;

  std::string Url(const char* path) const { return JoinUrl(base_url, path); }

  // Makes `c` the current user and stores it.
  void Adopt(const Credentials& c) {
    std::lock_guard lock(mutex);
    current = c;
    // A refresh still running belongs to the previous user; forgetting it keeps RefreshIdToken
    // from handing that user's token to callers of the new one.
    refreshing.reset();
    Store();
  }

  // Applies refreshed tokens, unless another user has signed in meanwhile.
  void ApplyRefresh(const std::string& old_refresh_token, const TokenReply& tokens, std::int64_t issued_ms) {
    std::lock_guard lock(mutex);
    // The refresh token identifies the session. If A's refresh is in flight while A signs out and
    // B signs in, the tokens differ and B's credentials stay untouched.
    if (!current || current->refresh_token != old_refresh_token) return;
    current->id_token = tokens.id_token;
    current->refresh_token = tokens.refresh_token;
    current->expires_at_ms = RefreshTime(issued_ms, tokens.expires_in_ms);
    Store();
  }

  // Signs out locally when the server refused the refresh token of the current user.
  void DropRefused(const std::string& refused_refresh_token) {
    std::lock_guard lock(mutex);
    // As in ApplyRefresh, a late refusal must not sign out somebody who signed in after the
    // request was sent.
    if (!current || current->refresh_token != refused_refresh_token) return;
    current.reset();
    Remove();
  }

  // Forgets the current user and its file; returns who it was.
  std::optional<Credentials> Forget() {
    std::lock_guard lock(mutex);
    std::optional<Credentials> was = std::move(current);
    // Moving from an optional leaves it engaged with a moved-from value, so without this reset
    // CurrentUser would still report a user.
    current.reset();
    refreshing.reset();
    Remove();
    return was;
  }

  // Writes the current user to the file (mutex held).
  void Store() {
    // A disk failure does not fail the sign-in or refresh: the user stays current in memory, and
    // the reason is kept for StorageProblem until a later save or removal succeeds. Callers must
    // have set current, since it is dereferenced here.
    try {
      SaveCredentials(file, *current);
      storage_problem.clear();
    } catch (const std::exception& e) {
      storage_problem = e.what();
    }
  }

  // Deletes the file (mutex held).
  void Remove() {
    try {
      RemoveCredentials(file);
      storage_problem.clear();
    } catch (const std::exception& e) {
      storage_problem = e.what();
    }
  }
};

namespace {

// POSTs a refresh token and reads the new tokens.
tasks::Task<TokenReply> RequestTokenRefresh(HttpTransport& transport, const std::string& url,
                                            const std::string& refresh_token) {
  return detail::Map(transport.Send(JsonPost(url, {{"refreshToken", refresh_token}})),
                     [](const HttpResponse& reply) { return ReadTokenReply(ReplyObject(reply)); });
}

}  // namespace

HttpAuthService::HttpAuthService(std::shared_ptr<HttpTransport> transport, std::string base_url, HttpAuthOptions options)
    : state_(std::make_shared<State>()) {
  state_->transport = std::move(transport);
  state_->base_url = std::move(base_url);
  state_->file = options.data_folder / kCredentialsFileName;
  // The clock is callable from here on, so the places that read it do not test for an empty
  // function.
  state_->now_ms = options.now_ms ? std::move(options.now_ms) : std::function<std::int64_t()>(SystemNowMs);
  state_->current = LoadCredentials(state_->file, &state_->storage_problem);
}

HttpAuthService::~HttpAuthService() = default;

std::optional<AuthUser> HttpAuthService::CurrentUser() const {
  std::lock_guard lock(state_->mutex);
  if (!state_->current) return std::nullopt;
  return UserOf(*state_->current);
}

namespace {

// Sends a sign-in style request and makes its account the current user.
template <class AdoptFn>
tasks::Task<AuthUser> SignInCall(HttpTransport& transport, HttpRequest request, std::string provider,
                                 std::function<std::int64_t()> now_ms, AdoptFn adopt) {
  return detail::Map(transport.Send(std::move(request)), [provider = std::move(provider), now_ms, adopt](const HttpResponse& reply) {
    nlohmann::json body = ReplyObject(reply);
    TokenReply tokens = ReadTokenReply(body);
    Credentials c;
    c.uid = RequiredString(body, "uid");
    // RequiredString accepts an empty string, but an account without an id is unusable, so it is
    // rejected before anything is adopted.
    if (c.uid.empty()) throw ServerError(reply.status, "malformed reply from the server (empty uid)");
    // The email is optional: when it is absent or not a string, the field keeps its default and
    // the sign-in still succeeds.
    auto email = body.find("email");
    if (email != body.end() && email->is_string()) c.email = email->get<std::string>();
    c.provider = provider;
    c.id_token = tokens.id_token;
    c.refresh_token = tokens.refresh_token;
    c.expires_at_ms = RefreshTime(now_ms(), tokens.expires_in_ms);
    // Runs before the result is returned, so whoever sees the task complete already finds the user
    // current. Everything that can reject the reply comes earlier, and a bad reply leaves the
    // previous user in place.
    adopt(c);
    return UserOf(c);
  });
}

}  // namespace

tasks::Task<AuthUser> HttpAuthService::CreateUser(const std::string& email, const std::string& password) {
  auto state = state_;
  return SignInCall(*state->transport, JsonPost(state->Url("/auth/signup"), {{"email", email}, {"password", password}}),
                    kEmailProvider, state->now_ms, [state](const Credentials& c) { state->Adopt(c); });
}

tasks::Task<AuthUser> HttpAuthService::SignIn(const std::string& email, const std::string& password) {
  auto state = state_;
  return SignInCall(*state->transport, JsonPost(state->Url("/auth/signin"), {{"email", email}, {"password", password}}),
                    kEmailProvider, state->now_ms, [state](const Credentials& c) { state->Adopt(c); });
}

tasks::Task<AuthUser> HttpAuthService::SignInWithGoogle(const std::string& google_id_token) {
  auto state = state_;
  return SignInCall(*state->transport, JsonPost(state->Url("/auth/signin/google"), {{"idToken", google_id_token}}),
                    kGoogleProvider, state->now_ms, [state](const Credentials& c) { state->Adopt(c); });
}

tasks::Task<tasks::Unit> HttpAuthService::SignOut() {
  auto state = state_;
  // The local sign-out comes first and does not depend on the network; the copy returned supplies
  // the tokens for the server call. With nobody signed in there is no session to end and nothing
  // is sent.
  std::optional<Credentials> was = state->Forget();
  if (!was) return tasks::Task<tasks::Unit>::FromResult({});
  auto send = [state](const std::string& id_token) {
    return state->transport->Send(
        JsonPost(state->Url("/auth/signout"), nlohmann::json::object(), "Bearer " + id_token));
  };
  // The server needs a live ID token to end the session: when it refuses the
  // stored one, get a fresh one with the refresh token and try once more.
  auto sent = detail::Then(send(was->id_token), [state, send, refresh_token = was->refresh_token](const HttpResponse& reply) {
    if (reply.status != 401) return tasks::Task<HttpResponse>::FromResult(reply);
    // These new tokens are used for this one request and not stored, because the user is already
    // forgotten locally. A second 401 is not retried.
    return detail::Then(RequestTokenRefresh(*state->transport, state->Url("/auth/refresh"), refresh_token),
                        [send](const TokenReply& tokens) { return send(tokens.id_token); });
  });
  return detail::Map(sent, [](const HttpResponse& reply) {
    CheckedBody(reply);
    return tasks::Unit{};
  });
}

tasks::Task<std::string> HttpAuthService::GetIdToken() {
  {
    // The lock ends with this block because RefreshIdToken takes the same mutex, which is not
    // recursive; calling it with the lock held would deadlock.
    std::lock_guard lock(state_->mutex);
    if (!state_->current) return tasks::Task<std::string>::FromError(kNotSignedIn);
    // The comparison is strict: with expires_at_ms at 5000, a call at 4999 gets the stored token
    // and one at 5000 starts a refresh.
    if (state_->now_ms() < state_->current->expires_at_ms)
      return tasks::Task<std::string>::FromResult(state_->current->id_token);
  }
  return RefreshIdToken();
}

tasks::Task<std::string> HttpAuthService::RefreshIdToken() {
  auto state = state_;
  tasks::TaskSource<std::string> source;
  std::string refresh_token;
  {
    std::lock_guard lock(state->mutex);
    if (!state->current) return tasks::Task<std::string>::FromError(kNotSignedIn);
    // Only a refresh still running is shared. A completed one is passed over, so a caller whose
    // new token was refused as well gets another request.
    if (state->refreshing && !state->refreshing->IsCompleted()) return *state->refreshing;
    refresh_token = state->current->refresh_token;
    // Published under the same lock as the check above, so two threads cannot both find no refresh
    // running and send the same refresh token twice.
    state->refreshing = source.GetTask();
  }
  // Read before sending, so the token's lifetime is counted from the request and a slow reply
  // cannot make it look valid for longer.
  std::int64_t issued_ms = state->now_ms();
  // Sent after the lock is released, since the continuation locks the mutex again through
  // DropRefused and ApplyRefresh.
  state->transport->Send(JsonPost(state->Url("/auth/refresh"), {{"refreshToken", refresh_token}}))
      .ContinueWith([state, source, refresh_token, issued_ms](const tasks::Task<HttpResponse>& sent) mutable {
        if (sent.IsCanceled()) {
          source.SetCanceled();
          return;
        }
        // A transport failure says nothing about the refresh token, so the user stays signed in
        // and a later call can try again.
        if (sent.IsFaulted()) {
          source.SetError(sent.Error());
          return;
        }
        const HttpResponse& reply = sent.Result();
        // A refresh token that the server refuses will never work again.
        if (reply.status == 400 || reply.status == 401) state->DropRefused(refresh_token);
        // A refused reply also comes through here: ReplyObject throws for its status, and the
        // waiting callers get the server's message as their error.
        try {
          TokenReply tokens = ReadTokenReply(ReplyObject(reply));
          state->ApplyRefresh(refresh_token, tokens, issued_ms);
          // Set after ApplyRefresh, so a waiter that calls GetIdToken straight away finds the new
          // token stored.
          source.SetResult(tokens.id_token);
        } catch (const std::exception& e) {
          source.SetError(e.what());
        }
      });
  return source.GetTask();
}

std::string HttpAuthService::StorageProblem() const {
  std::lock_guard lock(state_->mutex);
  return state_->storage_problem;
}

}  // namespace cloud
