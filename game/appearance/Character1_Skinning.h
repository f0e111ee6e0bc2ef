#pragma once
// The character's body: shows the male or female head parts and body shape,
// puts the skin and cloth textures on, and shows exactly one object of each
// accessory list. In the single-player game the equipped items are the
// device's stored settings; an online racer's body keeps its own item state,
// filled from the appearance record its owner sends.

#include <memory>
#include <vector>

#include "game/appearance/SkinnedMesh.h"
#include "platform/engine/engine.h"

class FullCharacterSkinning;

class Character1_Skinning : public engine::Component {
 public:
  engine::Ref<FullCharacterSkinning> _orignal;  // the whole character this body belongs to
  bool IsMuiltPlayers = false;                  // the body belongs to an online racer

  std::vector<engine::Obj> ManHead, WomanHead;  // head parts of a male / female character
  engine::Ref<SkinnedMesh> Body;                // blend shape 1: 0 male, 100 female
  engine::Obj Body2;                            // the alternative body, worn with cloth 7
  engine::Ref<engine::Shape> Head_;             // shows the skin texture
  engine::Ref<engine::Shape> Cloth_;            // shows the cloth texture
  std::vector<std::shared_ptr<engine::Texture>> Tex_skin, Tex_cloth;
  std::vector<engine::Obj> HeadCloth_, Mostoch_, Rosaries, Glass;
  engine::Vec3 man_glass{0, -0.05936f, -0.0074f};     // glasses on a male face
  engine::Vec3 woman_glass{0, -0.06092f, -0.00802f};  // glasses on a female face

  // The body's own item state (the online racer's look).
  int _Gender = 0, _Skin = 0, _Cloth = 0, _HeadCloth = 0, _Boat = 0, _Mostoch = 0, _Rosaries = 0, _Glass = 0;

  // Takes the stored look (first-run defaults on the very first run) and the stored gender.
  void OnCreate() override;
  // Redraws once everything of the scene exists.
  void OnFirstFrame() override;

  // Redraws the body from the current state; a failure ends the redraw where it happened.
  void SetItems();
  // The character's gender (0 male, 1 female), then a redraw.
  void SetGender(int _set);
  // Skin texture index, then a redraw.
  void Set_Skin(int _set);
  // Cloth texture index (7 wears the alternative body), stored, then a redraw.
  void Set_Cloth(int _set);
  // Head cloth index, stored; 401 hides head cloth 0 and 1 without a redraw.
  void Set_HeadCloth(int _set);
  // Boat item number of the body's own state, then a redraw.
  void Set_Boat(int _set);
  // Mustache / rosaries / glasses index, stored unless an online racer; 401 hides the list.
  void SetMostoch(int _set);
  void SetRosaries(int _set);
  void SetGlass(int _set);

 private:
  // Stores an accessory choice (unless an online racer), then hides the list or redraws.
  void SetAccessory(const char* key, int& field, const std::vector<engine::Obj>& list, int value);
  // Shows male or female head parts and body shape; true when female.
  bool DrawGender(int gender);
  // Glasses at the face position of the gender.
  void DrawGlasses(bool female);
};
