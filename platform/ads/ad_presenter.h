#pragma once
// Where ads appear: a full-screen showing with its countdown, and the
// banner strip. The ad screen of a scene attaches itself to the networks'
// client (AdDisplay) while it lives.

#include <functional>

#include "platform/ads/ad_format.h"
#include "platform/ads/creative.h"

namespace ads {

struct Presentation {
  AdFormat format = AdFormat::Interstitial;
  Creative creative;
  double duration_seconds = 5;
  bool pays_reward = false;   // a rewarded format: closing early forfeits the reward
};

// What a showing tells the ad, on the main thread: it is on screen, the
// player tapped the creative, it is gone (watched to the end or not).
struct PresentationCallbacks {
  std::function<void()> opened;
  std::function<void()> clicked;
  std::function<void(bool watched_to_end)> finished;
};

class AdPresenter {
 public:
  virtual ~AdPresenter() = default;
  // Starts a full-screen showing; false when one is already on screen.
  virtual bool Present(const Presentation& presentation, PresentationCallbacks callbacks) = 0;
  // Shows `creative` in the banner strip at the top of the screen / hides it.
  virtual void ShowBanner(const Creative& creative) = 0;
  virtual void HideBanner() = 0;
};

// The networks' client side of the screens: the presenter in use.
class AdDisplay {
 public:
  virtual ~AdDisplay() = default;
  virtual void Attach(AdPresenter* presenter) = 0;
  // Detaches `presenter` when it is the one in use.
  virtual void Detach(AdPresenter* presenter) = 0;
};

}  // namespace ads
