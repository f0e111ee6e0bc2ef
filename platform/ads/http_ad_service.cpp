/*
 * Carries the ad service's calls over HTTP: ad requests and event reports are posted as JSON, and
 * a creative is fetched by its id. Each call sends through the shared transport and maps the reply
 * in a callback once it arrives. The reply to an ad request goes through ParseFill, which either
 * returns a checked AdFill or throws, so users of a fill can rely on its ids being present and its
 * duration being in range.
 */
#include "platform/ads/http_ad_service.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/cloud/server_reply.h"
#include "platform/cloud/task_chain.h"
#include "platform/cloud/url.h"

namespace ads {
namespace {

const char* EventName(AdEventKind kind) {
  switch (kind) {
    case AdEventKind::Impression: return "impression";
    case AdEventKind::Click: return "click";
    case AdEventKind::Close: return "close";
    case AdEventKind::Reward: return "reward";
  }
  return "impression";
}

// Missing and wrongly typed fields both read as empty, which leaves it to ParseFill to decide
// which of them are required.
std::string Text(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

double Number(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_number() ? it->get<double>() : 0.0;
}

}  // namespace

AdFill ParseFill(const std::string& body) {
  nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
  if (reply.is_discarded()) throw std::runtime_error("the ad service's reply is not JSON");
  auto fill = reply.is_object() ? reply.find("fill") : reply.end();
  // A boolean is required: a missing or numeric `fill` is an error, not a no-fill.
  if (fill == reply.end() || !fill->is_boolean()) throw std::runtime_error("the ad service's reply holds no fill");
  AdFill out;
  if (!fill->get<bool>()) {
    out.no_fill_reason = Text(reply, "reason");
    // Keeps the reason non-empty for a no-fill, whatever the service sent.
    if (out.no_fill_reason.empty()) out.no_fill_reason = "No fill.";
    return out;
  }
  auto ad = reply.find("ad");
  if (ad == reply.end() || !ad->is_object()) throw std::runtime_error("the ad service's fill holds no ad");
  out.filled = true;
  out.ad_id = Text(*ad, "id");
  out.creative = Text(*ad, "creative");
  out.kind = Text(*ad, "kind");
  out.duration_seconds = Number(*ad, "duration_seconds");
  if (auto reward = ad->find("reward"); reward != ad->end() && reward->is_object()) {
    out.reward_type = Text(*reward, "type");
    out.reward_amount = Number(*reward, "amount");
  }
  out.show_error = Text(*ad, "show_error");
  if (auto paid = ad->find("paid"); paid != ad->end() && paid->is_object()) {
    out.paid_currency = Text(*paid, "currency");
    // The number passes through a double and loses any fraction: 2500.9 becomes 2500, which is
    // 0.0025 of the currency.
    out.paid_value_micros = static_cast<std::int64_t>(Number(*paid, "value_micros"));
  }
  // Reward, payment and kind may be absent, but the two ids may not. A missing duration reads as 0
  // and passes; 120 passes too, 121 throws.
  if (out.ad_id.empty() || out.creative.empty() || !(out.duration_seconds >= 0 && out.duration_seconds <= 120))
    throw std::runtime_error("the ad service's fill is malformed");
  return out;
}

HttpAdService::HttpAdService(std::shared_ptr<cloud::HttpTransport> transport, std::string base_url)
    : transport_(std::move(transport)), base_url_(std::move(base_url)) {}

tasks::Task<AdFill> HttpAdService::Request(const AdRequest& request) {
  nlohmann::json body = {
      {"format", request.format}, {"unit", request.unit}, {"keywords", request.keywords}, {"user", request.user}};
  // The callback captures nothing, so handling the reply does not depend on this object.
  return cloud::detail::Map(transport_->Send(cloud::JsonPost(cloud::JoinUrl(base_url_, "/ads/request"), body)),
                            [](const cloud::HttpResponse& reply) { return ParseFill(cloud::CheckedBody(reply)); });
}

tasks::Task<tasks::Unit> HttpAdService::Report(const AdEventReport& report) {
  nlohmann::json body = {
      {"ad", report.ad_id}, {"format", report.format}, {"unit", report.unit}, {"event", EventName(report.event)}};
  if (report.event == AdEventKind::Reward) body["amount"] = report.amount;
  return cloud::detail::Map(transport_->Send(cloud::JsonPost(cloud::JoinUrl(base_url_, "/ads/event"), body)),
                            [](const cloud::HttpResponse& reply) {
                              // Called for its check alone; the body is dropped.
                              cloud::CheckedBody(reply);
                              return tasks::Unit{};
                            });
}

tasks::Task<std::string> HttpAdService::Creative(const std::string& id) {
  cloud::HttpRequest request;
  // The id comes from a fill and becomes part of the path, so it is encoded to stay a single
  // segment.
  request.url = cloud::JoinUrl(base_url_, "/ads/creative/" + cloud::PercentEncode(id));
  return cloud::detail::Map(transport_->Send(std::move(request)),
                            [](const cloud::HttpResponse& reply) { return cloud::CheckedBody(reply); });
}

}  // namespace ads
