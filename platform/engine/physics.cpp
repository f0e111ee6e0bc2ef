/*
 * Finds overlapping trigger volumes and answers ray casts over one list of registered component
 * ids. DetectContacts gathers the running volumes, sweeps their axis-aligned bounds for touching
 * pairs, and compares the sorted pairs with those of the previous call to learn which began or
 * ended. Report then tells the components on both objects. Contacts are judged by bounds alone,
 * whereas Raycast uses the exact shape tests. Volumes are kept as ids and looked up at each use,
 * so a destroyed one is skipped.
 */
#include "platform/engine/physics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/world.h"

namespace engine {

namespace {

// Sums the absolute world components of the three rotated half axes. Half extents of 2, 1, 1
// turned 90 degrees about y give world extents of 1, 1, 2.
Bounds BoundsOfBox(Vec3 center, Vec3 half, Quat rotation) {
  // Extents of the rotated box along the world axes.
  Vec3 ax = rotation * Vec3{half.x, 0, 0};
  Vec3 ay = rotation * Vec3{0, half.y, 0};
  Vec3 az = rotation * Vec3{0, 0, half.z};
  Vec3 e{std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x), std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
         std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z)};
  return {center - e, center + e};
}

}  // namespace

// ---------- volumes ----------

Bounds BoxVolume::WorldBounds() const {
  World::Pose pose = GetWorld().WorldPose(Object().Id());
  Vec3 half = Vec3::Scale(pose.scale, size) * 0.5f;
  half = {std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)};
  return BoundsOfBox(pose.TransformPoint(center), half, pose.rotation);
}

// Moves the ray into the box's unrotated frame, then narrows the interval [tmin, tmax] to the part
// of the ray between each pair of faces. With half extent 1, origin x = -3 and direction +x, the
// faces are met at 2 and 4, so the result is 2. As tmin starts at 0, a box behind the origin
// leaves an empty interval, and an origin inside gives 0.
std::optional<float> BoxVolume::RayDistance(Vec3 origin, Vec3 direction) const {
  World::Pose pose = GetWorld().WorldPose(Object().Id());
  Vec3 half = Vec3::Scale(pose.scale, size) * 0.5f;
  Quat inv = pose.rotation.Inverse();
  Vec3 lo = inv * (origin - pose.TransformPoint(center));
  Vec3 ld = inv * direction;
  float tmin = 0, tmax = std::numeric_limits<float>::max();
  const float* po = &lo.x;
  const float* pd = &ld.x;
  const float h[3] = {std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)};
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to these faces never crosses them, so it misses unless its origin already
    // lies between them; this also avoids dividing by almost zero.
    if (std::fabs(pd[i]) < 1e-9f) {
      if (po[i] < -h[i] || po[i] > h[i]) return std::nullopt;
      continue;
    }
    float t1 = (-h[i] - po[i]) / pd[i], t2 = (h[i] - po[i]) / pd[i];
    if (t1 > t2) std::swap(t1, t2);
    tmin = std::max(tmin, t1);
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return std::nullopt;
  }
  return tmin;
}

bool BoxVolume::ContainsPoint(Vec3 point) const {
  World::Pose pose = GetWorld().WorldPose(Object().Id());
  Vec3 half = Vec3::Scale(pose.scale, size) * 0.5f;
  Vec3 l = pose.rotation.Inverse() * (point - pose.TransformPoint(center));
  return std::fabs(l.x) <= std::fabs(half.x) && std::fabs(l.y) <= std::fabs(half.y) &&
         std::fabs(l.z) <= std::fabs(half.z);
}

// The sphere stays round under uneven scale by taking the largest axis: radius 0.5 with scale 1,
// 3, 2 gives 1.5.
float SphereVolume::WorldRadius(Vec3 world_scale) const {
  return radius * std::max({std::fabs(world_scale.x), std::fabs(world_scale.y), std::fabs(world_scale.z)});
}

Bounds SphereVolume::WorldBounds() const {
  World::Pose pose = GetWorld().WorldPose(Object().Id());
  Vec3 c = pose.TransformPoint(center);
  float r = WorldRadius(pose.scale);
  return {c - Vec3{r, r, r}, c + Vec3{r, r, r}};
}

// Solves the ray-sphere quadratic with its leading coefficient taken as 1, so the direction must
// have unit length. From 5 units away, aimed at the centre of a sphere of radius 1, b = -5 and cc
// = 24, so disc = 1 and t = 4.
std::optional<float> SphereVolume::RayDistance(Vec3 origin, Vec3 direction) const {
  World::Pose pose = GetWorld().WorldPose(Object().Id());
  Vec3 c = pose.TransformPoint(center);
  float r = WorldRadius(pose.scale);
  Vec3 m = origin - c;
  float b = Dot(m, direction);
  float cc = Dot(m, m) - r * r;
  // An origin outside the sphere with the ray pointing away from it can't hit.
  if (cc > 0 && b > 0) return std::nullopt;
  float disc = b * b - cc;
  if (disc < 0) return std::nullopt;
  float t = -b - std::sqrt(disc);
  // The nearer root is negative when the origin is inside, and is raised to 0.
  return std::max(t, 0.0f);
}

