#pragma once
// The screen ads appear on: a full-screen overlay ("AdOverlay") with the
// creative, a countdown and a close button, and a banner strip at the top
// ("AdBanner"). Built of ordinary widgets under its own object, so a window
// draws it and a headless world holds it in the widget tree alike. While it
// lives it is the presenter of the ad networks' client found in the world's
// services.
//
// A showing lasts its duration in frame time (real frame time, so that a
// game paused under the ad still counts it down) and then ends as watched to
// the end; the close button ends it at once, watched to the end only when
// the countdown is over. Under a full-screen ad the game's time scale is 0;
// it goes back to what it was when the ad closes, unless a handler set it
// meanwhile.

#include <optional>

#include "platform/ads/ad_presenter.h"
#include "platform/engine/engine.h"

namespace ads {

// Names of the screen's widgets.
inline constexpr const char* kAdOverlay = "AdOverlay";
inline constexpr const char* kAdCreative = "AdCreative";
inline constexpr const char* kAdCardTitle = "AdCardTitle";
inline constexpr const char* kAdCardText = "AdCardText";
inline constexpr const char* kAdCountdown = "AdCountdown";
inline constexpr const char* kAdClose = "AdClose";
inline constexpr const char* kAdBanner = "AdBanner";

class AdScreen : public engine::Component, public AdPresenter {
 public:
  void OnCreate() override;
  void OnFrame() override;
  void OnDestroy() override;

  bool Present(const Presentation& presentation, PresentationCallbacks callbacks) override;
  void ShowBanner(const Creative& creative) override;
  void HideBanner() override;

  // A full-screen ad is on screen.
  bool Showing() const { return showing_.has_value(); }
  // The close button / a tap on the creative, as the player makes them.
  void Close();
  void TapCreative();

 private:
  struct OnScreen {
    Presentation presentation;
    PresentationCallbacks callbacks;
    double elapsed = 0;
    double time_scale_before = 1;
  };
  void Build();
  void Refresh();
  void Finish(bool watched_to_end);

  std::optional<OnScreen> showing_;
  engine::Obj overlay_, creative_, title_, text_, countdown_, close_, banner_;
};

}  // namespace ads
