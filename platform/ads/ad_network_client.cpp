/*
 * Fetches ads from one service, shows them through the attached presenter and reports what happens
 * to the service and to listeners. An ad's Start asks for a fill, then for its creative, and posts
 * the outcome to the main thread. A loaded banner shows itself; the other formats wait for Show,
 * after which the presenter's callbacks drive the events. The ads share one Core with the service,
 * executor, presenter and user id. The client keeps the rewarded ads loaded by unit id, one per
 * unit; ads it creates or loads otherwise go to the caller.
 */
#include "platform/ads/ad_network_client.h"

#include <cmath>

namespace ads {

const char* AppStateName(AppState state) { return state == AppState::Foreground ? "Foreground" : "Background"; }

// What the client's ads share: the service, the main thread, the screen and
// the user id.
struct AdNetworkClient::Core {
  std::shared_ptr<AdService> service;
  // Held weakly, so the ads do not keep the executor alive; work posted after it is gone is
  // dropped.
  std::weak_ptr<tasks::Executor> main_thread;
  tasks::Executor* unowned_main_thread = nullptr;  // an executor not owned by a shared_ptr
  AdPresenter* presenter = nullptr;
  std::string user;

  void Post(std::function<void()> work) {
    if (unowned_main_thread) return unowned_main_thread->Post(std::move(work));
    if (auto executor = main_thread.lock()) executor->Post(std::move(work));
  }
  void Report(const AdFill& fill, AdFormat format, const std::string& unit, AdEventKind event, double amount = 0) {
    // What the service counts does not change what the player sees: a lost report is dropped.
    service->Report({fill.ad_id, std::string(FormatName(format)), unit, event, amount});
  }
};

namespace {

using Core = AdNetworkClient::Core;

// One ad of any format, from its request to its showing.
class ServiceAd final : public FullScreenAd, public BannerView, public std::enable_shared_from_this<ServiceAd> {
 public:
  ServiceAd(std::shared_ptr<Core> core, AdFormat format, std::string unit)
      : core_(std::move(core)), format_(format), unit_(std::move(unit)) {}

  // Both bases have their own events member, so the format decides which set the listeners are
  // heard on.
  AdEvents& Events() { return format_ == AdFormat::Banner ? BannerView::events : FullScreenAd::events; }

  // Requests an ad and its creative; `done` gets nothing on success, else the error.
  void Start(const AdRequestOptions& request, std::function<void(std::optional<LoadAdError>)> done) {
    if (destroyed_) return;
    state_ = State::Loading;
    loaded_.reset();
    // Numbers the requests so that only the newest counts: if Start runs again while request 1 is
    // pending, attempt_ becomes 2 and the reply to 1 is dropped without calling its done.
    const std::uint64_t attempt = ++attempt_;
    // A pending request does not keep the ad alive; if the ad is gone when the reply comes, finish
    // does nothing.
    std::weak_ptr<ServiceAd> self = weak_from_this();
    auto finish = [self, attempt, done](std::optional<Creative> creative, AdFill fill, std::optional<LoadAdError> error) {
      auto ad = self.lock();
      if (!ad || ad->destroyed_ || ad->attempt_ != attempt) return;
      if (error) {
        ad->state_ = State::Idle;
        return done(std::move(error));
      }
      // Callers of finish must pass a creative whenever they pass no error, because it is
      // dereferenced here unchecked.
      ad->loaded_ = Loaded{std::move(fill), std::move(*creative)};
      ad->state_ = State::Ready;
      done(std::nullopt);
    };
    auto core = core_;
    AdRequest wire{std::string(FormatName(format_)), unit_, request.keywords, core->user};
    // The continuations hold only the core and finish. They leave the ad's state to finish, which
    // is posted, so that state changes on the main thread whichever thread completes the task.
    core->service->Request(wire).ContinueWith([core, finish](const tasks::Task<AdFill>& reply) {
      if (!reply.IsCompletedSuccessfully()) {
        std::string why = reply.IsCanceled() ? "the request was canceled" : reply.Error();
        return core->Post([finish, why] { finish(std::nullopt, {}, LoadAdError{why, "no reply"}); });
      }
      AdFill fill = reply.Result();
      if (!fill.filled) {
        // LoadRewardedAd compares this "no fill" text to choose its error code, so the two must
        // change together.
        return core->Post([finish, fill] { finish(std::nullopt, fill, LoadAdError{fill.no_fill_reason, "no fill"}); });
      }
      // The fill only names its creative; the bytes take a second request, and the ad is not ready
      // until they have arrived and been decoded.
      core->service->Creative(fill.creative).ContinueWith([core, finish, fill](const tasks::Task<std::string>& bytes) {
        std::string why;
        std::optional<Creative> creative;
        if (bytes.IsCompletedSuccessfully()) creative = DecodeCreative(fill.creative, fill.kind, bytes.Result(), &why);
        else why = "the creative " + fill.creative + " could not be fetched: " + bytes.Error();
        core->Post([finish, fill, creative, why] {
          if (!creative) return finish(std::nullopt, fill, LoadAdError{why, "fill " + fill.ad_id});
          finish(creative, fill, std::nullopt);
        });
      });
    });
  }

