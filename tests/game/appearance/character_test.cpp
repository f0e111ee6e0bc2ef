// The character's body and the whole character: redraw, setters, first run,
// gender, the online racer's own state.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/shell/item_numbers.h"
#include "tests/game/appearance/character_world.h"
#include "tests/support/log_recorder.h"
#include "tests/support/temp_folder.h"

namespace appearance_test {
namespace {

using engine::Vec3;

// The glasses hang at a slightly different height and depth on each face, so the tests can tell
// from the local position alone which gender the last redraw used. The two heights differ by only
// 0.00156, which is why the comparison has to be a tight one.
const Vec3 kManGlass{0, -0.05936f, -0.0074f};
const Vec3 kWomanGlass{0, -0.06092f, -0.00802f};

// Compares axis by axis with gtest's tolerance of a few float steps, so a failure names the
// coordinate that is off.
void ExpectAt(Vec3 got, Vec3 want) {
  EXPECT_FLOAT_EQ(got.x, want.x);
  EXPECT_FLOAT_EQ(got.y, want.y);
  EXPECT_FLOAT_EQ(got.z, want.z);
}

using Character = StaticsReset;

// Every list the item numbers address is long enough, and no two entries of
// a list look the same (a copied entry would make two items indistinguishable).
TEST_F(Character, EveryListHoldsWhatTheItemsAddressAndItsEntriesDiffer) {
  CharacterWorld w;
  auto full = w.Build();
  Character1_Skinning& body = w.Body();
  // `at_least` is the highest index an item can address plus one: stored boat 21 shows index 10,
  // so Boats needs 11 entries. Raise it together with the items.
  struct List {
    const char* name;
    const std::vector<engine::Obj>& objects;
    std::size_t at_least;
  };
  for (const List& list : {List{"Boats", full->Boats, 11}, List{"HeadCloth_", body.HeadCloth_, 7},
                           List{"Mostoch_", body.Mostoch_, 1}, List{"Rosaries", body.Rosaries, 3},
                           List{"Glass", body.Glass, 2}, List{"ManHead", body.ManHead, 1},
                           List{"WomanHead", body.WomanHead, 1}, List{"MenThings", full->MenThings, 1}}) {
    SCOPED_TRACE(list.name);
    EXPECT_GE(list.objects.size(), list.at_least);
    for (std::size_t i = 0; i < list.objects.size(); ++i) {
      const engine::Shape& a = list.objects[i].Require<engine::Shape>();
      // Starting at i + 1 compares each pair once and never an entry with itself.
      for (std::size_t j = i + 1; j < list.objects.size(); ++j) {
        const engine::Shape& b = list.objects[j].Require<engine::Shape>();
        const bool same_shape = a.model == b.model && a.kind == b.kind && a.size.x == b.size.x &&
                                a.size.y == b.size.y && a.size.z == b.size.z;
        const bool same_colour = a.color.r == b.color.r && a.color.g == b.color.g && a.color.b == b.color.b;
        // Two entries may share a model and size as long as their colours differ, or the other way
        // round; only a match in both fails.
        EXPECT_FALSE(same_shape && same_colour) << i << " and " << j;
        // The minimum of 11 doubles as the mark of the Boats list, the only row with that number.
        // Boats must differ in model, as colour alone is not enough for them. If the Boats minimum
        // changes, this number has to change too, or the check silently stops running.
        if (list.at_least == 11) {
          EXPECT_NE(a.model, b.model) << "boats " << i << " and " << j;
        }
      }
    }
  }
  // Every part shows a model the game ships.
  std::vector<const engine::Shape*> parts;
  w.world.ForEachComponent<engine::Shape>([&](const engine::Shape& s) { parts.push_back(&s); });
  // Without this an empty world would pass the loop below with nothing checked.
  ASSERT_FALSE(parts.empty());
  for (const engine::Shape* s : parts) {
    // An empty name would make the path below just ".glb", so the test stops here and names the
    // object instead.
    ASSERT_FALSE(s->model.empty()) << s->Object().Name();
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(MODELS_DIR) / (s->model + ".glb"))) << s->model;
  }
  EXPECT_GE(body.Tex_cloth.size(), 8u);  // cloth 7 is the alternative body's
  EXPECT_GE(body.Tex_skin.size(), 1u);
}

