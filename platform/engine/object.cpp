/*
 * Turns a handle's world pointer and id into reads and writes of the object's data. Accessors go
 * through GetWorld, which looks the id up and throws before any data is touched. Name and local
 * transform values are changed in place, while tag, visibility, parent, order and destruction are
 * passed to World's own methods. World-space setters convert their argument into the parent's
 * space and store the local result. Methods are const because they change the World's data, not
 * the handle.
 */
#include "platform/engine/object.h"

#include "platform/engine/world.h"

namespace engine {

Obj::operator bool() const { return world_ && world_->FindData(id_) != nullptr; }

World& Obj::GetWorld() const {
  if (!world_ || !world_->FindData(id_)) throw MissingObject("missing object");
  return *world_;
}

const std::string& Obj::Name() const { return GetWorld().Data(id_).name; }
void Obj::SetName(std::string name) const { GetWorld().Data(id_).name = std::move(name); }
const std::string& Obj::Tag() const { return GetWorld().Data(id_).tag; }
void Obj::SetTag(std::string tag) const { GetWorld().SetTag(id_, std::move(tag)); }
bool Obj::IsShown() const { return GetWorld().Data(id_).shown; }
bool Obj::IsShownInHierarchy() const { return GetWorld().Data(id_).shown_in_hierarchy; }
void Obj::SetShown(bool shown) const { GetWorld().SetShown(id_, shown); }

Obj Obj::Parent() const {
  ObjectId p = GetWorld().Data(id_).parent;
  return p.IsSet() ? Obj(world_, p) : Obj();
}

void Obj::SetParent(Obj parent, bool keep_world) const {
  // A parent handle whose object is gone tests false and is treated like an empty one: the unset
  // id is passed on.
  GetWorld().SetParent(id_, parent ? parent.Id() : ObjectId{}, keep_world);
}

Obj Obj::Child(std::string_view name) const {
  // GetWorld has checked the handle, so world_ can be used directly below. With duplicate names
  // the first child in list order wins.
  for (ObjectId c : GetWorld().Data(id_).children)
    if (world_->Data(c).name == name) return Obj(world_, c);
  return {};
}

std::vector<Obj> Obj::Children() const {
  std::vector<Obj> out;
  for (ObjectId c : GetWorld().Data(id_).children) out.emplace_back(world_, c);
  return out;
}

Vec3 Obj::LocalPosition() const { return GetWorld().Data(id_).position; }
void Obj::SetLocalPosition(Vec3 p) const { GetWorld().Data(id_).position = p; }
Quat Obj::LocalRotation() const { return GetWorld().Data(id_).rotation; }
void Obj::SetLocalRotation(Quat q) const { GetWorld().Data(id_).rotation = q.Normalized(); }
Vec3 Obj::LocalScale() const { return GetWorld().Data(id_).scale; }
void Obj::SetLocalScale(Vec3 s) const { GetWorld().Data(id_).scale = s; }
Vec3 Obj::Position() const { return GetWorld().WorldPosition(id_); }
Quat Obj::Rotation() const { return GetWorld().WorldRotation(id_); }

void Obj::SetPosition(Vec3 p) const {
  auto& w = GetWorld();
  auto& d = w.Data(id_);
  if (!d.parent.IsSet()) {
    d.position = p;
    return;
  }
  // Undoes the parent's pose in reverse: offset, rotation, then scale. With an unrotated parent at
  // x = 10 and scale 2, a target x of 16 gives 6 / 2 = 3. An axis with zero scale stores 0 instead
  // of dividing by zero.
  const World::Pose parent = w.WorldPose(d.parent);
  const Vec3 ps = parent.scale;
  Vec3 local = parent.rotation.Inverse() * (p - parent.position);
  d.position = {ps.x != 0 ? local.x / ps.x : 0, ps.y != 0 ? local.y / ps.y : 0, ps.z != 0 ? local.z / ps.z : 0};
}

void Obj::SetRotation(Quat q) const {
  auto& w = GetWorld();
  auto& d = w.Data(id_);
  if (!d.parent.IsSet()) {
    d.rotation = q.Normalized();
    return;
  }
  d.rotation = (w.WorldRotation(d.parent).Inverse() * q).Normalized();
}

void Obj::Translate(Vec3 delta) const { SetPosition(Position() + Rotation() * delta); }
void Obj::TranslateWorld(Vec3 delta) const { SetPosition(Position() + delta); }
void Obj::Rotate(Vec3 degrees) const { SetLocalRotation(LocalRotation() * Quat::Euler(degrees)); }

void Obj::LookAt(Vec3 target) const {
  Vec3 dir = target - Position();
  // A target at the object's own position gives no direction, so the rotation stays as it is.
  if (dir.Length() < 1e-6f) return;
  SetRotation(Quat::LookRotation(dir));
}

Vec3 Obj::TransformPoint(Vec3 local) const { return GetWorld().WorldPose(id_).TransformPoint(local); }

std::vector<Component*> Obj::Components() const {
  std::vector<Component*> out;
  for (ComponentId c : GetWorld().Data(id_).components)
    if (Component* p = world_->FindComponentById(c)) out.push_back(p);
  return out;
}

void Obj::DontDestroyOnLoad() const {
  auto& w = GetWorld();
  // Climbs to the topmost ancestor, so calling this on a child marks the root of its whole tree.
  ObjectId root = id_;
  while (w.Data(root).parent.IsSet()) root = w.Data(root).parent;
  w.Data(root).survive = true;
}

void Obj::BringToFront() const { GetWorld().BringToFront(id_); }

void Obj::Destroy(double delay_seconds) const { GetWorld().Destroy(*this, delay_seconds); }

}  // namespace engine
