#pragma once
// Our ad service as the ad networks' client reaches it: ask for an ad of a
// format for an ad unit (a fill with a creative, or a no-fill with a reason),
// report what happened to a shown ad, fetch a creative's bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/tasks/task.h"

namespace ads {

struct AdRequest {
  std::string format;                 // wire name of the format (see ad_format.h)
  std::string unit;                   // the ad unit identifier
  std::vector<std::string> keywords;
  std::string user;                   // the user identifier given to the network
};

struct AdFill {
  bool filled = false;
  std::string no_fill_reason;         // when not filled
  std::string ad_id;
  std::string creative;               // the creative's id
  std::string kind;                   // "image" or "animated"
  double duration_seconds = 0;        // how long a full-screen showing lasts
  std::string reward_type;            // rewarded formats
  double reward_amount = 0;
  std::string show_error;             // set when the service decided the showing fails
  std::string paid_currency;          // what a showing earns: currency code ("" when unknown)
  std::int64_t paid_value_micros = 0; //   and value in millionths
};

enum class AdEventKind { Impression, Click, Close, Reward };

struct AdEventReport {
  std::string ad_id;
  std::string format;
  std::string unit;
  AdEventKind event = AdEventKind::Impression;
  double amount = 0;                  // rewards
};

class AdService {
 public:
  virtual ~AdService() = default;
  // A fill or a no-fill; faults when the service cannot be reached or answers
  // with something other than a fill or a no-fill.
  virtual tasks::Task<AdFill> Request(const AdRequest& request) = 0;
  // Counts one event of a shown ad.
  virtual tasks::Task<tasks::Unit> Report(const AdEventReport& report) = 0;
  // The bytes of creative `id`.
  virtual tasks::Task<std::string> Creative(const std::string& id) = 0;
};

}  // namespace ads
