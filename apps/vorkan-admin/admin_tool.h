#pragma once
// The pieces of vorkan-admin: the admin key file, the gift record a code is
// stored under, the export of a node and the pattern count over an export.
// Requests go to the server's document store with "Authorization: Admin <key>".

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/shell/records.h"
#include "platform/cloud/curl_http_client.h"
#include "platform/cloud/http_document_store.h"
#include "platform/cloud/request_authorization.h"

namespace admin {

// Where the server is when --server is not given: $VORKAN_SERVER, else the
// local server (the one scripts/play runs on the user's data folder, else the
// fixed local address).
std::string DefaultServerUrl();
// The address of the local server running on the user's data folder, if one runs.
std::optional<std::string> RunningLocalServerOfThisUser();
// The admin key file of that local server (<data folder>/server/admin.key);
// empty when there is no data folder.
std::filesystem::path LocalAdminKeyFile();

// The admin key in `file`, with surrounding white space dropped, as the
// server reads its own key file. Absent (with the reason in `error`) when the
// file cannot be read, is empty or holds fewer than 16 characters. The
// reason never contains the key.
std::optional<std::string> ReadAdminKeyFile(const std::filesystem::path& file, std::string* error);

// A gift card to seed.
struct GiftSeed {
  std::string code;     // as players type it
  std::string card_id;  // one of the game's card IDs
  bool limited = false;
  int members = 0;
  std::vector<std::string> as_test;
  bool any_card_id = false;  // accept a card ID the game does not know
};

// What a seed becomes: the document path and its JSON.
struct GiftDocument {
  std::string key;   // the code lower-cased and shaped
  std::string path;  // "GiftsID/<key>"
  std::string json;  // the GiftID record
};

// The document for `seed`; absent (with the reason in `error`) for an empty
// code, a code whose key cannot name a document, or an unknown card ID.
std::optional<GiftDocument> GiftDocumentFor(const GiftSeed& seed, std::string* error);

// Counts of a pattern in an export.
struct PatternCount {
  long long matches = 0;            // non-overlapping occurrences in the whole export text
  std::optional<long long> records;           // members of the export, when it is an object
  std::optional<long long> records_matching;  // members whose JSON holds the pattern at least once
};

// Counts the literal `pattern` in `export_text`. Absent (with the reason in
// `error`) for an empty pattern or an export that is not JSON.
std::optional<PatternCount> CountPattern(std::string_view export_text, std::string_view pattern, std::string* error);

// Members of the JSON object `text` (0 for null or a non-object).
long long MemberCount(std::string_view text);

// Writes `text` to `file` through a temporary copy in the same folder
// (owner-only permissions); false with the reason in `error`.
bool WriteExportFile(const std::filesystem::path& file, std::string_view text, std::string* error);

// The result lines of `vorkan-admin ads stats` for the ad service's counts
// (the JSON of GET /ads/stats): one "ok ads unit=... format=... request=N
// fill=N no_fill=N impression=N click=N close=N reward=N reward_amount=X"
// line per unit and format, or "ok ads units=0". Absent (with the reason in
// `error`) for a reply that is not such JSON.
std::optional<std::vector<std::string>> AdStatsLines(std::string_view stats_json, std::string* error);

// A console operator's password as typed: read from the terminal without
// echo, else the first line of stdin (without its line end); absent (with
// the reason in `error`) when nothing was given.
std::optional<std::string> ReadOperatorPassword(std::string* error);

// A blocking client of the server's document store with the admin key.
class AdminStore {
 public:
  AdminStore(std::string server_url, std::string admin_key, std::chrono::milliseconds timeout);
  ~AdminStore();
  AdminStore(const AdminStore&) = delete;
  AdminStore& operator=(const AdminStore&) = delete;

  // Reads `path` into `value` (absent when nothing is stored); false with
  // the reason in `error` when the read fails.
  bool Read(const std::string& path, std::optional<std::string>* value, std::string* error);
  // Replaces the document at `path`; false with the reason in `error`.
  bool Write(const std::string& path, std::string json, std::string* error);
  // The ad service's counts (GET /ads/stats); false with the reason in `error`.
  bool AdStats(std::string* json, std::string* error);
  // Adds an operator of the console at `console_url` (the server's operator
  // address) or sets its password; false with the reason in `error`.
  bool PutOperator(const std::string& console_url, const std::string& name, const std::string& password,
                   std::string* error);

 private:
  // Sends request with the admin key; the reply's body when body is given.
  bool SendWithKey(cloud::HttpRequest request, std::string* body, std::string* error);

  std::string server_url_;
  std::chrono::milliseconds timeout_;
  std::shared_ptr<cloud::CurlHttpClient> http_;
  std::shared_ptr<cloud::RequestAuthorization> authorization_;
  std::shared_ptr<cloud::HttpDocumentStore> store_;
};

}  // namespace admin