  void Load(const AdRequestOptions& request) override {
    std::weak_ptr<ServiceAd> self = weak_from_this();
    Start(request, [self](std::optional<LoadAdError> error) {
      auto ad = self.lock();
      if (!ad) return;
      if (error) return ad->Raise(ad->Events().failed_to_load, *error);
      ad->Raise(ad->Events().loaded);
      if (ad->format_ == AdFormat::Banner) ad->ShowAsBanner();
    });
  }

  // True only between a finished load and the showing, so it is false again while the ad is on
  // screen and afterwards.
  bool IsLoaded() const override { return !destroyed_ && state_ == State::Ready; }
  bool IsShowing() const { return !destroyed_ && state_ == State::Showing; }

  void Show() override {
    if (destroyed_) return;
    if (!IsLoaded()) return Raise(Events().failed_to_show, std::string("The ad has not loaded."));
    const Loaded& ad = *loaded_;
    if (!ad.fill.show_error.empty()) {
      // A fill that carries a show error is used up by the attempt: a second Show reports that the
      // ad has not loaded.
      state_ = State::Done;
      return Raise(Events().failed_to_show, ad.fill.show_error);
    }
    // The state stays Ready here, so the same ad can still be shown once a presenter is attached.
    if (!core_->presenter) return Raise(Events().failed_to_show, std::string("There is no screen to show the ad on."));
    Presentation p{format_, ad.creative, ad.fill.duration_seconds, PaysReward(format_)};
    std::weak_ptr<ServiceAd> self = weak_from_this();
    // Set before Present, because Clicked and Finished ignore calls in another state and the
    // presenter may call back before Present returns.
    state_ = State::Showing;
    PresentationCallbacks callbacks;
    callbacks.opened = [self] {
      if (auto a = self.lock()) a->Opened();
    };
    callbacks.clicked = [self] {
      if (auto a = self.lock()) a->Clicked();
    };
    callbacks.finished = [self](bool watched) {
      if (auto a = self.lock()) a->Finished(watched);
    };
    bool shown = core_->presenter->Present(p, std::move(callbacks));
    if (!shown) {
      // A refused ad goes back to Ready and can be shown later without a new load.
      state_ = State::Ready;
      Raise(Events().failed_to_show, std::string("Another ad is on screen."));
    }
  }

  void Destroy() override {
    if (destroyed_) return;
    // Only a banner is taken off the screen. A full-screen ad stays with the presenter, but its
    // later callbacks raise no events because destroyed_ is set.
    if (format_ == AdFormat::Banner && state_ == State::Showing && core_->presenter) core_->presenter->HideBanner();
    destroyed_ = true;
    state_ = State::Done;
  }

  const AdFill* Fill() const { return loaded_ ? &loaded_->fill : nullptr; }

