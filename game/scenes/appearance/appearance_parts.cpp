#include "game/scenes/appearance/appearance_parts.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "game/scenes/painted_sprite.h"
#include "game/shell/item_numbers.h"
#include "game/scenes/palette.h"

namespace scenes {

namespace {

using engine::Color;
using engine::Obj;
using engine::Vec3;

// A part of the character: its object's name, the model it shows and where
// it sits. Models are made in the rider's own axes (feet at the origin,
// facing +z) or the boat's (waterline at the origin), so most sit at zero.
struct PartLook {
  const char* name;
  const char* model;
  Vec3 at{};  // local position
};

Obj ShapeObject(engine::World& world, Obj parent, const PartLook& look) {
  Obj o = world.CreateObject(look.name, parent);
  o.SetLocalPosition(look.at);
  o.AddComponent<engine::Shape>([&](engine::Shape& s) {
    s.model = look.model;
    s.color = palette::kModelTint;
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

// Boat models by model index; item numbers reach them through the item table.
constexpr std::array<PartLook, 11> kBoats{{
    {"Boat 0 Plain", "boat_0"},
    {"Boat 1 Reed", "boat_1"},
    {"Boat 2 Skiff", "boat_2"},
    {"Boat 3 Canoe", "boat_3"},
    {"Boat 4 Twin hull", "boat_4"},
    {"Boat 5 Raft", "boat_5"},
    {"Boat 6 Golden", "boat_6"},
    {"Boat 7 Barge", "boat_7"},
    {"Boat 8 Gift", "boat_8"},
    {"Boat 9 Moon", "boat_9"},
    {"Boat 10 Royal", "boat_10"},
}};

constexpr std::array<PartLook, 1> kManHead{{{"Beard and hair", "man_head"}}};
constexpr std::array<PartLook, 1> kWomanHead{{{"Long hair", "woman_head"}}};

// Head cloth 0 is the plain cap of a new player.
constexpr std::array<PartLook, 7> kHeadCloths{{
    {"HeadCloth 0 Plain", "head_cloth_0"},
    {"HeadCloth 1 White", "head_cloth_1"},
    {"HeadCloth 2 Red", "head_cloth_2"},
    {"HeadCloth 3 Green", "head_cloth_3"},
    {"HeadCloth 4 Black", "head_cloth_4"},
    {"HeadCloth 5 Checked", "head_cloth_5"},
    {"HeadCloth 6 Golden", "head_cloth_6"},
}};

constexpr std::array<PartLook, 3> kMustaches{{
    {"Mostoch 0 Thin", "mustache_0"},
    {"Mostoch 1 Thick", "mustache_1"},
    {"Mostoch 2 Grey", "mustache_2"},
}};

constexpr std::array<PartLook, 3> kRosaries{{
    {"Rosaries 0 Black", "rosary_0"},
    {"Rosaries 1 Wooden", "rosary_1"},
    {"Rosaries 2 Amber", "rosary_2"},
}};

// The glasses' positions are set by the body for the face of the gender.
constexpr std::array<PartLook, 2> kGlasses{{
    {"Glass 0 Reading", "glasses_0"},
    {"Glass 1 Sun", "glasses_1"},
}};

// Where the rider stands in the boat (on its floor, a little behind the middle).
constexpr Vec3 kRiderAt{0, -0.08f, -0.1f};
constexpr std::array<PartLook, 1> kMenThings{{{"Pipe and rod", "men_things", kRiderAt}}};
// The point of the face the glasses' offsets are taken from: the bridge of
// the nose, in front of the eyes, raised by the offsets' drop.
constexpr Vec3 kFace{0, 1.159f, 0.197f};

// A texture of `base` with bands of `band` every `period` texels (0: none),
// running up and down the body when `upright`, else around it.
std::shared_ptr<engine::Texture> ClothTexture(const std::string& name, engine::Color base, engine::Color band = {},
                                              int period = 0, bool upright = false) {
  constexpr int kSide = 16;
  return ui::PaintedTexture(name, kSide, kSide, 3, [&](int x, int y, std::uint8_t* p) {
    const int along = upright ? x : y;
    const engine::Color c = period > 0 && along % period < period / 2 ? band : base;
    p[0] = ui::ChannelByte(c.r);
    p[1] = ui::ChannelByte(c.g);
    p[2] = ui::ChannelByte(c.b);
  });
}

std::vector<std::shared_ptr<engine::Texture>> SkinTextures() {
  return {ClothTexture("Skin 0 Light", palette::kSkinLight), ClothTexture("Skin 1 Tan", palette::kSkinTan),
          ClothTexture("Skin 2 Brown", palette::kSkinBrown), ClothTexture("Skin 3 Dark", palette::kSkinDark)};
}

// The cloths: cloth 0 is a new player's robe; cloth 7 goes with the alternative body.
struct ClothLook {
  const char* name;
  engine::Color base, band;
  int period;  // texels between bands, 0 for a plain cloth
  bool upright;
};
const std::array<ClothLook, 8>& Cloths() {
  using namespace palette;
  static const std::array<ClothLook, 8> cloths{{
      {"Cloth 0 Plain", kCanvas, kCanvas, 0, false},
      {"Cloth 1 Blue", kPaintBlue, kPaintBlue, 0, false},
      {"Cloth 2 Sand", kSand, kWhite, 8, false},
      {"Cloth 3 Striped", kWhite, kPaintRed, 4, true},
      {"Cloth 4 Olive", kOlive, kOlive, 0, false},
      {"Cloth 5 Grey", kGrey, kWhite, 16, false},
      {"Cloth 6 Night", kNight, kPaintYellow, 8, true},
      {"Cloth 7 Festival", kGold, kPurple, 4, false},
  }};
  return cloths;
}

std::vector<std::shared_ptr<engine::Texture>> ClothTextures() {
  std::vector<std::shared_ptr<engine::Texture>> textures;
  for (const ClothLook& c : Cloths()) textures.push_back(ClothTexture(c.name, c.base, c.band, c.period, c.upright));
  return textures;
}

engine::Ref<Character1_Skinning> BuildBody(engine::World& world, Obj parent, bool online) {
  Obj rider = world.CreateObject("Rider", parent);
  rider.SetLocalPosition(kRiderAt);
  Obj body = ShapeObject(world, rider, {"Body", "body"});
  auto mesh = body.AddComponent<SkinnedMesh>();
  Obj body2 = ShapeObject(world, rider, {"Body2", "body2"});
  body2.Hide();
  Obj head_object = ShapeObject(world, rider, {"Head", "head"});
  Obj face = world.CreateObject("Face", head_object);
  face.SetLocalPosition(kFace);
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

std::shared_ptr<engine::Sprite> ItemPicture(int item, const std::string& name) {
  auto sprite = std::make_shared<engine::Sprite>();
  sprite->name = name;
  sprite->color = palette::kModelTint;
  const ItemEffect effect = ItemEffectOf(item);
  const auto index = static_cast<std::size_t>(std::max(effect.index, 0));
  auto model_of = [&](const auto& list) { return index < list.size() ? std::string(list[index].model) : std::string(); };
  switch (effect.category) {
    case ItemCategory::Boat: sprite->model = model_of(kBoats); break;
    case ItemCategory::HeadCloth: sprite->model = model_of(kHeadCloths); break;
    case ItemCategory::Rosaries: sprite->model = model_of(kRosaries); break;
    case ItemCategory::Glasses: sprite->model = model_of(kGlasses); break;
    case ItemCategory::Cloth:
      // A robe is the body in the cloth's colour; the festival dress is its own body.
      sprite->model = index == 7 ? "body2" : "body";
      if (index < Cloths().size() && index != 7) sprite->color = Cloths()[index].base;
      break;
    case ItemCategory::None: break;
  }
  return sprite;
}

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
