/*
 * Runs HTTP requests on one background thread that drives a libcurl multi handle. A submitted
 * request is queued under the mutex and the thread is woken; the thread moves it to its own
 * waiting list, starts it when its server may be tried, and settles its task once the transfer
 * ends. A server that could not be reached is tried again by one probe at a time after a growing
 * pause, and requests held back for it fail along with the probe. Only the incoming queue and the
 * stop flag are shared between threads.
 */
#include "platform/cloud/curl_http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "platform/cloud/url.h"

namespace cloud {

namespace {

using Clock = std::chrono::steady_clock;

// libcurl's global setup must come before its other calls; the once flag makes clients created on
// several threads at the same time wait for a single run of it.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// Why `request` cannot be sent, or "" when it can.
std::string RequestProblem(const HttpRequest& request) {
  if (request.method != "GET" && request.method != "POST" && request.method != "PUT" && request.method != "DELETE")
    return "unsupported HTTP method: " + request.method;
  if (request.url.rfind("http://", 0) != 0 && request.url.rfind("https://", 0) != 0)
    return "not an http(s) URL: " + request.url;
  if (HasLineBreak(request.url)) return "line break in URL";
  for (const auto& [name, value] : request.headers)
    if (name.empty() || HasLineBreak(name) || HasLineBreak(value) || name.find(':') != std::string::npos)
      return "malformed header: " + name;
  return "";
}

}  // namespace

// Held by shared pointer because the thread owns a reference too: the worker outlives a client
// that is dropped from one of its own continuations.
class CurlHttpClient::Worker : public std::enable_shared_from_this<CurlHttpClient::Worker> {
 public:
  explicit Worker(CurlHttpOptions options) : options_(options) {
    InitCurlOnce();
    multi_ = curl_multi_init();
    // Transfers beyond this limit queue inside libcurl, though they already count as active here.
    curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, options_.connections_per_host);
  }

  ~Worker() {
    if (multi_) curl_multi_cleanup(multi_);
  }

  // Starts the thread; it keeps the worker alive until it has finished.
  void Start() {
    // Cannot be done in the constructor: shared_from_this needs a shared pointer that already owns
    // the object.
    thread_ = std::thread([self = shared_from_this()] { self->Run(); });
  }

