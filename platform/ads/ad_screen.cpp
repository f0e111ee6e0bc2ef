/*
 * Builds the ad widgets once, hidden, and runs at most one full-screen showing at a time on them.
 * Present fills showing_ and stops the game's time scale, OnFrame advances the elapsed time and
 * redraws through Refresh, and both the end of the countdown and the close button lead to Finish,
 * which empties showing_, hides the overlay and tells the ad. The banner strip is a sibling of the
 * overlay and is shown or hidden independently of a showing.
 */
#include "platform/ads/ad_screen.h"

#include <cmath>
#include <string>

namespace ads {
namespace {

using engine::Obj;

// `blocks` becomes the widget's raycast_target. The texts lying over the creative pass false, so
// that a tap there is left to the creative's button.
Obj Place(engine::World& world, Obj parent, const char* name, float x, float y, float w, float h, bool blocks) {
  Obj o = world.CreateObject(name, parent);
  o.SetPosition({x, y, 0});
  o.AddComponent<engine::Widget>([&](engine::Widget& widget) {
    widget.width = w;
    widget.height = h;
    widget.raycast_target = blocks;
  });
  return o;
}

void AddLabel(Obj o, int size, engine::Color color, const std::string& text = {}) {
  o.AddComponent<engine::Label>([&](engine::Label& l) {
    l.text = text;
    l.font_size = size;
    l.color = color;
  });
}

}  // namespace

void AdScreen::OnCreate() {
  Build();
  // Attached after Build, because Present and ShowBanner do nothing until their widgets exist.
  if (auto* display = GetWorld().GetServices().Get<AdDisplay>()) display->Attach(this);
}

void AdScreen::OnDestroy() {
  if (auto* display = GetWorld().GetServices().Get<AdDisplay>()) display->Detach(this);
}

void AdScreen::Build() {
  engine::World& world = GetWorld();
  const float w = static_cast<float>(world.GetDevice().screen_width);
  const float h = static_cast<float>(world.GetDevice().screen_height);
  Obj root = Object();

  overlay_ = Place(world, root, kAdOverlay, w / 2, h / 2, w, h, true);
  overlay_.AddComponent<engine::Image>([](engine::Image& i) { i.color = {0, 0, 0, 0.92f}; });
  creative_ = Place(world, overlay_, kAdCreative, w / 2, h / 2, w * 0.9f, w * 0.9f * 9 / 16, true);
  creative_.AddComponent<engine::RawImage>();
  Keep(creative_.AddComponent<engine::Button>()->on_click.AddListener([this] { TapCreative(); }));
  title_ = Place(world, overlay_, kAdCardTitle, w / 2, h / 2 - 120, w * 0.8f, 90, false);
  AddLabel(title_, 64, {1, 1, 1, 1});
  text_ = Place(world, overlay_, kAdCardText, w / 2, h / 2 + 20, w * 0.8f, 70, false);
  AddLabel(text_, 40, {1, 1, 1, 1});
  countdown_ = Place(world, overlay_, kAdCountdown, 110, 90, 160, 80, false);
  AddLabel(countdown_, 44, {1, 1, 1, 1});
  close_ = Place(world, overlay_, kAdClose, w - 90, 90, 120, 120, true);
  close_.AddComponent<engine::Image>([](engine::Image& i) { i.color = {1, 1, 1, 0.85f}; });
  Keep(close_.AddComponent<engine::Button>()->on_click.AddListener([this] { Close(); }));
  AddLabel(close_, 56, {0, 0, 0, 1}, "X");
  overlay_.Hide();

  banner_ = Place(world, root, kAdBanner, w / 2, 85, w, 170, true);
  banner_.AddComponent<engine::RawImage>();
  banner_.Hide();
}

bool AdScreen::Present(const Presentation& presentation, PresentationCallbacks callbacks) {
  if (showing_ || !overlay_) return false;
  engine::World& world = GetWorld();
  // The time scale is read here, before it is set to 0 below; Finish needs the old value.
  showing_ = OnScreen{presentation, std::move(callbacks), 0, world.TimeScale()};
  const Creative& c = presentation.creative;
  auto image = creative_.GetComponent<engine::RawImage>();
  image->texture = c.image;
  image->color = c.image ? engine::Color{1, 1, 1, 1} : c.frames.empty() ? engine::Color{} : c.frames[0].background;
  overlay_.Show();
  overlay_.BringToFront();
  world.SetTimeScale(0);
  Refresh();
  // Copied out first, since a handler that closes the ad empties showing_ and would destroy the
  // function while it runs.
  auto opened = showing_->callbacks.opened;
  if (opened) opened();
  return true;
}

void AdScreen::OnFrame() {
  if (!showing_) return;
  showing_->elapsed += GetTime().unscaled_delta;
  // Finish empties showing_, which Refresh dereferences, so the frame's work ends here.
  if (showing_->elapsed >= showing_->presentation.duration_seconds) return Finish(true);
  Refresh();
}

void AdScreen::Refresh() {
  const OnScreen& s = *showing_;
  const Creative& c = s.presentation.creative;
  double left = std::max(0.0, s.presentation.duration_seconds - s.elapsed);
  // Rounded up, so that a part of a second still counts: 3.2 s into a 5 s showing leaves 1.8 and
  // reads 2.
  countdown_.GetComponent<engine::Label>()->text = std::to_string(static_cast<int>(std::ceil(left)));
  std::string title, text;
  if (!c.frames.empty()) {
    // The frames repeat in turn: with two frames of 1 s each, 3.2 s gives 3 % 2, the second one.
    // DecodeCreative keeps frame_seconds at 0.1 or more, so its cards cannot cause a division by
    // zero.
    auto frame = static_cast<std::size_t>(s.elapsed / c.frame_seconds) % c.frames.size();
    title = c.frames[frame].title;
    text = c.frames[frame].text;
    creative_.GetComponent<engine::RawImage>()->color = c.frames[frame].background;
  }
  title_.GetComponent<engine::Label>()->text = title;
  text_.GetComponent<engine::Label>()->text = text;
}

void AdScreen::Close() {
  if (!showing_) return;
  // Closing a 5 s ad at 3.2 s reports false; true needs the duration already reached, such as a
  // duration of 0 before the first frame.
  Finish(showing_->elapsed >= showing_->presentation.duration_seconds);
}

void AdScreen::TapCreative() {
  if (showing_ && showing_->callbacks.clicked) showing_->callbacks.clicked();
}

void AdScreen::Finish(bool watched_to_end) {
  // Moved to a local and cleared before the handler runs, so that Showing() is already false there
  // and the callbacks outlive the reset.
  OnScreen s = std::move(*showing_);
  showing_.reset();
  overlay_.Hide();
  creative_.GetComponent<engine::RawImage>()->texture.reset();
  auto& world = GetWorld();
  if (s.callbacks.finished) s.callbacks.finished(watched_to_end);
  // A handler of the ad's end may have set the time scale itself (a revive does).
  if (world.TimeScale() == 0) world.SetTimeScale(s.time_scale_before);
}

void AdScreen::ShowBanner(const Creative& creative) {
  if (!banner_) return;
  auto image = banner_.GetComponent<engine::RawImage>();
  image->texture = creative.image;
  image->color = {1, 1, 1, 1};
  banner_.Show();
}

void AdScreen::HideBanner() {
  if (banner_) banner_.Hide();
}

}  // namespace ads
