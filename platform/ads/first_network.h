#pragma once
// The first ad network as the game calls and hears it: initialise, app-state
// changes, a dispatcher onto the main loop, and per format an ad object that
// loads, shows and is destroyed, with its events. Every event is delivered
// on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/event.h"

namespace ads {

struct AdRequestOptions {
  std::vector<std::string> keywords;
};

struct LoadAdError {
  std::string message;
  std::string response_info;  // what the service answered, for the log
};

struct AdValue {
  std::string currency_code;
  std::int64_t value = 0;
};

struct Reward {
  std::string type;
  double amount = 0;
};

enum class AppState { Foreground, Background };
// "Foreground" or "Background".
const char* AppStateName(AppState state);

enum class BannerPosition { Top, Bottom };
enum class ScreenOrientation { Portrait, Landscape };

// The events of one ad. The controller sets the ones it listens to ("registers
// the events"); unset ones are not raised.
struct AdEvents {
  std::function<void()> loaded;
  std::function<void(const LoadAdError&)> failed_to_load;
  std::function<void()> opening;                           // on screen (presented, opened)
  std::function<void()> closed;                            // gone (dismissed)
  std::function<void(const std::string&)> failed_to_show;  // (failed to present)
  std::function<void()> impression;
  std::function<void()> clicked;
  std::function<void(const AdValue&)> paid;
  std::function<void(const Reward&)> earned_reward;        // rewarded formats, once per showing
};

// A full-screen ad: interstitial, rewarded, rewarded interstitial, app-open.
class FullScreenAd {
 public:
  virtual ~FullScreenAd() = default;
  AdEvents events;
  // Asks for an ad; `loaded` or `failed_to_load` follows.
  virtual void Load(const AdRequestOptions& request) = 0;
  virtual bool IsLoaded() const = 0;
  // Shows the loaded ad; `failed_to_show` when there is none or it cannot be shown.
  virtual void Show() = 0;
  // Ends the ad: no further events.
  virtual void Destroy() = 0;
};

// The banner strip.
class BannerView {
 public:
  virtual ~BannerView() = default;
  AdEvents events;
  virtual void Load(const AdRequestOptions& request) = 0;
  virtual void Destroy() = 0;
};

// A completed static load: the ad, or the error.
using LoadCompletion = std::function<void(std::shared_ptr<FullScreenAd> ad, std::optional<LoadAdError> error)>;

class FirstAdNetwork {
 public:
  virtual ~FirstAdNetwork() = default;
  // Starts the network; `completed` runs (on any thread) once it is ready.
  virtual void Initialize(std::function<void()> completed) = 0;
  // iOS only: pause the app while an ad is in the background.
  virtual void SetIosAppPauseOnBackground(bool pause) = 0;
  // Runs `work` on the main loop.
  virtual void RunOnMainLoop(std::function<void()> work) = 0;
  // The app went to the foreground or the background.
  virtual engine::Event<AppState>& AppStateChanged() = 0;

  virtual std::shared_ptr<BannerView> CreateBanner(const std::string& unit, BannerPosition position) = 0;
  virtual std::shared_ptr<FullScreenAd> CreateInterstitial(const std::string& unit) = 0;
  virtual std::shared_ptr<FullScreenAd> CreateRewarded(const std::string& unit) = 0;
  // Rewarded-interstitial and app-open ads load in one call and hand the ad over.
  virtual void LoadRewardedInterstitial(const std::string& unit, const AdRequestOptions& request,
                                        LoadCompletion completed) = 0;
  virtual void LoadAppOpen(const std::string& unit, ScreenOrientation orientation, const AdRequestOptions& request,
                           LoadCompletion completed) = 0;
  // Opens the network's ad inspector; `closed` gets the error, if any.
  virtual void OpenAdInspector(std::function<void(std::optional<std::string> error)> closed) = 0;
};

}  // namespace ads
