/*
 * Does the work of an admin tool: finds the server and its key, builds gift records, reads and
 * writes stored documents, and turns exports and ad stats into counts and printable lines. The
 * free functions work locally, while AdminStore talks to the server and blocks its caller until
 * each request settles. A store's document calls and its plain HTTP calls share one client and one
 * authorization, both built in the constructor. Steps that can fail with a reason return false or
 * an empty optional and put the reason in the caller's `error` string.
 */
#include "apps/vorkan-admin/admin_tool.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "game/account/gift_cards.h"
#include "platform/files/atomic_file.h"
#include "platform/cloud/config.h"
#include "platform/cloud/server_reply.h"
#include "platform/cloud/url.h"
#include "platform/engine/settings.h"

namespace admin {

namespace {

// The message in ReadAdminKeyFile spells this number out, so the two change together.
constexpr std::size_t kMinKeyLength = 16;       // the server refuses shorter keys too
constexpr std::size_t kMaxKeyFileBytes = 4096;  // a key file is one short line
// 1 GiB: the client holds a reply as one body, so this limit must exceed the largest export
// wanted.
constexpr std::size_t kLargestExport = 1024u * 1024u * 1024u;

// Callers who don't want the reason may pass null; the text is then dropped.
void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// The reason a request failed, as the tool tells it.
template <class T>
std::string FailureOf(const tasks::Task<T>& task) {
  // Cancellation is tested first so that it gets its own wording, whatever error text the task
  // carries.
  if (task.IsCanceled()) return "the request was canceled";
  // The server answers a key it does not hold as it answers a missing token.
  if (task.Error() == "A valid ID token is required.")
    return "the server refused the admin key (use the key file the server was started with)";
  return task.Error();
}

// Waits for `task` to end; false with the reason in `error` when it ends
// without success or not within `timeout` and a margin for the reply's handling
// (the client's own timeout ends the request).
template <class T>
bool Settled(const tasks::Task<T>& task, std::chrono::milliseconds timeout, std::string* error) {
  // The extra five seconds let the client's own timeout fire first, so its more exact reason is
  // reported. With a 30 s timeout the wait lasts up to 35 s. Giving up here does not cancel the
  // task.
  if (!task.Wait(timeout + std::chrono::seconds(5))) {
    SetError(error, "no reply from the server in time");
    return false;
  }
  if (!task.IsCompletedSuccessfully()) {
    SetError(error, FailureOf(task));
    return false;
  }
  return true;
}

// Counts matches that do not overlap: "aa" in "aaaa" is found at 0 and 2, giving 2. `pattern` must
// not be empty, since the search would then never move forward; CountPattern refuses an empty one
// beforehand.
long long Occurrences(std::string_view text, std::string_view pattern) {
  long long n = 0;
  for (std::size_t at = text.find(pattern); at != std::string_view::npos; at = text.find(pattern, at + pattern.size()))
    ++n;
  return n;
}

}  // namespace

std::string DefaultServerUrl() {
  // A variable that is set but empty counts as unset. Next comes a local server found running, and
  // the built-in address is the last resort.
  if (const char* env = std::getenv("VORKAN_SERVER"); env && *env) return env;
  return RunningLocalServerOfThisUser().value_or(cloud::kDefaultServerUrl);
}

std::optional<std::string> RunningLocalServerOfThisUser() {
  const std::filesystem::path data = engine::DefaultDataFolder();
  if (data.empty()) return std::nullopt;
  return cloud::RunningLocalServer(cloud::LocalServerFolder(data));
}

// An empty path means there is no data folder. A path that is returned says nothing about whether
// the file exists.
std::filesystem::path LocalAdminKeyFile() {
  const std::filesystem::path data = engine::DefaultDataFolder();
  if (data.empty()) return {};
  return cloud::LocalServerFolder(data) / "admin.key";
}

std::optional<std::string> ReadAdminKeyFile(const std::filesystem::path& file, std::string* error) {
  std::error_code ec;
  auto size = std::filesystem::file_size(file, ec);
  if (ec) {
    SetError(error, "cannot read the admin key file " + file.string() + ": " + ec.message());
    return std::nullopt;
  }
  // Checked before the read, so a wrong path to a huge file is not pulled into memory.
  if (size > kMaxKeyFileBytes) {
    SetError(error, "the admin key file " + file.string() + " is too large for a key");
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    SetError(error, "cannot read the admin key file " + file.string());
    return std::nullopt;
  }
  std::string key(std::istreambuf_iterator<char>(in), {});
  const auto first = key.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) {
    SetError(error, "the admin key file " + file.string() + " is empty");
    return std::nullopt;
  }
  // Trims both ends and leaves inner characters alone. For a space, 16 key characters and a
  // newline, `first` is 1 and the last kept index is 16, so 16 characters remain and the length
  // check passes.
  key = key.substr(first, key.find_last_not_of(" \t\r\n") - first + 1);
  if (key.size() < kMinKeyLength) {
    SetError(error, "the admin key in " + file.string() + " is shorter than 16 characters");
    return std::nullopt;
  }
  return key;
}

