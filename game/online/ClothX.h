#pragma once
// The appearance record one racer sends the other: the owner's user id,
// gender and the equipped item of each category.

#include <string>

#include "platform/json/json.h"

struct ClothX {
  std::string Id;  // the owner's user id
  int Gender = 0;  // 0 male, 1 female
  int Cloth = 0;
  int HeadCloth = 0;
  int Boat = 0;
  int Mostoch = 0;
  int Rosaries = 0;
  int Glass = 0;
};
VORKAN_RECORD(ClothX, Id, Gender, Cloth, HeadCloth, Boat, Mostoch, Rosaries, Glass);
