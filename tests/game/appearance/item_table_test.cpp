// Every item number: what it stores, which object it shows, which model it picks.
#include <gtest/gtest.h>

#include "game/shell/item_numbers.h"
#include "tests/game/appearance/character_world.h"

namespace appearance_test {
namespace {

// Pins down what each item number means: which setting it writes, with what value, and which
// object or texture it then shows. Each table row becomes one test that puts the item on through
// SetIt, runs a frame and reads the list named by the row's Shown value. A second suite sends
// numbers that have no row and expects the look and the settings to stay as they were. The last
// test covers the strict parsing of item numbers from text.
enum class Shown { Boat, Cloth, HeadCloth, Rosaries, Glasses };

// For boats the stored value is the item number and the index follows its own order: item 3 stores
// 3 but shows model 6. For the other lists the stored value is the index: item 8 stores Cloth 3
// and wears texture 3.
struct ItemCase {
  int item;
  const char* key;  // stored setting
  int stored;       // its value
  Shown list;       // what shows it
  int index;        // the shown model or category index
};

const ItemCase kItems[] = {
    {-3, "HeadCloth", 0, Shown::HeadCloth, 0}, {-2, "Cloth", 0, Shown::Cloth, 0},
    {-1, "boat", -1, Shown::Boat, 0},          {0, "boat", 0, Shown::Boat, 1},
    {1, "boat", 1, Shown::Boat, 2},            {2, "boat", 2, Shown::Boat, 3},
    {3, "boat", 3, Shown::Boat, 6},            {4, "boat", 4, Shown::Boat, 4},
    {5, "boat", 5, Shown::Boat, 5},            {6, "boat", 6, Shown::Boat, 7},
    {7, "Cloth", 1, Shown::Cloth, 1},          {8, "Cloth", 3, Shown::Cloth, 3},
    {9, "HeadCloth", 1, Shown::HeadCloth, 1},  {10, "HeadCloth", 2, Shown::HeadCloth, 2},
    {11, "Rosaries", 1, Shown::Rosaries, 1},   {12, "Rosaries", 2, Shown::Rosaries, 2},
    {13, "Glass", 1, Shown::Glasses, 1},       {14, "HeadCloth", 3, Shown::HeadCloth, 3},
    {15, "HeadCloth", 4, Shown::HeadCloth, 4}, {16, "HeadCloth", 5, Shown::HeadCloth, 5},
    {17, "HeadCloth", 6, Shown::HeadCloth, 6}, {18, "boat", 18, Shown::Boat, 8},
    {19, "Cloth", 7, Shown::Cloth, 7},         {20, "boat", 20, Shown::Boat, 9},
    {21, "boat", 21, Shown::Boat, 10},
};

class ItemTable : public StaticsReset, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(ItemTable, PuttingOnAnItemStoresItAndShowsItsObject) {
  const ItemCase& c = GetParam();
  CharacterWorld w;
  w.Settings().SetInt("FirstTime", 1);
  w.Settings().SetInt("Rosaries", 0);
  auto full = w.Build();
  Character1_Skinning& body = w.Body();

  full->SetIt(c.item);
  w.world.Step(kFrame);

  // The fallback -999 appears in no row, so a key that was never written fails the check.
  EXPECT_EQ(w.Settings().GetInt(c.key, -999), c.stored);
  switch (c.list) {
    case Shown::Boat: EXPECT_EQ(ShownIndices(full->Boats), std::vector<int>{c.index}); break;
    case Shown::Cloth:
      EXPECT_EQ(body.Cloth_->texture, body.Tex_cloth.at(c.index));
      // Cloth 7 belongs to the alternative body, so it swaps Body for Body2; the other cloths must
      // swap back.
      EXPECT_EQ(body.Body.Object().IsShown(), c.index != 7);
      EXPECT_EQ(body.Body2.IsShown(), c.index == 7);
      break;
    case Shown::HeadCloth: EXPECT_EQ(ShownIndices(body.HeadCloth_), std::vector<int>{c.index}); break;
    case Shown::Rosaries: EXPECT_EQ(ShownIndices(body.Rosaries), std::vector<int>{c.index}); break;
    case Shown::Glasses: EXPECT_EQ(ShownIndices(body.Glass), std::vector<int>{c.index}); break;
  }
}

// Test names may hold only letters, digits and underscores, so adding 3 removes the minus sign:
// item -3 becomes item_0 and item 21 becomes item_24.
INSTANTIATE_TEST_SUITE_P(EveryItem, ItemTable, ::testing::ValuesIn(kItems),
                         [](const auto& info) { return "item_" + std::to_string(info.param.item + 3); });

class ItemsOutsideTheTable : public StaticsReset, public ::testing::WithParamInterface<int> {};

TEST_P(ItemsOutsideTheTable, ChangeNothing) {
  CharacterWorld w;
  w.Settings().SetInt("FirstTime", 1);
  w.Settings().SetInt("boat", 4);
  auto full = w.Build();
  Character1_Skinning& body = w.Body();
  // Taken after the first frame, so the comparison below covers only what SetIt changed.
  const auto boats = ShownIndices(full->Boats);
  const auto head = ShownIndices(body.HeadCloth_);
  const auto texture = body.Cloth_->texture;

  full->SetIt(GetParam());
  w.world.Step(kFrame);

  EXPECT_EQ(ShownIndices(full->Boats), boats);
  EXPECT_EQ(ShownIndices(body.HeadCloth_), head);
  EXPECT_EQ(body.Cloth_->texture, texture);
  EXPECT_EQ(w.Settings().GetInt("boat"), 4);
  // A later run stores neither key by itself, so finding one here would mean that SetIt wrote it.
  EXPECT_FALSE(w.Settings().HasKey("Cloth"));
  EXPECT_FALSE(w.Settings().HasKey("HeadCloth"));
}

// -4 and 22 lie just outside the two ends of the table, which runs from -3 to 21.
INSTANTIATE_TEST_SUITE_P(Numbers, ItemsOutsideTheTable, ::testing::Values(-4, 22, 100, 400, 401, -401));

TEST(ItemNumberText, OnlyPlainDecimalIntegersAreItemNumbers) {
  EXPECT_EQ(ParseItemNumber("18"), 18);
  EXPECT_EQ(ParseItemNumber("-3"), -3);
  // Covers empty text, a lone or doubled sign, a plus sign, spaces on either side, trailing
  // letters, hexadecimal, a fraction and a value too large for a 32-bit int.
  for (const char* bad : {"", "-", "+3", " 3", "3 ", "3a", "0x3", "1.0", "99999999999", "--3"})
    EXPECT_FALSE(ParseItemNumber(bad).has_value()) << bad;
}

}  // namespace
}  // namespace appearance_test