// No FirstTime key is set before Build, which is what makes this a first run.
TEST_F(Character, FirstRunWearsTheDefaultsAndHidesTheRosaries) {
  CharacterWorld w;
  auto full = w.Build();
  Character1_Skinning& body = w.Body();

  EXPECT_EQ(ShownIndices(full->Boats), std::vector<int>{0});
  // The fallback of -999 tells a stored -1 from a missing key. So the first run does write the
  // boat, and -1 still shows boat 0.
  EXPECT_EQ(w.Settings().GetInt("boat", -999), -1);
  EXPECT_TRUE(ShownIndices(body.Rosaries).empty());
  EXPECT_EQ(body._Rosaries, kNoItem);
  EXPECT_EQ(ShownIndices(body.Mostoch_), std::vector<int>{0});
  EXPECT_EQ(ShownIndices(body.Glass), std::vector<int>{0});
  EXPECT_EQ(ShownIndices(body.HeadCloth_), std::vector<int>{0});
  EXPECT_EQ(body.Cloth_->texture, body.Tex_cloth.at(0));
  EXPECT_EQ(body.Head_->texture, body.Tex_skin.at(0));
}

TEST_F(Character, LaterRunsTakeTheStoredLook) {
  CharacterWorld w;
  // The look has to be in the settings before Build, which reads it. The boat's number is not its
  // list index: 21 shows entry 10, while the cloth, head cloth, moustache and rosary numbers below
  // are used as indices directly. Glass 401 leaves no glasses shown.
  for (auto [key, value] : {std::pair{"FirstTime", 1}, {"boat", 21}, {"Cloth", 3}, {"HeadCloth", 5},
                            {"Mostoch", 2}, {"Rosaries", 1}, {"Glass", 401}})
    w.Settings().SetInt(key, value);
  auto full = w.Build();
  Character1_Skinning& body = w.Body();

  EXPECT_EQ(ShownIndices(full->Boats), std::vector<int>{10});
  EXPECT_EQ(body.Cloth_->texture, body.Tex_cloth.at(3));
  EXPECT_EQ(ShownIndices(body.HeadCloth_), std::vector<int>{5});
  EXPECT_EQ(ShownIndices(body.Mostoch_), std::vector<int>{2});
  EXPECT_EQ(ShownIndices(body.Rosaries), std::vector<int>{1});
  EXPECT_TRUE(ShownIndices(body.Glass).empty());
}

TEST_F(Character, ABoatPutOnShowsAgainAfterARestart) {
  test_support::TempFolder device;
  const std::filesystem::path& folder = device.path();
  {
    // Each world lives in its own block, so the first is gone before the second opens the same
    // folder. Only what reached the folder can carry the boat over.
    CharacterWorld w(folder);
    w.Settings().SetInt("FirstTime", 1);
    w.Build()->SetIt(3);
    EXPECT_EQ(ShownIndices(w.full->Boats), std::vector<int>{6});
  }
  {
    CharacterWorld w(folder);
    auto full = w.Build();
    EXPECT_EQ(w.Settings().GetInt("boat"), 3);
    EXPECT_EQ(ShownIndices(full->Boats), std::vector<int>{6});
  }
}

TEST_F(Character, NoItemHidesTheWholeListWithoutARedraw) {
  CharacterWorld w;
  w.Settings().SetInt("FirstTime", 1);
  w.Build();
  Character1_Skinning& body = w.Body();
  struct Case {
    const char* key;
    std::vector<engine::Obj> Character1_Skinning::*list;
    void (Character1_Skinning::*set)(int);
  };
  for (const Case& c : {Case{"Glass", &Character1_Skinning::Glass, &Character1_Skinning::SetGlass},
                        Case{"Rosaries", &Character1_Skinning::Rosaries, &Character1_Skinning::SetRosaries},
                        Case{"Mostoch", &Character1_Skinning::Mostoch_, &Character1_Skinning::SetMostoch}}) {
    (body.*c.set)(1);
    // Putting item 1 on first gives the setter something to hide; on a list already empty the
    // check below would prove nothing.
    ASSERT_EQ(ShownIndices(body.*c.list), std::vector<int>{1}) << c.key;
    // Counted after item 1 went on, so a redraw caused by that step is not held against taking it
    // off.
    const std::size_t redraws = w.Redraws();
    (body.*c.set)(kNoItem);
    EXPECT_TRUE(ShownIndices(body.*c.list).empty()) << c.key;
    EXPECT_EQ(w.Settings().GetInt(c.key), kNoItem) << c.key;
    EXPECT_EQ(w.Redraws(), redraws) << c.key;
  }
}