std::optional<GiftDocument> GiftDocumentFor(const GiftSeed& seed, std::string* error) {
  if (seed.code.empty()) {
    SetError(error, "the gift code is empty");
    return std::nullopt;
  }
  if (seed.card_id.empty()) {
    SetError(error, "the card ID is empty");
    return std::nullopt;
  }
  GiftDocument doc;
  doc.key = GiftCodeKeyOf(seed.code);
  // The check is on the derived key, not the typed code, because the key becomes the last part of
  // the document's path.
  if (!IsStorableGiftKey(doc.key)) {
    SetError(error, "the gift code cannot name a document (it may not hold / . # $ [ ] or control characters)");
    return std::nullopt;
  }
  const GiftCardTable cards;
  // `any_card_id` waives only this lookup; the empty checks and the key check above still hold.
  if (!seed.any_card_id && cards.IndexOf(seed.card_id) < 0) {
    std::string known;
    for (const auto& id : cards.ids) known += (known.empty() ? "" : ", ") + id;
    SetError(error, "the game knows no card ID '" + seed.card_id + "' (known: " + known +
                        "); --any-card-id stores it anyway, and redeeming it grants nothing");
    return std::nullopt;
  }
  GiftID record;
  record.ID = seed.card_id;
  record.Limited = seed.limited;
  record.Members = seed.members;
  record.AsTest = seed.as_test;
  doc.path = "GiftsID/" + doc.key;
  doc.json = json::Write(record);
  return doc;
}

std::optional<PatternCount> CountPattern(std::string_view export_text, std::string_view pattern, std::string* error) {
  if (pattern.empty()) {
    SetError(error, "the pattern is empty");
    return std::nullopt;
  }
  auto parsed = nlohmann::ordered_json::parse(export_text, nullptr, false);
  if (parsed.is_discarded()) {
    SetError(error, "the export is not JSON");
    return std::nullopt;
  }
  PatternCount count;
  // Counted in the raw text, so matches in record keys and across the export's own spacing are
  // included.
  count.matches = Occurrences(export_text, pattern);
  if (parsed.is_object()) {
    count.records = static_cast<long long>(parsed.size());
    // Here each record is searched in its rewritten compact form, without its key, and counts once
    // however many matches it has. The ordered parser keeps the fields in their order, so a
    // pattern spanning two fields can still match.
    long long matching = 0;
    for (const auto& [key, record] : parsed.items())
      if (Occurrences(record.dump(), pattern) > 0) ++matching;
    count.records_matching = matching;
  } else if (parsed.is_null()) {
    // A null export is an empty store, hence zero records. For an array or a plain value the
    // record counts stay as PatternCount starts them.
    count.records = 0;
    count.records_matching = 0;
  }
  return count;
}

// Text that does not parse, null and arrays all give 0, the same as an empty object.
long long MemberCount(std::string_view text) {
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  return parsed.is_object() ? static_cast<long long>(parsed.size()) : 0;
}

bool WriteExportFile(const std::filesystem::path& file, std::string_view text, std::string* error) {
  // Profiles hold e-mail addresses: the export is readable by its owner only.
  return files::WriteAtomically(file, text, 0600, error);
}