  // Asks the thread to cancel everything and end; waits for it unless called
  // from the worker thread itself (a continuation that drops the client).
  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    // Cuts short the poll in Run, which could otherwise sleep for up to a second before seeing the
    // flag.
    curl_multi_wakeup(multi_);
    // A thread cannot join itself. Detached, it still leaves Run's loop and cancels what is left.
    if (std::this_thread::get_id() == thread_.get_id())
      thread_.detach();
    else if (thread_.joinable())
      thread_.join();
  }

  // May be called from any thread. A malformed request gives a faulted task, not an exception, and
  // never reaches the worker.
  tasks::Task<HttpResponse> Submit(HttpRequest request) {
    Pending pending;
    // Taken before the move on the next line empties the URL.
    pending.origin = UrlOrigin(request.url);
    pending.request = std::move(request);
    tasks::Task<HttpResponse> task = pending.source.GetTask();
    if (std::string problem = RequestProblem(pending.request); !problem.empty()) {
      pending.source.SetError(problem);
      return task;
    }
    {
      std::lock_guard lock(mutex_);
      // Tested under the same lock as the push: a request is either queued in time for CancelAll's
      // last sweep or canceled below, so no task stays unsettled.
      if (!stopping_) {
        incoming_.push_back(std::move(pending));
        curl_multi_wakeup(multi_);
        return task;
      }
    }
    // Outside the lock, since a continuation may call Submit again and the mutex is not recursive.
    pending.source.SetCanceled();
    return task;
  }

 private:
  struct Pending {
    HttpRequest request;
    tasks::TaskSource<HttpResponse> source;
    std::string origin;
  };

  // One transfer under way. libcurl keeps raw pointers to this object and its error buffer, so it
  // lives on the heap and must not move.
  struct Active {
    Pending pending;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string reply;
    std::vector<std::pair<std::string, std::string>> reply_headers;
    std::size_t largest_reply = 0;
    bool reply_too_large = false;
    // The server's failure count when this attempt began; Finish uses it to count parallel
    // failures once.
    int failures_at_start = 0;
    bool probe = false;
    char error[CURL_ERROR_SIZE] = {};

    ~Active() {
      if (easy) curl_easy_cleanup(easy);
      if (headers) curl_slist_free_all(headers);
    }
  };

  // Connection health of one server ("scheme://host:port").
  struct OriginState {
    int failures = 0;
    Clock::time_point not_before{};
    bool probing = false;  // the one attempt allowed while backing off is under way
  };

  static size_t WriteReply(char* data, size_t size, size_t count, void* user) {
    auto* active = static_cast<Active*>(user);
    std::size_t n = size * count;
    // Checked before appending, so the buffer never exceeds the limit: with a limit of 1000 and
    // 900 held, 100 more bytes fit and 101 do not. Returning 0 makes libcurl abort the transfer,
    // and the flag tells Finish why.
    if (active->reply.size() + n > active->largest_reply) {
      active->reply_too_large = true;
      return 0;
    }
    active->reply.append(data, n);
    return n;
  }

  // One header line of the reply; a status line starts the headers afresh
  // (an interim reply's headers are not the final reply's).
  static size_t ReadHeader(char* data, size_t size, size_t count, void* user) {
    auto* active = static_cast<Active*>(user);
    const std::size_t n = size * count;
    std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
      active->reply_headers.clear();
      return n;
    }
    const std::size_t colon = line.find(':');
    // Skips the blank line that ends the headers. It still returns the full count, as anything
    // less would abort the transfer.
    if (colon == std::string_view::npos || colon == 0) return n;
    auto trimmed = [](std::string_view text) {
      const std::size_t begin = text.find_first_not_of(" \t\r\n");
      if (begin == std::string_view::npos) return std::string();
      const std::size_t end = text.find_last_not_of(" \t\r\n");
      return std::string(text.substr(begin, end - begin + 1));
    };
    active->reply_headers.emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
    return n;
  }

  void Run() {
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        // Leaves before taking new requests; CancelAll picks those up from the queue.
        if (stopping_) break;
        for (auto& p : incoming_) waiting_.push_back(std::move(p));
        incoming_.clear();
      }
      StartReady();
      int running = 0;
      curl_multi_perform(multi_, &running);
      CollectFinished();
      // Sleeps until there is socket activity, a wakeup or the next due time. A wakeup sent before
      // the poll begins still ends it at once, so a request queued in between is not delayed.
      curl_multi_poll(multi_, nullptr, 0, NextWaitMs(), nullptr);
    }
    CancelAll();
  }

  // Starts every waiting request whose server may be tried now.
  void StartReady() {
    Clock::time_point now = Clock::now();
    for (auto it = waiting_.begin(); it != waiting_.end();) {
      OriginState& origin = origins_[it->origin];
      // With no failures all waiting requests start together. After a failure the first one past
      // the pause becomes the probe, and the rest stay because probing is now set.
      bool start = origin.failures == 0 || (!origin.probing && now >= origin.not_before);
      if (!start) {
        ++it;
        continue;
      }
      bool probe = origin.failures > 0;
      if (probe) origin.probing = true;
      Pending pending = std::move(*it);
      it = waiting_.erase(it);
      Begin(std::move(pending), origin.failures, probe);
    }
  }

  void Begin(Pending pending, int failures, bool probe) {
    auto active = std::make_unique<Active>();
    active->pending = std::move(pending);
    active->failures_at_start = failures;
    active->probe = probe;
    active->largest_reply = options_.largest_reply;
    active->easy = curl_easy_init();
    CURL* easy = active->easy;
    if (!easy) {
      // Without this the server would count as being probed forever and its waiting requests would
      // never start.
      if (probe) origins_[active->pending.origin].probing = false;
      active->pending.source.SetError("could not start an HTTP request");
      return;
    }
    const HttpRequest& request = active->pending.request;
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for timeouts, which does not suit a process with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connect_timeout.count()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.request_timeout.count()));
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, active->error);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Worker::WriteReply);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, active.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Worker::ReadHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, active.get());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, active.get());
    if (request.method != "GET") {
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      // libcurl does not copy the body; it stays valid because the pending request lives in the
      // Active until the transfer is over. The explicit size allows zero bytes in it.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
      // PUT and DELETE are sent as a POST with the method word replaced.
      if (request.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    // An empty value removes the header, so libcurl does not hold back a larger body waiting for
    // "100 Continue".
    active->headers = curl_slist_append(active->headers, "Expect:");
    for (const auto& [name, value] : request.headers)
      active->headers = curl_slist_append(active->headers, (name + ": " + value).c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, active->headers);
    if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
      if (probe) origins_[active->pending.origin].probing = false;
      active->pending.source.SetError("could not start an HTTP request");
      return;
    }
    active_.emplace(easy, std::move(active));
  }

  void CollectFinished() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      // Copied out first: removing the handle invalidates the message.
      CURL* easy = message->easy_handle;
      CURLcode result = message->data.result;
      curl_multi_remove_handle(multi_, easy);
      auto it = active_.find(easy);
      if (it == active_.end()) continue;
      std::unique_ptr<Active> active = std::move(it->second);
      active_.erase(it);
      Finish(*active, result);
    }
  }

  void Finish(Active& active, CURLcode result) {
    OriginState& origin = origins_[active.pending.origin];
    if (active.probe) origin.probing = false;
    // Any HTTP status, even 500, proves the server reachable and is a result, not a fault. So does
    // an oversized reply, though its task faults.
    if (result == CURLE_OK || active.reply_too_large) {
      origin.failures = 0;
      if (active.reply_too_large) {
        active.pending.source.SetError("the reply from " + active.pending.origin + " is too large");
        return;
      }
      long status = 0;
      curl_easy_getinfo(active.easy, CURLINFO_RESPONSE_CODE, &status);
      active.pending.source.SetResult(
          HttpResponse{static_cast<int>(status), std::move(active.reply), std::move(active.reply_headers)});
      return;
    }
    std::string detail = active.error[0] ? std::string(active.error) : std::string(curl_easy_strerror(result));
    std::string message = "could not reach " + active.pending.origin + ": " + detail;
    // Three requests started together at 0 failures that all fail leave the count at 1, not 3, for
    // a 50 ms pause by default. A probe started at 1 then raises it to 2, for 100 ms.
    origin.failures = std::max(origin.failures, active.failures_at_start + 1);
    origin.not_before = Clock::now() + BackoffDelay(origin.failures, options_.backoff);
    active.pending.source.SetError(message);
    FailWaiting(active.pending.origin, message);
  }

  // Faults the requests held back for `origin`: it has just proved unreachable.
  void FailWaiting(const std::string& origin, const std::string& message) {
    // Gathered first, so that the list is complete again before continuations run.
    std::vector<Pending> failed;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
      if (it->origin == origin) {
        failed.push_back(std::move(*it));
        it = waiting_.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& p : failed) p.source.SetError(message);
  }

  // How long the thread may sleep before something is due.
  int NextWaitMs() {
    long curl_ms = -1;
    curl_multi_timeout(multi_, &curl_ms);
    // A negative value means libcurl has no timer set; the sleep is capped at one second either
    // way.
    long wait = curl_ms < 0 ? 1000 : std::min(curl_ms, 1000L);
    Clock::time_point now = Clock::now();
    for (const auto& p : waiting_) {
      const OriginState& origin = origins_[p.origin];
      if (origin.failures == 0) return 0;  // its server answered meanwhile: start it now
      // The end of the probe decides about this request, and libcurl's own activity wakes the
      // thread for that.
      if (origin.probing) continue;
      // The cast drops fractions, so 12.7 ms left gives 13. Without the added 1, the last fraction
      // of a millisecond would be spent in a busy loop. An overdue time is raised to 0 below.
      auto due = std::chrono::duration_cast<std::chrono::milliseconds>(origin.not_before - now).count() + 1;
      wait = std::min(wait, std::max(0L, static_cast<long>(due)));
    }
    return static_cast<int>(wait);
  }

  void CancelAll() {
    // Handles must leave the multi handle before clearing the map cleans them up.
    for (auto& [easy, active] : active_) curl_multi_remove_handle(multi_, easy);
    std::vector<tasks::TaskSource<HttpResponse>> canceled;
    for (auto& [easy, active] : active_) canceled.push_back(active->pending.source);
    active_.clear();
    for (auto& p : waiting_) canceled.push_back(p.source);
    waiting_.clear();
    {
      std::lock_guard lock(mutex_);
      for (auto& p : incoming_) canceled.push_back(p.source);
      incoming_.clear();
    }
    // Settled last, with the lists empty and the lock released, so continuations find a consistent
    // worker.
    for (auto& source : canceled) source.SetCanceled();
  }

  const CurlHttpOptions options_;
  CURLM* multi_ = nullptr;
  std::thread thread_;

  std::mutex mutex_;  // guards the two fields below
  std::deque<Pending> incoming_;
  bool stopping_ = false;

  // Worker thread only.
  std::list<Pending> waiting_;
  // Entries stay for the worker's life, so a server's failures are remembered after its requests
  // are gone.
  std::map<std::string, OriginState> origins_;
  std::unordered_map<CURL*, std::unique_ptr<Active>> active_;
};

CurlHttpClient::CurlHttpClient(CurlHttpOptions options) : worker_(std::make_shared<Worker>(options)) {
  worker_->Start();
}

CurlHttpClient::~CurlHttpClient() { Shutdown(); }

// May be repeated, as when the destructor follows an explicit call: the thread is then no longer
// joinable and Stop does nothing more.
void CurlHttpClient::Shutdown() { worker_->Stop(); }

tasks::Task<HttpResponse> CurlHttpClient::Get(const std::string& url, const std::string& query) {
  HttpRequest request;
  request.url = url;
  // The query is appended as given, so it must already be encoded: "/t?a=1" with "b=2" becomes
  // "/t?a=1&b=2".
  if (!query.empty()) request.url += (url.find('?') == std::string::npos ? "?" : "&") + query;
  return Send(std::move(request));
}

tasks::Task<HttpResponse> CurlHttpClient::Send(HttpRequest request) { return worker_->Submit(std::move(request)); }

}  // namespace cloud