TEST_F(Character, NoHeadClothHidesOnlyTheFirstTwo) {
  CharacterWorld w;
  w.Settings().SetInt("FirstTime", 1);
  w.Build();
  Character1_Skinning& body = w.Body();
  // Normally one head cloth shows at a time. With all seven shown, the result reveals which
  // entries the setter touches: 0 and 1 go, 2 to 6 stay.
  for (const engine::Obj& o : body.HeadCloth_) o.Show();
  const std::size_t redraws = w.Redraws();

  body.Set_HeadCloth(kNoItem);

  EXPECT_EQ(ShownIndices(body.HeadCloth_), (std::vector<int>{2, 3, 4, 5, 6}));
  EXPECT_EQ(w.Settings().GetInt("HeadCloth"), kNoItem);
  EXPECT_EQ(w.Redraws(), redraws);
  EXPECT_TRUE(test_support::Logged(w.world).Contains("Head Clothes Changed"));
}

TEST_F(Character, GlassesSitOnTheFaceOfTheGender) {
  // A fresh world for each gender, so nothing drawn for the first can remain for the second.
  for (int gender : {0, 1}) {
    CharacterWorld w;
    w.Settings().SetInt("FirstTime", 1);
    w.Settings().SetInt("Gender", gender);
    w.Build();
    Character1_Skinning& body = w.Body();
    ExpectAt(body.Glass.at(0).LocalPosition(), gender == 1 ? kWomanGlass : kManGlass);
    EXPECT_EQ(body.Body->GetBlendShapeWeight(1), gender == 1 ? 100.0f : 0.0f);
    // Heads are shown or hidden as whole lists, so the expected count is either the full size or
    // zero.
    EXPECT_EQ(ShownIndices(body.WomanHead).size(), gender == 1 ? body.WomanHead.size() : 0u);
    EXPECT_EQ(ShownIndices(body.ManHead).size(), gender == 1 ? 0u : body.ManHead.size());
    EXPECT_EQ(ShownIndices(w.full->MenThings).size(), gender == 1 ? 0u : w.full->MenThings.size());
    EXPECT_TRUE(test_support::Logged(w.world).Contains(gender == 1 ? "I'm a female!" : "I'm a male!"));
  }
}

TEST_F(Character, TheRedrawStoresTheSignedInGender) {
  CharacterWorld w;
  w.Build();
  // Set after Build, so only the ReloadSkin call can bring the new gender into the settings and
  // onto the face.
  SignInInfo::Gender = 1;  // as a profile load sets it
  w.full->ReloadSkin();
  EXPECT_EQ(w.Settings().GetInt("Gender"), 1);
  EXPECT_TRUE(test_support::Logged(w.world).Contains("RELOAD SKIN, My Gender Is 1"));
  ExpectAt(w.Body().Glass.at(0).LocalPosition(), kWomanGlass);
}

TEST_F(Character, OnlineRacersWearTheirOwnGenderAndStoreNothing) {
  PlayerSet::MuiltyPlayerStart = true;
  CharacterWorld w;
  w.Settings().SetInt("Gender", 0);
  auto full = w.Build(true);
  Character1_Skinning& body = w.Body();
  // Gender 1 comes first because the stored gender is 0: a redraw that read the settings instead
  // of `_Gender` would put the glasses in the wrong place on the first pass.
  for (int gender : {1, 0}) {
    body._Gender = gender;
    body._Glass = 1;
    body._Boat = 18;
    // The fields are filled directly and drawn by one call, without the setters. Boat 18 shows
    // entry 8.
    body.SetItems();
    ExpectAt(body.Glass.at(1).LocalPosition(), gender == 1 ? kWomanGlass : kManGlass);
    EXPECT_EQ(ShownIndices(full->Boats), std::vector<int>{8});
  }
  // The setter is the other way in, and it too must leave the settings alone for an online racer.
  body.SetRosaries(2);
  EXPECT_EQ(ShownIndices(body.Rosaries), std::vector<int>{2});
  EXPECT_FALSE(w.Settings().HasKey("Rosaries"));
  EXPECT_FALSE(w.Settings().HasKey("boat"));
  EXPECT_FALSE(w.Settings().HasKey("Glass"));
  EXPECT_EQ(w.Settings().GetInt("Gender"), 0);
}

