/*
 * Builds a character from primitive shapes described in constant tables. BuildCharacterLook makes
 * the boats and hand-held things, lets BuildBody assemble the rider, and then ties both skinning
 * components together. Each table becomes a list in the same order, so a row's position is the
 * index by which the skinning code and the menu select it; reordering rows changes what a stored
 * or passed number shows. Apart from the second body nothing is hidden here, and choosing among
 * alternatives is left to the components that receive the lists.
 */
#include "game/scenes/appearance/appearance_parts.h"

#include <array>
#include <memory>
#include <string>

#include "game/scenes/palette.h"

namespace scenes {

namespace {

using engine::Color;
using engine::Obj;
using engine::ShapeKind;
using engine::Vec3;

// One table row for one shape. The position is relative to the parent the shape is created under,
// so a row is only right for the parent its table was written for.
struct PartLook {
  const char* name;
  ShapeKind kind;
  Vec3 size;
  Color color;
  Vec3 at;  // local position
};

Obj ShapeObject(engine::World& world, Obj parent, const PartLook& look) {
  Obj o = world.CreateObject(look.name, parent);
  o.SetLocalPosition(look.at);
  o.AddComponent<engine::Shape>([&](engine::Shape& s) {
    s.kind = look.kind;
    s.size = look.size;
    s.color = look.color;
  });
  return o;
}

// Creates the shapes in table order and keeps that order in the result, which makes the list index
// equal to the row index. All of them become siblings under the one parent.
template <std::size_t N>
std::vector<Obj> ShapeList(engine::World& world, Obj parent, const std::array<PartLook, N>& looks) {
  std::vector<Obj> list;
  for (const PartLook& look : looks) list.push_back(ShapeObject(world, parent, look));
  return list;
}

// Makes a 2 x 2 texture of one colour. The bytes are interleaved by channel, so i % 3 picks the
// component: bytes 0, 3, 6 and 9 take rgb[0], and byte 4 takes rgb[1].
std::shared_ptr<engine::Texture> SolidTexture(const std::string& name, std::array<std::uint8_t, 3> rgb) {
  auto texture = std::make_shared<engine::Texture>(2, 2, 3, name);
  for (std::size_t i = 0; i < texture->pixels.size(); ++i) texture->pixels[i] = rgb[i % 3];
  return texture;
}

// Boat models by model index; item numbers reach them through the item table.
constexpr std::array<PartLook, 11> kBoats{{
    {"Boat 0 Plain", ShapeKind::Box, {0.9f, 0.25f, 2.2f}, palette::kBoatPlain, {0, 0, 0}},
    {"Boat 1 Reed", ShapeKind::Capsule, {0.8f, 0.3f, 2.4f}, palette::kBoatReed, {0, 0, 0}},
    {"Boat 2 Skiff", ShapeKind::Box, {0.8f, 0.3f, 2.6f}, palette::kBoatSkiff, {0, 0, 0}},
    {"Boat 3 Canoe", ShapeKind::Capsule, {0.7f, 0.25f, 2.8f}, palette::kBoatCanoe, {0, 0, 0}},
    {"Boat 4 Twin hull", ShapeKind::Cylinder, {1.3f, 0.3f, 2.4f}, palette::kBoatTwinHull, {0, 0, 0}},
    {"Boat 5 Raft", ShapeKind::Plane, {1.4f, 0.15f, 2.0f}, palette::kBoatRaft, {0, 0, 0}},
    {"Boat 6 Golden", ShapeKind::Capsule, {0.9f, 0.35f, 2.5f}, palette::kBoatGolden, {0, 0, 0}},
    {"Boat 7 Barge", ShapeKind::Box, {1.5f, 0.45f, 3.0f}, palette::kBoatBarge, {0, 0, 0}},
    {"Boat 8 Gift", ShapeKind::Cone, {1.0f, 0.4f, 2.6f}, palette::kBoatGift, {0, 0, 0}},
    {"Boat 9 Moon", ShapeKind::Sphere, {1.1f, 0.4f, 2.4f}, palette::kBoatMoon, {0, 0, 0}},
    {"Boat 10 Royal", ShapeKind::Cylinder, {1.2f, 0.5f, 3.2f}, palette::kBoatRoyal, {0, 0, 0}},
}};

constexpr std::array<PartLook, 2> kManHead{{
    {"Beard", ShapeKind::Box, {0.16f, 0.1f, 0.06f}, palette::kBeard, {0, -0.08f, 0.09f}},
    {"Short hair", ShapeKind::Sphere, {0.24f, 0.08f, 0.24f}, palette::kShortHair, {0, 0.1f, 0}},
}};
// The earrings are one flat sphere 0.28 wide; the head is 0.24 wide, so the two ends stick out at
// its sides and look like a pair.
constexpr std::array<PartLook, 2> kWomanHead{{
    {"Long hair", ShapeKind::Capsule, {0.26f, 0.4f, 0.12f}, palette::kLongHair, {0, -0.05f, -0.1f}},
    {"Earrings", ShapeKind::Sphere, {0.28f, 0.03f, 0.03f}, palette::kEarrings, {0, -0.05f, 0}},
}};

// Head cloth 0 is the plain white cloth of a new player.
constexpr std::array<PartLook, 7> kHeadCloths{{
    {"HeadCloth 0 Plain", ShapeKind::Cylinder, {0.27f, 0.08f, 0.27f}, palette::kHeadClothPlain, {0, 0.12f, 0}},
    {"HeadCloth 1 White", ShapeKind::Cylinder, {0.28f, 0.1f, 0.28f}, palette::kHeadClothWhite, {0, 0.12f, 0}},
    {"HeadCloth 2 Red", ShapeKind::Cylinder, {0.28f, 0.1f, 0.28f}, palette::kHeadClothRed, {0, 0.12f, 0}},
    {"HeadCloth 3 Green", ShapeKind::Sphere, {0.3f, 0.14f, 0.3f}, palette::kHeadClothGreen, {0, 0.13f, 0}},
    {"HeadCloth 4 Black", ShapeKind::Cylinder, {0.3f, 0.12f, 0.3f}, palette::kHeadClothBlack, {0, 0.12f, 0}},
    {"HeadCloth 5 Checked", ShapeKind::Box, {0.3f, 0.1f, 0.3f}, palette::kHeadClothChecked, {0, 0.12f, 0}},
    {"HeadCloth 6 Golden", ShapeKind::Cone, {0.3f, 0.2f, 0.3f}, palette::kHeadClothGolden, {0, 0.15f, 0}},
}};

// The menu makes buttons for indices 0 to 2, so another row here also needs a longer loop there.
constexpr std::array<PartLook, 3> kMustaches{{
    {"Mostoch 0 Thin", ShapeKind::Box, {0.1f, 0.015f, 0.02f}, palette::kMostochThin, {0, -0.04f, 0.11f}},
    {"Mostoch 1 Thick", ShapeKind::Box, {0.14f, 0.03f, 0.03f}, palette::kMostochThick, {0, -0.04f, 0.11f}},
    {"Mostoch 2 Grey", ShapeKind::Capsule, {0.16f, 0.03f, 0.03f}, palette::kMostochGrey, {0, -0.04f, 0.11f}},
}};

// Placed from the body's centre, not the head's: -0.25 lies at 0.45 - 0.25 = 0.2 above the rider's
// origin.
constexpr std::array<PartLook, 3> kRosaries{{
    {"Rosaries 0 Black", ShapeKind::Cylinder, {0.3f, 0.02f, 0.3f}, palette::kRosariesBlack, {0, -0.25f, 0.05f}},
    {"Rosaries 1 Wooden", ShapeKind::Cylinder, {0.3f, 0.03f, 0.3f}, palette::kRosariesWooden, {0, -0.25f, 0.05f}},
    {"Rosaries 2 Amber", ShapeKind::Cylinder, {0.32f, 0.03f, 0.32f}, palette::kRosariesAmber, {0, -0.25f, 0.05f}},
}};

// The glasses' positions are set by the body for the face of the gender.
constexpr std::array<PartLook, 2> kGlasses{{
    {"Glass 0 Reading", ShapeKind::Box, {0.18f, 0.04f, 0.01f}, palette::kGlassReading, {0, 0, 0}},
    {"Glass 1 Sun", ShapeKind::Box, {0.2f, 0.05f, 0.01f}, palette::kGlassSun, {0, 0, 0}},
}};

// These hang directly under the Look object, so the rider's lift of 0.3 is not added to their
// heights.
constexpr std::array<PartLook, 2> kMenThings{{
    {"Pipe", ShapeKind::Cylinder, {0.02f, 0.02f, 0.12f}, palette::kPipe, {0.05f, 0.85f, 0.2f}},
    {"Fishing rod", ShapeKind::Cylinder, {0.02f, 1.6f, 0.02f}, palette::kFishingRod, {0.4f, 1.0f, 0}},
}};

// Builds new textures on each call, so characters do not share them. The order is the skin number
// that the menu's four buttons pass, 0 to 3.
std::vector<std::shared_ptr<engine::Texture>> SkinTextures() {
  return {SolidTexture("Skin 0 Light", {236, 200, 170}), SolidTexture("Skin 1 Tan", {205, 160, 120}),
          SolidTexture("Skin 2 Brown", {150, 105, 70}), SolidTexture("Skin 3 Dark", {95, 65, 45})};
}

// Cloth 0 is a new player's robe; cloth 7 goes with the alternative body.
std::vector<std::shared_ptr<engine::Texture>> ClothTextures() {
  return {SolidTexture("Cloth 0 Plain", {225, 220, 205}), SolidTexture("Cloth 1 Blue", {40, 80, 170}),
          SolidTexture("Cloth 2 Sand", {200, 180, 130}), SolidTexture("Cloth 3 Striped", {170, 60, 60}),
          SolidTexture("Cloth 4 Olive", {110, 120, 60}), SolidTexture("Cloth 5 Grey", {130, 130, 130}),
          SolidTexture("Cloth 6 Night", {30, 30, 60}), SolidTexture("Cloth 7 Festival", {230, 170, 40})};
}

// Creates the rider's object tree first and adds the skinning component last, because its setup
// copies handles to parts that must exist by then. Head parts hang under the head and rosaries
// under the body, so each follows its parent when that moves.
engine::Ref<Character1_Skinning> BuildBody(engine::World& world, Obj parent, bool online) {
  Obj rider = world.CreateObject("Rider", parent);
  rider.SetLocalPosition({0, 0.3f, 0});
  Obj body = ShapeObject(world, rider, {"Body", ShapeKind::Capsule, {0.4f, 0.9f, 0.3f}, palette::kBody, {0, 0.45f, 0}});
  // The mesh component sits on the same object as the body's shape; Body and Cloth_ below are
  // therefore two components of one object.
  auto mesh = body.AddComponent<SkinnedMesh>();
  Obj body2 =
      ShapeObject(world, rider, {"Body2", ShapeKind::Cone, {0.5f, 0.95f, 0.4f}, palette::kBody2, {0, 0.45f, 0}});
  // Both bodies stand at the same place, so the alternative one starts hidden to keep them from
  // overlapping.
  body2.Hide();
  Obj head_object =
      ShapeObject(world, rider, {"Head", ShapeKind::Sphere, {0.24f, 0.26f, 0.24f}, palette::kHead, {0, 1.05f, 0}});
  // An empty object at the head's centre that serves as the parent of the glasses.
  Obj face = world.CreateObject("Face", head_object);
  auto man_head = ShapeList(world, head_object, kManHead);
  auto woman_head = ShapeList(world, head_object, kWomanHead);
  auto head_cloths = ShapeList(world, head_object, kHeadCloths);
  auto mustaches = ShapeList(world, head_object, kMustaches);
  auto glasses = ShapeList(world, face, kGlasses);
  auto rosaries = ShapeList(world, body, kRosaries);

  return rider.AddComponent<Character1_Skinning>([&](Character1_Skinning& c) {
    c.IsMuiltPlayers = online;
    c.ManHead = man_head;
    c.WomanHead = woman_head;
    c.Body = mesh;
    c.Body2 = body2;
    c.Head_ = head_object.GetComponent<engine::Shape>();
    c.Cloth_ = body.GetComponent<engine::Shape>();
    c.Tex_skin = SkinTextures();
    c.Tex_cloth = ClothTextures();
    c.HeadCloth_ = head_cloths;
    c.Mostoch_ = mustaches;
    c.Rosaries = rosaries;
    c.Glass = glasses;
  });
}

}  // namespace

engine::Ref<FullCharacterSkinning> BuildCharacterLook(engine::World& world, Obj parent, bool online) {
  Obj look = world.CreateObject("Look", parent);
  Obj boats_root = world.CreateObject("Boats", look);
  auto boats = ShapeList(world, boats_root, kBoats);
  auto men_things = ShapeList(world, look, kMenThings);
  auto body = BuildBody(world, look, online);
  auto full = look.AddComponent<FullCharacterSkinning>([&](FullCharacterSkinning& f) {
    f.IsMuiltPlayers = online;
    f.body = body;
    f.Boats = boats;
    f.MenThings = men_things;
  });
  // The two components refer to each other, so one link has to wait: the body is made first and
  // gets its owner only here. Code that needs _orignal must not run before this line.
  body->_orignal = full;
  return full;
}

}  // namespace scenes
