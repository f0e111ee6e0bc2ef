/*
 * Steers the boat without a player. Each Update takes a fresh view of the banks, hazards and
 * pickups near the boat, picks the sideways position with the lowest cost and turns the distance
 * to it into a steering value from -1 to 1. The position and time of the previous update are kept
 * to estimate the sideways speed, which damps the steering.
 */
#include "apps/vorkan/autopilot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "game/run/vorkan_script.h"
#include "game/scenes/run_scene.h"

namespace app {

namespace {
constexpr float kLookAhead = 24;       // how far down the river the autopilot looks
constexpr float kBoatHalfWidth = 0.75f; // the hull's half width at full turn, with a margin
constexpr float kBankMargin = 0.9f;
constexpr float kLaneStep = 0.25f;
constexpr float kCreatureClearance = 2.8f;

struct Thing {
  engine::Bounds bounds;
  float weight;  // > 0 a hazard, < 0 a pickup
};
}  // namespace

struct Autopilot::View {
  engine::Vec3 boat{};
  float left = -3, right = 3;  // where the boat can go between the banks
  std::vector<Thing> things;
};

Autopilot::Autopilot(engine::World& world, int mode)
    : world_(world), thumb_(scenes::run::ThumbForMode(world, mode)), character_(world.Find("Character")) {}

Autopilot::View Autopilot::Look() const {
  View v;
  v.boat = character_.Position();
  // Starts 1 unit behind the boat, so a hazard still counts while the boat is beside it.
  const float near_z = v.boat.z - 1.0f, far_z = v.boat.z + kLookAhead;
  auto ahead = [&](const engine::Bounds& b) { return b.max.z >= near_z && b.min.z <= far_z; };
  auto bounds_of = [](engine::Obj o) -> std::optional<engine::Bounds> {
    auto volume = o.GetComponent<engine::Volume>();
    if (!volume || !volume->Enabled()) return std::nullopt;
    return volume->WorldBounds();
  };

  // The values of 100 mean that no bank was found. In that case 4 units to each side are assumed,
  // which leaves -3.1 to 3.1 after the margin.
  float left = -100, right = 100;
  for (engine::Obj bank : world_.FindAllWithTag("side")) {
    auto b = bounds_of(bank);
    if (!b || b->max.z < v.boat.z - 2 || b->min.z > v.boat.z + 8) continue;
    // Of several banks on one side, the edge nearest the middle wins, so the boat fits through the
    // narrowest part of this stretch.
    if (b->max.x < 0) left = std::max(left, b->max.x);
    if (b->min.x > 0) right = std::min(right, b->min.x);
  }
  v.left = (left > -100 ? left : -4.0f) + kBankMargin;
  v.right = (right < 100 ? right : 4.0f) - kBankMargin;

  for (engine::Obj o : world_.FindAllWithTag("roadblock"))
    if (auto b = bounds_of(o); b && ahead(*b)) v.things.push_back({*b, 1000});
  // Creatures get a box around their position instead of their own volume. It is 5.6 units wide,
  // which keeps the boat well away from them.
  for (const auto& creature : world_.FindComponents<vorkan_script>()) {
    engine::Vec3 p = creature->Object().Position();
    engine::Vec3 r{kCreatureClearance, 1, kCreatureClearance};
    engine::Bounds b{p - r, p + r};
    if (ahead(b)) v.things.push_back({b, 800});
  }
  // Negative weights lower a lane's cost. Pickups must begin ahead of the boat, since one already
  // reached is not worth steering for.
  const std::pair<const char*, float> pickups[] = {{"Harp", -30}, {"Dimound", -25}, {"Fish", -10}};
  for (auto [tag, weight] : pickups)
    for (engine::Obj o : world_.FindAllWithTag(tag))
      if (auto b = bounds_of(o); b && ahead(*b) && b->min.z > v.boat.z) v.things.push_back({*b, weight});
  return v;
}

float Autopilot::ChooseLane(const View& v) const {
  float best_x = std::clamp(v.boat.x, v.left, v.right);
  float best_cost = std::numeric_limits<float>::max();
  // The small allowance keeps rounding in the repeated additions from dropping the lane at the
  // right edge.
  for (float x = v.left; x <= v.right + 1e-3f; x += kLaneStep) {
    // Moving sideways costs 0.6 per unit, so with nothing ahead the boat stays near its present
    // lane.
    float cost = 0.6f * std::fabs(x - v.boat.x);
    const float lo = std::min(x, v.boat.x), hi = std::max(x, v.boat.x);
    for (const Thing& t : v.things) {
      // Measured from 0.7 ahead of the boat's position and never below 0, which keeps the divisors
      // below at 1 or more.
      float dz = std::max(0.0f, t.bounds.min.z - (v.boat.z + 0.7f));
      if (t.weight > 0) {
        bool in_lane = x + kBoatHalfWidth > t.bounds.min.x && x - kBoatHalfWidth < t.bounds.max.x;
        // A roadblock 10 units ahead adds 1000 / 4 = 250, and one at distance 0 adds the full
        // 1000.
        if (in_lane) cost += t.weight / (1 + 0.3f * dz);
        // Close ahead, the way over to the lane must be clear too.
        bool crosses = hi + kBoatHalfWidth > t.bounds.min.x && lo - kBoatHalfWidth < t.bounds.max.x;
        // At distance 1 a roadblock in the way adds another 0.5 * 1000 / 2 = 250, even if the
        // target lane itself is free.
        if (crosses && dz < 4) cost += 0.5f * t.weight / (1 + dz);
      } else {
        float cx = (t.bounds.min.x + t.bounds.max.x) / 2;
        // A Harp 5 units ahead lowers the cost by 30 / 2 = 15, but only for lanes within 0.6 of
        // its centre.
        if (std::fabs(x - cx) < 0.6f) cost += t.weight / (1 + 0.2f * dz);
      }
    }
    // On equal cost the lane tried first, the one further left, is kept.
    if (cost < best_cost) {
      best_cost = cost;
      best_x = x;
    }
  }
  return best_x;
}

void Autopilot::Update() {
  if (!thumb_ || !character_) return;
  View view = Look();
  const double now = world_.GetTime().time;
  // Needs an earlier sample and a clock that has moved on, which avoids dividing by zero. While
  // time stands still the last speed is kept.
  if (last_time_ >= 0 && now > last_time_)
    sideways_speed_ = static_cast<float>((view.boat.x - last_x_) / (now - last_time_));
  last_x_ = view.boat.x;
  last_time_ = now;
  target_ = ChooseLane(view);
  // For a target 0.5 to the right and a speed of 1 towards it, this gives 0.7 - 0.2 = 0.5. The
  // speed term eases the steering before the target is reached, which reduces overshoot.
  float steer = std::clamp(1.4f * (target_ - view.boat.x) - 0.2f * sideways_speed_, -1.0f, 1.0f);
  thumb_->Steer(steer);
}

}  // namespace app
