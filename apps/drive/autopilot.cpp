#include "apps/drive/autopilot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "game/run/CharacterScript.h"
#include "game/run/vorkan_script.h"
#include "game/scenes/run/run_config.h"
#include "game/scenes/run/run_scene.h"

namespace drive {

namespace {
constexpr float kRowStep = 0.5f;          // course grid rows down the river
constexpr float kColumnStep = 0.1f;       // and columns across it
constexpr float kRiverHalfWidth = scenes::run_config::kRiverHalfWidth;  // the grid's half width
constexpr float kHullHalfWidth = 0.4f;    // the hull seen from above, straight
constexpr float kHullHalfLength = 0.6f;
constexpr float kWideHalfWidth = 0.68f;   // its half width across at full turn, for the course
constexpr float kSafety = 0.12f;          // room kept beyond a hazard's edge
constexpr float kBlocked = 1e5f;
constexpr float kTurnUse = 0.8f;          // the share of its turning the course asks of the boat
constexpr float kMaxHeading = CharacterScript::kMaxHeadingDegrees;
constexpr float kTurnRate = 3.4f;         // how fast the heading follows the steering
constexpr float kTryFirst = 0.25f;        // the hand tries one hold for this long
constexpr float kTrySecond = 0.35f;       // and a second one after it
constexpr float kTryStep = 0.05f;
constexpr float kKeepCourse = 0.6f;       // cost per unit away from the last course, per row
constexpr double kSpeedWindow = 0.1;      // seconds over which the boat's speed is read

std::uint64_t KeyOf(engine::Obj o) {
  engine::ObjectId id = o.Id();
  return (static_cast<std::uint64_t>(id.index) << 32) | id.generation;
}

std::optional<engine::Bounds> BoundsOf(engine::Obj o) {
  auto volume = o.GetComponent<engine::Volume>();
  if (!volume || !volume->Enabled()) return std::nullopt;
  return volume->WorldBounds();
}

// The boat's heading in degrees, right positive, from its rotation.
float HeadingOf(engine::Obj boat) {
  engine::Vec3 f = boat.Forward();
  return std::atan2(f.x, f.z) * engine::kRadToDeg;
}
}  // namespace

struct Autopilot::Thing {
  engine::Bounds bounds;
  engine::Vec3 velocity{};  // seen moving (buffalo, the creature)
  float weight = 0;         // kBlocked for a hazard, < 0 for a pickup
};

struct Autopilot::View {
  engine::Vec3 boat{};
  engine::Vec3 velocity{};
  float heading = 0;   // degrees
  float forward = 0;   // speed along the boat's own axis
  float across = 0;    // sideways speed at full turn, for the course
  std::vector<Thing> things;
};

struct Autopilot::Grid {
  float left = 0, z0 = 0;
  int rows = 0, columns = 0;
  std::vector<float> cell;    // cost of the boat's centre in each cell
  std::vector<float> course;  // the course's x in each row
  // The cost of the boat's centre at (x, z); outside the grid's width it is blocked.
  float CostAt(float x, float z) const {
    int r = static_cast<int>(std::lround((z - z0) / kRowStep));
    int c = static_cast<int>(std::lround((x - left) / kColumnStep));
    if (c < 0 || c >= columns) return kBlocked;
    if (r < 0) r = 0;
    if (r >= rows) return 0;
    return cell[static_cast<std::size_t>(r) * columns + c];
  }
  float CourseAt(float z) const {
    int r = std::clamp(static_cast<int>(std::lround((z - z0) / kRowStep)), 0, rows - 1);
    return course[r];
  }
};

Autopilot::Autopilot(engine::World& world, int mode, AutopilotSkill skill, engine::Obj boat)
    : world_(world),
      skill_(skill),
      buttons_(mode == 1),
      thumb_(scenes::run::ThumbForMode(world, mode)),
      character_(boat ? boat : world.Find("Character")) {}

Autopilot::View Autopilot::Look() {
  View v;
  v.boat = character_.Position();
  v.velocity = velocity_;
  v.heading = HeadingOf(character_);
  const float h = v.heading * engine::kDegToRad;
  v.forward = std::max(velocity_.z * std::cos(h) + velocity_.x * std::sin(h), 3.0f);
  v.across = std::sin(kMaxHeading * engine::kDegToRad) * v.forward + std::cos(kMaxHeading * engine::kDegToRad) * sideways_;

  const float far_z = v.boat.z + std::clamp(v.forward * skill_.look_seconds, 12.0f, 45.0f) + 3;
  const float near_z = v.boat.z - 3;
  auto ahead = [&](const engine::Bounds& b) { return b.max.z >= near_z && b.min.z <= far_z; };
  const double now = world_.GetTime().time;
  const double dt = last_time_ >= 0 ? now - last_time_ : 0;
  std::map<std::uint64_t, engine::Vec3> seen;

  auto hazard = [&](engine::Obj o, engine::Bounds b) {
    Thing t{b, {}, kBlocked};
    engine::Vec3 centre = (b.min + b.max) * 0.5f;
    std::uint64_t key = KeyOf(o);
    auto it = last_seen_.find(key);
    if (it != last_seen_.end() && dt > 0) t.velocity = (centre - it->second) / static_cast<float>(dt);
    seen[key] = centre;
    v.things.push_back(t);
  };
  for (const char* tag : {"roadblock", "side"})
    for (engine::Obj o : world_.FindAllWithTag(tag))
      if (auto b = BoundsOf(o); b && ahead(*b)) hazard(o, *b);
  for (const auto& creature : world_.FindComponents<vorkan_script>()) {
    engine::Obj o = creature->Object();
    engine::Vec3 p = o.Position();
    engine::Vec3 r{skill_.creature_reach - kHullHalfWidth, 1, skill_.creature_reach - kHullHalfLength};
    engine::Bounds b{p - r, p + r};
    if (ahead(b)) hazard(o, b);
  }
  const std::pair<const char*, float> pickups[] = {{"Harp", -40}, {"Dimound", -30}, {"Fish", -12}};
  for (auto [tag, weight] : pickups)
    for (engine::Obj o : world_.FindAllWithTag(tag))
      if (auto b = BoundsOf(o); b && ahead(*b) && b->max.z > v.boat.z) v.things.push_back({*b, {}, weight});
  last_seen_ = std::move(seen);
  return v;
}

Autopilot::Grid Autopilot::Plan(const View& v) const {
  Grid g = CostGrid(v);
  g.course = CheapestCourse(v, g);
  return g;
}

// The cost of the boat's centre in each cell of the stretch ahead.
Autopilot::Grid Autopilot::CostGrid(const View& v) const {
  Grid g;
  g.left = -kRiverHalfWidth;
  g.z0 = v.boat.z;
  g.columns = static_cast<int>(std::lround(2 * kRiverHalfWidth / kColumnStep)) + 1;
  const float length = std::clamp(v.forward * skill_.look_seconds, 12.0f, 45.0f);
  g.rows = static_cast<int>(length / kRowStep) + 1;
  auto column_x = [&](int c) { return g.left + c * kColumnStep; };

  g.cell.assign(static_cast<std::size_t>(g.rows) * g.columns, 0);
  for (int r = 0; r < g.rows; ++r) {
    const float z = g.z0 + r * kRowStep;
    const float t = r * kRowStep / v.forward;  // when the boat gets there
    float* row = &g.cell[static_cast<std::size_t>(r) * g.columns];
    // A little preference for the middle, which leaves room both ways, and
    // for the course chosen a frame ago: a decision is kept unless a better
    // way shows clearly.
    const int old = static_cast<int>(std::lround((z - course_z0_) / kRowStep));
    const bool keep = old >= 0 && old < static_cast<int>(course_.size());
    for (int c = 0; c < g.columns; ++c) {
      const float x = column_x(c);
      row[c] = 0.03f * std::fabs(x) + (keep ? kKeepCourse * std::fabs(x - course_[old]) : 0);
    }
    // Each thing covers a stretch of the row: where the boat's centre would touch it.
    for (const Thing& th : v.things) {
      const bool blocks = th.weight >= kBlocked;
      const engine::Vec3 shift = th.velocity * t;
      const float grow = blocks ? kSafety + 0.3f * std::fabs(th.velocity.x) * t : 0;
      const float z0 = th.bounds.min.z + shift.z - kWideHalfWidth - grow, z1 = th.bounds.max.z + shift.z + kWideHalfWidth + grow;
      if (z < z0 || z > z1) continue;
      const float x0 = th.bounds.min.x + shift.x - kWideHalfWidth - grow, x1 = th.bounds.max.x + shift.x + kWideHalfWidth + grow;
      const int c0 = std::max(0, static_cast<int>(std::ceil((x0 - g.left) / kColumnStep)));
      const int c1 = std::min(g.columns - 1, static_cast<int>(std::floor((x1 - g.left) / kColumnStep)));
      for (int c = c0; c <= c1; ++c) row[c] += th.weight;
    }
  }
  return g;
}

// The cheapest course from the boat's column down the grid: its x in each row.
std::vector<float> Autopilot::CheapestCourse(const View& v, const Grid& g) const {
  auto column_x = [&](int c) { return g.left + c * kColumnStep; };
  const float reach_per_row = kRowStep * v.across / v.forward * kTurnUse;
  const int reach = std::max(1, static_cast<int>(std::lround(reach_per_row / kColumnStep)));
  const float inf = std::numeric_limits<float>::max();
  std::vector<float> best(g.cell.size(), inf);
  std::vector<int> from(g.cell.size(), -1);
  const int start = std::clamp(static_cast<int>(std::lround((v.boat.x - g.left) / kColumnStep)), 0, g.columns - 1);
  best[start] = g.cell[start];
  const int columns = g.columns;
  for (int r = 1; r < g.rows; ++r) {
    // Raw rows: this loop runs every frame over the whole grid.
    const float* cells = g.cell.data() + static_cast<std::size_t>(r) * columns;
    const float* before = best.data() + static_cast<std::size_t>(r - 1) * columns;
    float* here = best.data() + static_cast<std::size_t>(r) * columns;
    int* came = from.data() + static_cast<std::size_t>(r) * columns;
    // Each cell is entered from the cheapest cell within reach in the row
    // before, the columns tried from left to right (the first of equal costs
    // wins). The offset is the outer loop, so the inner one runs straight
    // along the row; a cell not reached yet never wins, as the float maximum
    // plus a cost stays the maximum.
    for (int d = -reach; d <= reach; ++d) {
      const float move = 0.02f * static_cast<float>(d < 0 ? -d : d);
      const int c0 = std::max(0, -d), c1 = std::min(columns, columns - d);
      for (int c = c0; c < c1; ++c) {
        const float total = before[c + d] + move;
        if (total < here[c]) {
          here[c] = total;
          came[c] = c + d;
        }
      }
    }
    for (int c = 0; c < columns; ++c)
      if (came[c] >= 0) here[c] += cells[c];
  }
  int c = 0;
  const std::size_t last = static_cast<std::size_t>(g.rows - 1) * g.columns;
  for (int k = 1; k < g.columns; ++k)
    if (best[last + k] < best[last + c]) c = k;
  std::vector<float> course(g.rows);
  for (int r = g.rows - 1; r >= 0; --r) {
    course[r] = column_x(c);
    if (r > 0) c = from[static_cast<std::size_t>(r) * g.columns + c];
    if (c < 0) c = start;
  }
  return course;
}

float Autopilot::ChooseSteering(const View& v, const Grid& g) const {
  static constexpr float kButtonHolds[] = {-1, 0, 1};
  static constexpr float kStickHolds[] = {-1, -0.6f, -0.3f, 0, 0.3f, 0.6f, 1};
  const std::span<const float> holds = buttons_ ? std::span<const float>(kButtonHolds) : std::span<const float>(kStickHolds);
  const double now = world_.GetTime().time;
  float best = held_, best_cost = std::numeric_limits<float>::max();
  for (float first : holds) {
    for (float second : holds) {
      float x = v.boat.x, z = v.boat.z;
      float turn = v.heading / kMaxHeading;  // the heading follows the steering, late
      float cost = 0;
      double t = 0;
      auto pending = pending_.begin();
      for (float s = 0; s < kTryFirst + kTrySecond; s += kTryStep, t += kTryStep) {
        // What the thumb holds then: steering already decided, then the tried holds.
        float u = s < kTryFirst ? first : second;
        if (t < skill_.reaction_seconds) {
          u = held_;
          while (pending != pending_.end() && pending->first <= now + t) u = (pending++)->second;
        }
        turn += (u - turn) * std::min(kTryStep * kTurnRate, 1.0f);
        const float h = turn * kMaxHeading * engine::kDegToRad;
        const float side = u * sideways_;
        x += (std::sin(h) * v.forward + std::cos(h) * side) * kTryStep;
        z += (std::cos(h) * v.forward - std::sin(h) * side) * kTryStep;
        // Hazards only (the course already goes for the pickups); the cells
        // of the course grid allow for the widest hull.
        const float cell = g.CostAt(x, z);
        const float here = cell >= kBlocked * 0.5f ? cell : 0;
        const float off = x - g.CourseAt(z);
        cost += here + 4.0f * off * off;
      }
      cost += 0.05f * std::fabs(first - held_);
      if (cost < best_cost) {
        best_cost = cost;
        best = first;
      }
    }
  }
  return best;
}

void Autopilot::Learn(const View& v) {
  // Sideways speed at full steering, from how the boat slid while steered hard.
  if (std::fabs(held_) < 0.9f) return;
  const float h = v.heading * engine::kDegToRad;
  const float side = (v.velocity.x - std::sin(h) * v.forward) / (std::cos(h) * held_);
  if (side > 1 && side < 20) sideways_ += (side - sideways_) * 0.05f;
}

void Autopilot::Update() {
  if (!thumb_ || !character_) return;
  const double now = world_.GetTime().time;
  engine::Vec3 boat = character_.Position();
  // The boat moves in physics steps, not every frame: its speed is read over
  // a short stretch of time.
  const bool moved = last_time_ >= 0 && now > last_time_;
  if (moved) {
    track_.emplace_back(now, boat);
    while (track_.size() > 2 && now - track_[1].first >= kSpeedWindow) track_.pop_front();
    if (now > track_.front().first)
      velocity_ = (boat - track_.front().second) / static_cast<float>(now - track_.front().first);
  } else if (last_time_ < 0) {
    track_.emplace_back(now, boat);
  }
  View view = Look();
  if (moved && velocity_.z > 0.5f) Learn(view);
  last_time_ = now;

  Grid grid = Plan(view);
  course_ = grid.course;
  course_z0_ = grid.z0;
  target_ = grid.CourseAt(boat.z + view.forward * 0.3f);
  pending_.emplace_back(now + skill_.reaction_seconds, ChooseSteering(view, grid));
  while (!pending_.empty() && pending_.front().first <= now + 1e-9) {
    held_ = pending_.front().second;
    pending_.pop_front();
  }
  thumb_->Steer(held_);
}

}  // namespace drive