 private:
  enum class State { Idle, Loading, Ready, Showing, Done };
  struct Loaded {
    AdFill fill;
    Creative creative;
  };

  template <class... Args>
  void Raise(const std::function<void(const Args&...)>& event, const Args&... args) {
    if (destroyed_ || !event) return;
    auto copy = event;  // the handler may replace the events or drop the ad
    // shared_from_this needs an ad owned by a shared_ptr, so create ads with make_shared.
    auto keep = shared_from_this();
    copy(args...);
  }
  void Raise(const std::function<void()>& event) {
    if (destroyed_ || !event) return;
    auto copy = event;
    auto keep = shared_from_this();
    copy();
  }

  void ShowAsBanner() {
    if (!core_->presenter || !loaded_) return;
    core_->presenter->ShowBanner(loaded_->creative);
    state_ = State::Showing;
    // ShowBanner takes no callbacks, so the impression is counted here, right after the call, and
    // not in Opened.
    core_->Report(loaded_->fill, format_, unit_, AdEventKind::Impression);
    Raise(Events().impression);
    RaisePaid(loaded_->fill);
  }

  void Opened() {
    if (!loaded_) return;
    // Copied because a handler may call Load again, which clears loaded_ while the fill is still
    // needed for the paid event.
    AdFill fill = loaded_->fill;
    core_->Report(fill, format_, unit_, AdEventKind::Impression);
    Raise(Events().opening);
    Raise(Events().impression);
    RaisePaid(fill);
  }

  void RaisePaid(const AdFill& fill) {
    // A fill without a currency raises no paid event.
    if (!fill.paid_currency.empty()) Raise(Events().paid, AdValue{fill.paid_currency, fill.paid_value_micros});
  }

  void Clicked() {
    if (!loaded_ || state_ != State::Showing) return;
    core_->Report(loaded_->fill, format_, unit_, AdEventKind::Click);
    Raise(Events().clicked);
  }

  void Finished(bool watched_to_end) {
    if (!loaded_ || state_ != State::Showing) return;
    // Copied for the same reason as in Opened: the close report below still needs it after the
    // reward handler has run.
    AdFill fill = loaded_->fill;
    // Leaving Showing before the events makes a repeated end report stop at the check above, and
    // lets a handler start a new load without its state being overwritten afterwards.
    state_ = State::Done;
    // An ad pays its reward once, however often the end of its showing is reported.
    if (watched_to_end && PaysReward(format_) && !reward_paid_) {
      reward_paid_ = true;
      core_->Report(fill, format_, unit_, AdEventKind::Reward, fill.reward_amount);
      Raise(Events().earned_reward, Reward{fill.reward_type, fill.reward_amount});
    }
    // Close follows the reward, so a listener has heard of the reward by the time the ad is
    // closed.
    core_->Report(fill, format_, unit_, AdEventKind::Close);
    Raise(Events().closed);
  }

