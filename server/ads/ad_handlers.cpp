/*
 * Answers the ad routes. An ad request is checked, counted, and then filled or not by random draws
 * against the settings; a fill is registered in ServedAds under a fresh id, which later events
 * must name. Events are checked for form first, then by ServedAds::take, and reach the counts when
 * it accepts them. The reply to a request is worked out in full before the delay, so the wait
 * holds back the answer but not the counting.
 */
#include "server/ads/ad_handlers.h"

#include <array>
#include <nlohmann/json.hpp>

#include "server/http/router.h"
#include "server/http/task.h"
#include "server/store/json_check.h"
#include "server/tokens/authenticator.h"
#include "server/tokens/random_id.h"

namespace vorkan::server {
namespace {

constexpr std::array<std::string_view, 5> kFormats{"banner", "interstitial", "rewarded", "rewarded_interstitial",
                                                   "app_open"};
constexpr std::size_t kLongestText = 100;   // unit ids, user ids, ad ids
constexpr std::size_t kMostKeywords = 10;
constexpr double kRewardAmount = 10;        // what a rewarded format pays, in the network's units
constexpr const char* kShowError = "The ad could not be shown.";
// How long a served ad's events are taken, and how many served ads are kept for them.
constexpr std::chrono::hours kServedAdLifetime{1};
constexpr std::size_t kMostServedAds = 65536;

// What one showing of a format earns, in millionths of a dollar.
std::int64_t value_micros(std::string_view format) {
  // A banner's 200 is $0.0002 a showing. The last line gives 6000 to whatever is not named, which
  // for a checked format means rewarded_interstitial.
  if (format == "banner") return 200;
  if (format == "interstitial") return 3000;
  if (format == "app_open") return 2500;
  return format == "rewarded" ? 8000 : 6000;
}

bool is_rewarded(std::string_view format) { return format == "rewarded" || format == "rewarded_interstitial"; }

// A short printable text without control characters.
bool is_plain_text(const nlohmann::ordered_json& value, std::size_t longest) {
  if (!value.is_string()) return false;
  const auto& s = value.get_ref<const std::string&>();
  // Counts bytes, not characters, so accented or Arabic text reaches the limit sooner.
  if (s.size() > longest) return false;
  // Read as unsigned so that UTF-8 bytes from 0x80 up pass; as signed chars they could be negative
  // and fail the test for control characters.
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

// The string member `key` of `body` when it is plain text ("" when absent).
std::optional<std::string> text_member(const nlohmann::ordered_json& body, const char* key) {
  // Three outcomes: absent gives "", good text gives itself, and a wrong type, too long a text or
  // a control character gives nullopt. Callers that need a value must refuse "" themselves.
  auto it = body.find(key);
  if (it == body.end()) return std::string();
  if (!is_plain_text(*it, kLongestText)) return std::nullopt;
  return it->get<std::string>();
}

// The fill or no-fill for a checked request.
Response answer(AdService& ads, const std::string& format, const std::string& unit) {
  const auto& creatives = ads.catalog().creatives();
  std::vector<const Creative*> fitting;
  // Banners take still images; the full-screen formats take either kind.
  for (const auto& c : creatives)
    if (format != "banner" || c.kind == "image") fitting.push_back(&c);
  // A draw is below 1, so a fill of 1.0 gives an ad to each request that has a fitting creative,
  // and 0 gives none. With 0.3, a draw of 0.25 fills and 0.3 does not.
  if (fitting.empty() || ads.draw() >= ads.settings().fill) {
    ads.counts().add(unit, format, AdCount::NoFill);
    const char* reason = fitting.empty() ? "No creative fits this format." : "No ad to show.";
    return json_response(nlohmann::json{{"fill", false}, {"reason", reason}}.dump());
  }
  // Spreads the draw evenly over the fitting creatives: 0.7 with three of them gives 2.1, so index
  // 2. The min below keeps the index in range should rounding reach the size.
  auto index = static_cast<std::size_t>(ads.draw() * static_cast<double>(fitting.size()));
  const Creative& c = *fitting[std::min(index, fitting.size() - 1)];
  const std::string id = random_uid();
  nlohmann::json ad = {{"id", id},
                       {"creative", c.id},
                       {"kind", c.kind},
                       {"duration_seconds", format == "banner" ? 0.0 : c.duration_seconds}};
  ad["paid"] = {{"currency", "USD"}, {"value_micros", value_micros(format)}};
  // Keeps what take() later compares an event with: unit, format, the reward if there is one, and
  // whether the showing fails.
  ServedAds::Served served{unit, format};
  if (is_rewarded(format)) {
    ad["reward"] = {{"type", "coins"}, {"amount", kRewardAmount}};
    served.reward = kRewardAmount;
  }
  // Banners are not made to fail. A failing ad still counts as a fill and may carry a reward, but
  // take() refuses its impression, click and reward.
  if (format != "banner" && ads.draw() < ads.settings().fail_show) {
    ad["show_error"] = kShowError;
    served.fails_to_show = true;
  }
  // Registered before the reply exists, so the game cannot report an event for an id that is not
  // yet known. `served` holds its own copies, which leaves `unit` and `format` usable after the
  // move.
  ads.served().serve(id, std::move(served));
  ads.counts().add(unit, format, AdCount::Fill);
  return json_response(nlohmann::json{{"fill", true}, {"ad", std::move(ad)}}.dump());
}

// A checked request's fill or no-fill, or the refusal of a malformed one.
Response fill_or_refusal(const Request& request, AdService& ads) {
  auto body = parse_json(request.body);
  if (!body || !body->is_object()) return error_response(400, kBadJson);
  auto format = text_member(*body, "format");
  // A missing format arrives here as "" and is refused as unknown, whereas a missing unit or user
  // is accepted as "".
  if (!format || !is_ad_format(*format)) return error_response(400, "Unknown ad format.");
  auto unit = text_member(*body, "unit");
  auto user = text_member(*body, "user");
  if (!unit || !user) return error_response(400, "The ad unit and user must be short texts.");
  auto keywords = body->find("keywords");
  if (keywords != body->end()) {
    bool fine = keywords->is_array() && keywords->size() <= kMostKeywords;
    // When the value is no array or is too long, an empty array is walked instead, so the elements
    // are not looked at. Keywords are checked but play no part in choosing the ad.
    for (const auto& k : fine ? *keywords : nlohmann::ordered_json::array()) fine = fine && is_plain_text(k, 40);
    if (!fine) return error_response(400, "The keywords must be at most 10 short texts.");
  }
  // Counted after the checks, and answer() adds one fill or no-fill, so on this server requests
  // equal fills plus no-fills once each call is done.
  ads.counts().add(*unit, *format, AdCount::Request);
  return answer(ads, *format, *unit);
}

// Resumes once `latency` has passed on the service's delay thread.
Task<bool> waited(ReplyDelay& delay, std::chrono::milliseconds latency) {
  return callback_result<bool>([&delay, latency](std::function<void(bool)> done) {
    delay.after(latency, [done] { done(true); });
  });
}

// POST /ads/request: the answer goes out after the latency setting.
Task<Response> request_ad(const Request& request, AdService& ads) {
  // `request` is read before the wait and not after it, so the resumed coroutine does not depend
  // on it. The served ad's lifetime also starts here, before the delay.
  Response response = fill_or_refusal(request, ads);
  const std::chrono::milliseconds latency(ads.settings().latency_ms);
  if (latency.count() > 0) {
    const bool over = co_await waited(ads.delay(), latency);
    (void)over;
  }
  co_return response;
}

}  // namespace

bool is_ad_format(std::string_view format) {
  for (auto f : kFormats)
    if (f == format) return true;
  return false;
}

AdService::AdService(AdServiceSettings settings, AdCatalog catalog)
    : settings_(std::move(settings)),
      catalog_(std::move(catalog)),
      served_(kServedAdLifetime, kMostServedAds),
      random_(std::random_device{}()) {}

double AdService::draw() {
  // Drawing changes the generator's state, so concurrent requests must take turns.
  std::lock_guard lock(random_mutex_);
  return std::uniform_real_distribution<double>(0.0, 1.0)(random_);
}

// The handlers keep references to `ads` and `authenticator`, so both must outlive the router's use
// of them.
void add_ad_routes(Router& router, AdService& ads, const Authenticator& authenticator) {
  router.add("POST", "/ads/request", [&ads](const Request& request) { return request_ad(request, ads); });

  router.add("POST", "/ads/event", [&ads](const Request& request) {
    auto body = parse_json(request.body);
    if (!body || !body->is_object()) return error_response(400, kBadJson);
    auto format = text_member(*body, "format");
    if (!format || !is_ad_format(*format)) return error_response(400, "Unknown ad format.");
    auto unit = text_member(*body, "unit");
    auto ad = text_member(*body, "ad");
    if (!unit || !ad || ad->empty()) return error_response(400, "The ad and its unit must be short texts.");
    AdCount count;
    auto event = text_member(*body, "event");
    if (!event || !ad_event_count(*event, &count)) return error_response(400, "Unknown ad event.");
    // Stays 0 for events other than a reward, whatever amount the body carries.
    double amount = 0;
    if (count == AdCount::Reward) {
      auto a = body->find("amount");
      // Written as a negated range so that a NaN, which fails both comparisons, would be refused
      // as well.
      if (a == body->end() || !a->is_number() || !(a->get<double>() >= 0 && a->get<double>() <= 1e6))
        return error_response(400, "A reward needs an amount from 0 to 1000000.");
      amount = a->get<double>();
    }
    // Checks and records the event in one locked step, so of two equal reports arriving together
    // one is counted and the other gets a 409. The count below must stay after it.
    if (auto refusal = ads.served().take(*ad, *unit, *format, count, amount))
      return error_response(refusal->status, refusal->message);
    ads.counts().add(*unit, *format, count, amount);
    return json_response("{}");
  });

  router.add_prefix("GET", "/ads/creative/", [&ads](const Request& request) {
    std::string_view id = std::string_view(request.path).substr(std::string_view("/ads/creative/").size());
    const Creative* c = AdCatalog::is_valid_id(id) ? ads.catalog().find(id) : nullptr;
    if (!c) return error_response(404, "No such creative.");
    Response r;
    r.body = c->bytes;
    r.content_type = c->content_type;
    return r;
  });

  router.add("GET", "/ads/stats", [&ads, &authenticator](const Request& request) {
    if (authenticator.identify(request.authorization).kind != Identity::Admin) return error_response(403, kForbidden);
    // With a shared store the answer covers every server. If its totals cannot be read the reply
    // is a 500, not this server's own smaller numbers.
    if (SharedAdCounts* shared = ads.counts().shared()) {
      const auto totals = shared->totals();
      return totals ? json_response(render_ad_stats(*totals)) : error_response(500, kInternalError);
    }
    return json_response(ads.counts().render_stats());
  });
}

}  // namespace vorkan::server