std::optional<std::vector<std::string>> AdStatsLines(std::string_view stats_json, std::string* error) {
  auto stats = nlohmann::json::parse(stats_json, nullptr, false);
  // Anything but an object yields the end iterator, so one test below covers bad JSON, a wrong top
  // level and a missing list.
  auto units = stats.is_object() ? stats.find("units") : stats.end();
  if (units == stats.end() || !units->is_array()) {
    SetError(error, "the server's ad stats are not JSON with a list of units");
    return std::nullopt;
  }
  std::vector<std::string> lines;
  for (const auto& u : *units) {
    if (!u.is_object()) continue;
    // Absent fields print as empty text or 0, so every line has the same columns: a unit with only
    // "fill" 2 still shows request=0 fill=2 no_fill=0.
    std::string line = "ok ads unit=" + u.value("unit", std::string()) + " format=" + u.value("format", std::string());
    for (const char* count : {"request", "fill", "no_fill", "impression", "click", "close", "reward"})
      line += std::string(" ") + count + "=" + std::to_string(u.value(count, 0LL));
    char amount[64];
    // %g drops trailing zeros: 10.0 prints as 10 and 2.5 as 2.5.
    std::snprintf(amount, sizeof amount, "%g", u.value("reward_amount", 0.0));
    lines.push_back(line + " reward_amount=" + amount);
  }
  if (lines.empty()) lines.push_back("ok ads units=0");
  return lines;
}

// `server_url_` takes a copy because the parameter itself is moved into the document store at the
// end.
AdminStore::AdminStore(std::string server_url, std::string admin_key, std::chrono::milliseconds timeout)
    : server_url_(server_url), timeout_(timeout) {
  cloud::CurlHttpOptions options;
  options.request_timeout = timeout;
  options.largest_reply = kLargestExport;
  http_ = std::make_shared<cloud::CurlHttpClient>(options);
  authorization_ = cloud::AdminAuthorization(std::move(admin_key));
  store_ = std::make_shared<cloud::HttpDocumentStore>(http_, std::move(server_url), authorization_);
}

// Runs while `store_` still shares the client, as members are destroyed only after this body.
AdminStore::~AdminStore() { http_->Shutdown(); }

// `value` must not be null, and is left untouched on failure.
bool AdminStore::Read(const std::string& path, std::optional<std::string>* value, std::string* error) {
  auto task = store_->Root().Child(path).Read();
  if (!Settled(task, timeout_, error)) return false;
  *value = task.Result();
  return true;
}

bool AdminStore::SendWithKey(cloud::HttpRequest request, std::string* body, std::string* error) {
  auto task = cloud::SendAuthorized(http_, authorization_, std::move(request));
  if (!Settled(task, timeout_, error)) return false;
  // A task can succeed and still carry a refusal from the server, so the reply is examined as
  // well. `body` is filled only after both checks, and may be null when the caller needs no
  // answer.
  if (auto failure = cloud::ReplyError(task.Result())) {
    SetError(error, *failure);
    return false;
  }
  if (body) *body = task.Result().body;
  return true;
}

bool AdminStore::AdStats(std::string* json, std::string* error) {
  cloud::HttpRequest request;
  request.url = cloud::JoinUrl(server_url_, "/ads/stats");
  return SendWithKey(std::move(request), json, error);
}

bool AdminStore::PutOperator(const std::string& console_url, const std::string& name, const std::string& password,
                             std::string* error) {
  // Goes to `console_url` rather than the store's own server, with the same authorization.
  // Building the body through the JSON library escapes quotes and backslashes in the password.
  cloud::HttpRequest request;
  request.method = "PUT";
  request.url = cloud::JoinUrl(console_url, "/console/api/operators/" + name);
  request.headers.emplace_back("Content-Type", "application/json");
  request.body = nlohmann::json{{"password", password}}.dump();
  return SendWithKey(std::move(request), nullptr, error);
}

bool AdminStore::Write(const std::string& path, std::string json, std::string* error) {
  auto task = store_->Root().Child(path).Write(std::move(json));
  return Settled(task, timeout_, error);
}

std::optional<std::string> ReadOperatorPassword(std::string* error) {
  std::string password;
  if (::isatty(STDIN_FILENO)) {
    termios saved{};
    ::tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    // Only echo is turned off; line editing still works. The prompt goes to stderr, which keeps
    // stdout free for results.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    std::fprintf(stderr, "password: ");
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    std::getline(std::cin, password);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    // The Enter key was not echoed either, so the cursor is moved to a new line here.
    std::fprintf(stderr, "\n");
  } else {
    std::getline(std::cin, password);
  }
  // Piped input with CRLF line ends leaves a '\r' after getline, which would otherwise become part
  // of the password.
  if (!password.empty() && password.back() == '\r') password.pop_back();
  if (password.empty()) {
    SetError(error, "no password given (type it, or pass it on stdin)");
    return std::nullopt;
  }
  return password;
}

}  // namespace admin