  std::shared_ptr<Core> core_;
  AdFormat format_;
  std::string unit_;
  State state_ = State::Idle;
  std::optional<Loaded> loaded_;
  std::uint64_t attempt_ = 0;
  bool destroyed_ = false;
  bool reward_paid_ = false;
};

// Without an ad, or before its load has succeeded, only the unit is filled in.
AdInfo InfoOf(const std::string& unit, const ServiceAd* ad) {
  AdInfo info;
  info.unit = unit;
  if (ad && ad->Fill()) info.creative = ad->Fill()->creative;
  return info;
}

}  // namespace

AdNetworkClient::AdNetworkClient(std::shared_ptr<AdService> service, tasks::Executor& main_thread)
    : core_(std::make_shared<Core>()) {
  core_->service = std::move(service);
  core_->main_thread = main_thread.weak_from_this();
  // weak_from_this is empty for an executor that no shared_ptr owns. Such an executor is kept as a
  // plain pointer and must outlive the client and its ads.
  if (core_->main_thread.expired()) core_->unowned_main_thread = &main_thread;
}

AdNetworkClient::~AdNetworkClient() {
  // The handlers of these ads capture this client. Destroying the ads silences them even if
  // someone else still holds one.
  for (auto& [unit, ad] : rewarded_by_unit_) ad->Destroy();
}

void AdNetworkClient::SetAppState(AppState state) { app_state_.Invoke(state); }

void AdNetworkClient::Initialize(std::function<void()> completed) {
  // Posted rather than called, so the callback does not run inside Initialize unless the executor
  // runs posted work at once.
  if (completed) core_->Post(std::move(completed));
}

void AdNetworkClient::SetIosAppPauseOnBackground(bool) {}

void AdNetworkClient::RunOnMainLoop(std::function<void()> work) { core_->Post(std::move(work)); }

// The position is ignored. Like the two functions below, this only builds the ad; nothing is
// requested until its Load is called.
std::shared_ptr<BannerView> AdNetworkClient::CreateBanner(const std::string& unit, BannerPosition) {
  return std::make_shared<ServiceAd>(core_, AdFormat::Banner, unit);
}

std::shared_ptr<FullScreenAd> AdNetworkClient::CreateInterstitial(const std::string& unit) {
  return std::make_shared<ServiceAd>(core_, AdFormat::Interstitial, unit);
}

std::shared_ptr<FullScreenAd> AdNetworkClient::CreateRewarded(const std::string& unit) {
  return std::make_shared<ServiceAd>(core_, AdFormat::Rewarded, unit);
}

namespace {
void LoadAndHandOver(std::shared_ptr<ServiceAd> ad, const AdRequestOptions& request, LoadCompletion completed) {
  std::weak_ptr<ServiceAd> weak = ad;
  // The caller holds the ad only once it is handed over: until then the load keeps it.
  auto keep = std::make_shared<std::shared_ptr<ServiceAd>>(ad);
  ad->Start(request, [weak, keep, completed](std::optional<LoadAdError> error) {
    // Moving the ad out empties the shared box, so copies of this callback that live on no longer
    // hold the ad. On an error, or without a completion, the ad is released when this function
    // returns.
    auto held = std::move(*keep);
    if (!completed) return;
    if (error) return completed(nullptr, error);
    completed(held, std::nullopt);
  });
}
}  // namespace

void AdNetworkClient::LoadRewardedInterstitial(const std::string& unit, const AdRequestOptions& request,
                                               LoadCompletion completed) {
  LoadAndHandOver(std::make_shared<ServiceAd>(core_, AdFormat::RewardedInterstitial, unit), request,
                  std::move(completed));
}

// The orientation is ignored.
void AdNetworkClient::LoadAppOpen(const std::string& unit, ScreenOrientation, const AdRequestOptions& request,
                                  LoadCompletion completed) {
  LoadAndHandOver(std::make_shared<ServiceAd>(core_, AdFormat::AppOpen, unit), request, std::move(completed));
}

void AdNetworkClient::OpenAdInspector(std::function<void(std::optional<std::string> error)> closed) {
  // No inspector opens; the callback just reports closing without an error.
  if (closed) core_->Post([closed] { closed(std::nullopt); });
}

// Read when a request is built, so a change affects later loads and not those already under way.
void AdNetworkClient::SetUserId(const std::string& user) { core_->user = user; }

// The SDK's start takes a frame: it reports itself ready in the frame after
// the next, so a listener added on the first frame after the call hears it.
void AdNetworkClient::InitializeSdk() {
  std::weak_ptr<Core> alive = core_;
  core_->Post([this, alive] {
    if (auto core = alive.lock())
      core->Post([this, alive] {
        if (alive.lock()) sdk_initialized_.Invoke();
      });
  });
}

void AdNetworkClient::SetBannerBackgroundColor(const std::string& unit, engine::Color color) {
  banner_colors_[unit] = color;
}

std::optional<engine::Color> AdNetworkClient::BannerBackground(const std::string& unit) const {
  auto it = banner_colors_.find(unit);
  if (it == banner_colors_.end()) return std::nullopt;
  return it->second;
}

void AdNetworkClient::LoadRewardedAd(const std::string& unit) {
  // The first load of a unit creates an empty slot here, hence the null check below.
  auto& slot = rewarded_by_unit_[unit];
  // An ad not yet shown is replaced; one on screen ends its showing first.
  if (slot && !static_cast<ServiceAd&>(*slot).IsShowing()) slot->Destroy();
  auto ad = std::make_shared<ServiceAd>(core_, AdFormat::Rewarded, unit);
  slot = ad;
  // The handlers are stored in the ad itself, so capturing a shared_ptr would make it own itself
  // and never be freed. The plain pointer holds because Raise and finish keep the ad alive while a
  // handler runs.
  ServiceAd* raw = ad.get();
  auto& on = ad->FullScreenAd::events;
  on.opening = [this, unit, raw] { rewarded_.displayed.Invoke(unit, InfoOf(unit, raw)); };
  on.paid = [this, unit, raw](const AdValue&) { rewarded_.revenue_paid.Invoke(unit, InfoOf(unit, raw)); };
  on.clicked = [this, unit, raw] { rewarded_.clicked.Invoke(unit, InfoOf(unit, raw)); };
  on.earned_reward = [this, unit, raw](const Reward& r) {
    // The amount becomes a whole number, with halves rounded away from zero: 2.5 is passed on as
    // 3.
    rewarded_.reward_received.Invoke(unit, NetworkReward{r.type, static_cast<int>(std::lround(r.amount))},
                                     InfoOf(unit, raw));
  };
  // The ad is already Done at this point, so a listener may call LoadRewardedAd for the same unit
  // from here; the old ad is then destroyed and replaced.
  on.closed = [this, unit, raw] { rewarded_.hidden.Invoke(unit, InfoOf(unit, raw)); };
  on.failed_to_show = [this, unit, raw](const std::string& message) {
    rewarded_.display_failed.Invoke(unit, AdError{-1, message}, InfoOf(unit, raw));
  };
  // Calls Start and not Load, so the outcome arrives in this callback and the ad's own loaded and
  // failed_to_load events are not raised.
  ad->Start({}, [this, unit, raw](std::optional<LoadAdError> error) {
    if (error)
      return rewarded_.load_failed.Invoke(unit,
                                          AdError{error->response_info == "no fill" ? kNoFillCode : -1, error->message});
    rewarded_.loaded.Invoke(unit, InfoOf(unit, raw));
  });
}

bool AdNetworkClient::IsRewardedAdReady(const std::string& unit) const {
  auto it = rewarded_by_unit_.find(unit);
  return it != rewarded_by_unit_.end() && it->second->IsLoaded();
}

void AdNetworkClient::ShowRewardedAd(const std::string& unit) {
  auto it = rewarded_by_unit_.find(unit);
  // A unit that was never loaded has no ad to raise the failure, so the client reports it itself,
  // before returning.
  if (it == rewarded_by_unit_.end())
    return rewarded_.display_failed.Invoke(unit, AdError{-1, "The ad has not loaded."}, InfoOf(unit, nullptr));
  auto ad = it->second;  // kept while its events run
  ad->Show();
}

// The presenter is not owned, so it must be detached before it is destroyed.
void AdNetworkClient::Attach(AdPresenter* presenter) { core_->presenter = presenter; }

void AdNetworkClient::Detach(AdPresenter* presenter) {
  // The comparison protects a newer screen: after Attach(B), a late Detach(A) leaves B in place.
  if (core_->presenter == presenter) core_->presenter = nullptr;
}

void ProvideAdNetworks(engine::Services& services, std::shared_ptr<AdNetworkClient> client) {
  // The three registrations point to one client and share its ownership, so it lives until the
  // last of them is released.
  services.Provide<FirstAdNetwork>(std::shared_ptr<FirstAdNetwork>(client, client.get()));
  services.Provide<SecondAdNetwork>(std::shared_ptr<SecondAdNetwork>(client, client.get()));
  services.Provide<AdDisplay>(std::shared_ptr<AdDisplay>(client, client.get()));
}

}  // namespace ads