bool SphereVolume::ContainsPoint(Vec3 point) const {
  World::Pose pose = GetWorld().WorldPose(Object().Id());
  float r = WorldRadius(pose.scale);
  Vec3 d = point - pose.TransformPoint(center);
  return Dot(d, d) <= r * r;
}

// ---------- contacts ----------

void Physics::GatherLive(std::vector<Candidate>& out) {
  out.clear();
  std::size_t keep = 0;
  for (std::size_t i = 0; i < volumes_.size(); ++i) {
    Component* c = world_.FindComponentById(volumes_[i]);
    if (!c) continue;  // destroyed: dropped from the list
    // Compacts the list in place, keeping its order. Volumes that aren't running keep their entry
    // but yield no candidate, so they count again once they run.
    volumes_[keep++] = volumes_[i];
    if (!c->IsRunning()) continue;
    auto* v = static_cast<Volume*>(c);
    out.push_back({v, v->WorldBounds()});
  }
  volumes_.resize(keep);
}

void Physics::DetectContacts() {
  GatherLive(scratch_);
  std::sort(scratch_.begin(), scratch_.end(),
            [](const Candidate& a, const Candidate& b) { return a.bounds.min.z < b.bounds.min.z; });
  found_.clear();
  // Sweep along z: each volume is compared only with those whose z ranges overlap it.
  for (std::size_t i = 0; i < scratch_.size(); ++i) {
    const Candidate& a = scratch_[i];
    for (std::size_t j = i + 1; j < scratch_.size(); ++j) {
      const Candidate& b = scratch_[j];
      // Candidates are sorted by lowest z, so all later ones start beyond this volume too.
      if (b.bounds.min.z > a.bounds.max.z) break;
      if (!a.volume->moving && !b.volume->moving) continue;
      if (!a.bounds.Overlaps(b.bounds)) continue;
      ObjectId oa = a.volume->Object().Id(), ob = b.volume->Object().Id();
      // Volumes on one object, or on an object and its ancestor, never form a contact.
      if (oa == ob || world_.IsAncestor(oa, ob) || world_.IsAncestor(ob, oa)) continue;
      ComponentId ia = a.volume->Id(), ib = b.volume->Id();
      // Ordering the ids gives a pair the same form whatever the sweep order, which matching
      // against the last call depends on.
      if (ib < ia) std::swap(ia, ib);
      found_.push_back({ia, ib});
    }
  }
  std::sort(found_.begin(), found_.end());
  found_.erase(std::unique(found_.begin(), found_.end()), found_.end());

  std::vector<Contact> entered, left;
  // Both lists must be sorted here. If the last call had 1-2 and 2-3 and this one has 2-3 and 2-4,
  // then 2-4 entered and 1-2 left.
  std::set_difference(found_.begin(), found_.end(), contacts_.begin(), contacts_.end(), std::back_inserter(entered));
  std::set_difference(contacts_.begin(), contacts_.end(), found_.begin(), found_.end(), std::back_inserter(left));
  // The new contacts are stored before any callback runs, and endings are reported before
  // beginnings.
  contacts_.swap(found_);
  for (const Contact& c : left) Report(c, false);
  for (const Contact& c : entered) Report(c, true);
}

void Physics::Report(const Contact& c, bool entered) {
  Component* va = world_.FindComponentById(c.a);
  Component* vb = world_.FindComponentById(c.b);
  // A contact whose volume was switched off or removed ends without a report.
  if (!va || !vb || !va->IsRunning() || !vb->IsRunning()) return;
  Obj a = va->Object(), b = vb->Object();
  auto tell = [&](Obj self, Obj other) {
    if (!self || !other) return;
    for (Component* comp : self.Components()) {
      // Checked just before each call, since an earlier callback may have switched this component
      // off.
      if (!comp->IsRunning()) continue;
      if (entered)
        world_.SafeCall(comp, "OnTriggerEnter", [&] { comp->OnTriggerEnter(other); });
      else
        world_.SafeCall(comp, "OnTriggerLeave", [&] { comp->OnTriggerLeave(other); });
    }
  };
  tell(a, b);
  tell(b, a);
}

std::optional<RayHit> Physics::Raycast(Vec3 origin, Vec3 direction, float max_distance) const {
  Vec3 dir = direction.Normalized();
  if (dir.Length() == 0) return std::nullopt;
  std::optional<RayHit> best;
  for (ComponentId id : volumes_) {
    Component* c = world_.FindComponentById(id);
    if (!c || !c->IsRunning()) continue;
    auto* v = static_cast<Volume*>(c);
    if (v->ContainsPoint(origin)) continue;
    auto t = v->RayDistance(origin, dir);
    if (!t || *t > max_distance) continue;
    // On equal distances the volume registered first is kept.
    if (!best || *t < best->distance) best = RayHit{v->Object(), *t, origin + dir * *t};
  }
  return best;
}

}  // namespace engine
