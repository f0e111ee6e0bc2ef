/*
 * Drives rewarded ads through the second network's events: the first frame registers the listeners
 * and requests an ad, and the listeners do the rest. A loaded report opens the way for
 * ShowRewarded, which parks the reward kind in Ad_Type until the network reports back. An earned
 * reward takes that kind, grants it and requests the next ad; a failed showing drops the kind and
 * requests one too. Without the network service nothing is registered or requested.
 */
#include "game/ads/Rewarded.h"


ads::SecondAdNetwork* Rewarded::Network() const { return GetWorld().GetServices().Get<ads::SecondAdNetwork>(); }

void Rewarded::SetReady(bool ready) {
  if (OP) OP->Ad_rewoarded_Ready = ready;
}

void Rewarded::OnFirstFrame() {
  ads::SecondAdNetwork* network = Network();
  if (!network) return;
  auto& on = network->Rewarded();
  Keep(on.loaded.AddListener([this](const std::string& unit, const ads::AdInfo&) {
    if (!Mine(unit)) return;
    SetReady(true);
    retryAttempt = 0;
    Loaded = true;
  }));
  Keep(on.load_failed.AddListener([this](const std::string& unit, const ads::AdError&) {
    if (!Mine(unit)) return;
    SetReady(false);
    Loaded = false;
    ++retryAttempt;
    // The pause stays at retry_seconds however many loads fail in a row; retryAttempt only counts
    // them until a load succeeds.
    Invoke([this] { LoadRewardedAd(); }, retry_seconds);
  }));
  Keep(on.displayed.AddListener([this](const std::string& unit, const ads::AdInfo&) {
    if (!Mine(unit)) return;
    GetLog().Info("Rewarded ad displayed");
    SetReady(false);
    Loaded = false;
  }));
  Keep(on.display_failed.AddListener([this](const std::string& unit, const ads::AdError&, const ads::AdInfo&) {
    if (!Mine(unit)) return;
    // The kind was stored before the showing: an ad that never showed grants
    // nothing, and is spent (the offer waits for the next ad to load).
    Ad_Type = 0;
    SetReady(false);
    Loaded = false;
    LoadRewardedAd();
  }));
  Keep(on.clicked.AddListener([this](const std::string& unit, const ads::AdInfo&) {
    if (Mine(unit)) GetLog().Info("Rewarded ad clicked");
  }));
  Keep(on.hidden.AddListener([this](const std::string& unit, const ads::AdInfo&) {
    if (Mine(unit)) GetLog().Info("Rewarded ad hidden");
  }));
  Keep(on.revenue_paid.AddListener([](const std::string&, const ads::AdInfo&) {}));
  Keep(on.reward_received.AddListener(
                                 [this](const std::string& unit, const ads::NetworkReward&, const ads::AdInfo&) {
                                   if (!Mine(unit)) return;
                                   GetLog().Info("Rewarded ad shown");
                                   int kind = Ad_Type;
                                   Ad_Type = 0;  // a second report of the same ad grants nothing
                                   Grant(kind);
                                   LoadRewardedAd();
                                 }));
  // Requested last, so that the listeners are in place before the network can report on this load.
  LoadRewardedAd();
}

void Rewarded::LoadRewardedAd() {
  if (auto* network = Network()) network->LoadRewardedAd(adUnitId);
}

void Rewarded::ShowRewarded(int _put) {
  // Loaded is cleared when the network reports the showing or its failure, not here.
  if (!Loaded) return;
  // The kind is stored before the showing, so that a reward reported at once grants it.
  Ad_Type = _put;
  if (auto* network = Network()) network->ShowRewardedAd(adUnitId);
}

void Rewarded::Grant(int kind) {
  engine::Guarded([&] {
    switch (kind) {
      case 1: db->AddFish(); break;
      case 2: db->AddDimounds(); break;
      case 3:
        // Set first, because continue_game revives the run only when a revive has been earned.
        Ch_cs->Continue = true;
        Ch_cs->continue_game();
        break;
      case 4: db->CountnueToGiftGiver(); break;
      default: break;
    }
  });
}