// The racer flags alone keep the choices out of the stored settings, even
// while the game itself is not in an online race.
TEST_F(Character, ARacersChoicesAreNotStoredButShown) {
  CharacterWorld w;
  w.Settings().SetInt("FirstTime", 1);
  auto full = w.Build();
  Character1_Skinning& body = w.Body();
  // Written after Build, so these known values replace whatever the build stored. Each differs
  // from the choice made below, for instance boat 4 against 3, so an unwanted write would show.
  for (auto [key, value] : {std::pair{"boat", 4}, {"Mostoch", 0}, {"Rosaries", 0}, {"Glass", 0}})
    w.Settings().SetInt(key, value);
  // The character and its body each hold their own flag: SetBoat belongs to the first, the other
  // three setters to the second, so both must be set.
  full->IsMuiltPlayers = true;
  body.IsMuiltPlayers = true;

  full->SetBoat(3);
  body.SetMostoch(2);
  body.SetRosaries(2);
  body.SetGlass(1);

  EXPECT_EQ(ShownIndices(full->Boats), std::vector<int>{6});
  EXPECT_EQ(ShownIndices(body.Mostoch_), std::vector<int>{2});
  EXPECT_EQ(ShownIndices(body.Rosaries), std::vector<int>{2});
  EXPECT_EQ(ShownIndices(body.Glass), std::vector<int>{1});
  for (auto [key, value] : {std::pair{"boat", 4}, {"Mostoch", 0}, {"Rosaries", 0}, {"Glass", 0}})
    EXPECT_EQ(w.Settings().GetInt(key, -999), value) << key;
}

// Unlike the boat, rosaries and glasses, these two setters write to the settings whether or not
// the character is an online racer.
TEST_F(Character, ClothAndHeadClothAreStoredEvenForAnOnlineRacer) {
  PlayerSet::MuiltyPlayerStart = true;
  CharacterWorld w;
  w.Build(true);
  w.Body().Set_Cloth(3);
  w.Body().Set_HeadCloth(4);
  EXPECT_EQ(w.Settings().GetInt("Cloth"), 3);
  EXPECT_EQ(w.Settings().GetInt("HeadCloth"), 4);
  EXPECT_EQ(ShownIndices(w.Body().HeadCloth_), std::vector<int>{4});
}

TEST_F(Character, ATextureIndexPastTheListEndsTheRedrawThere) {
  CharacterWorld w;
  w.Settings().SetInt("FirstTime", 1);
  w.Build();
  Character1_Skinning& body = w.Body();
  body.SetRosaries(1);
  body.Set_Skin(99);  // ends before the accessories are drawn again
  // The skin index is still 99, so the redraw ends early again: rosary 2 is never drawn and rosary
  // 1 stays visible.
  body._Rosaries = 2;
  body.SetItems();
  EXPECT_EQ(ShownIndices(body.Rosaries), std::vector<int>{1});
}

TEST_F(Character, ChangingToTheStoredGenderDoesNotReload) {
  CharacterWorld w;
  // An empty scene is enough, since the test only asks whether a load is pending and takes no step
  // afterwards.
  w.world.GetScenes().Register("SinglePlayer", [](engine::World&) {});
  w.Settings().SetInt("Gender", 1);
  auto full = w.Build();

  // The unchanged gender goes first: once a load is pending, a later check for none could no
  // longer succeed.
  full->ChangeGender(1);
  EXPECT_FALSE(w.world.GetScenes().LoadPending());

  full->ChangeGender(0);
  EXPECT_TRUE(w.world.GetScenes().LoadPending());
  // Gender 0 is also a common default, so the fallback of -1 shows that the key was really
  // written.
  EXPECT_EQ(w.Settings().GetInt("Gender", -1), 0);
  EXPECT_EQ(SignInInfo::Gender, 0);
}

TEST_F(Character, TheGenderButtonsAreOfferedOnlyToPlayersNotSignedIn) {
  for (bool signed_in : {false, true}) {
    SignInInfo::IsPlayerSignIn = signed_in;
    CharacterWorld w;
    engine::Obj buttons = w.world.CreateObject("ChangeSex");
    {
      // Built by hand instead of through w.Build(), because the button has to be attached inside
      // the construction scope, before the world takes its first step.
      engine::World::Construction scope(w.world);
      w.full = scenes::BuildCharacterLook(w.world, w.world.CreateObject("Character"), false);
      w.full->ChangeSexButton = buttons;
    }
    w.world.Step(kFrame);
    // Checked only after a step, with the sign-in flag set before the world was made.
    EXPECT_EQ(buttons.IsShown(), !signed_in);
  }
}

}  // namespace
}  // namespace appearance_test
