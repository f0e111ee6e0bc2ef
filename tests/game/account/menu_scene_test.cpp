// The real main menu of "SinglePlayer" on in-memory services, driven through
// its widgets as a player would: sign up, reload, the profile on show,
// sign-in, the settings window's sign-out.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <set>

#include "apps/drive/menu_driver.h"
#include "game/account/Database.h"
#include "game/account/PhotoGallery.h"
#include "game/account/VorkanAuth.h"
#include "game/account/chose_avatar.h"
#include "game/scenes/menu/menu_catalogs.h"
#include "game/scenes/scenes.h"
#include "platform/media/png_codec.h"
#include "platform/text/shaper.h"
#include "tests/game/account/account_world.h"
#include "tests/support/log_recorder.h"
#include "tests/support/temp_folder.h"

namespace account_test {
namespace {

// The scenes are only registered here. Each test loads the menu itself, so it can first put
// accounts, profiles, files or the interface language in place. The acting helpers go through one
// menu driver and report its Problem() text when a step fails.
class MenuScene : public AccountWorld {
 protected:
  MenuScene() { scenes::RegisterAll(world); }

  void OpenMenu() {
    world.GetScenes().Load(kSinglePlayerScene);
    Frames(1);
  }
  // Taps and typing go through the bots' menu driver, without real-time pacing.
  void Tap(const std::string& name) { ASSERT_TRUE(menu.Tap(name)) << menu.Problem(); }
  // For an object the test has looked up itself, such as one flag inside the country list. An
  // ASSERT in a helper like this one returns from the helper alone: the test goes on with its next
  // step, so the first failure reported is the one to read.
  void Tap(engine::Obj target, const std::string& name) { ASSERT_TRUE(menu.Tap(target, name)) << menu.Problem(); }
  void Type(const std::string& name, const std::string& text) {
    ASSERT_TRUE(menu.Type(name, text)) << menu.Problem();
  }
  // From the menu's sign-in button through the terms to the e-mail form, filled in.
  void FillEmailSignUp(const std::string& email, const std::string& password, const std::string& name) {
    // Stops before the form is sent, so a caller can still choose a sex, a country or a picture
    // and then tap SignUpButton itself.
    Tap("UpSignInButton");
    Tap("OpenSignUp");
    Tap("TermsToggle");
    Tap("SignUpWithEmail");
    Type("SignUpEmail", email);
    Type("SignUpPassword", password);
    Type("SignUpName", name);
  }
  void SignInThroughTheWindow(const std::string& email, const std::string& password) {
    ASSERT_TRUE(menu.SignInThroughForm(email, password)) << menu.Problem();
  }
  void WaitOverlay() { ASSERT_TRUE(menu.WaitOverlay()) << menu.Problem(); }
  std::string Label(const std::string& name) const {
    engine::Obj o = world.Find(name);
    return o ? o.Require<engine::Label>().text : "<none>";
  }
  std::optional<std::string> RaisedKey() const { return menu.RaisedError(); }

  drive::MenuDriver menu{world, drive::Pace::Instant(1 / kFrame)};
};

TEST_F(MenuScene, SigningUpThroughTheFormsStoresTheProfileAndTheReloadedMenuShowsIt) {
  OpenMenu();
  WaitOverlay();
  FillEmailSignUp("omar@river.io", "secret12", "Omar");
  // One tap is enough to end at 'F', the gender expected in the stored profile below.
  Tap("SignUpSex");
  Tap("SignUpCountryButton");
  {
    // The flag buttons are children named by number, and the number is what gets stored: child "5"
    // must come back as Country 5.
    engine::Obj list = world.Find("CountryList");
    ASSERT_TRUE(list);
    Tap(list.Child("5"), "flag 5");
  }
  Tap("Avatar3");
  Tap("SignUpButton");
  EXPECT_EQ(RaisedKey(), std::nullopt);

  ASSERT_TRUE(auth->CurrentUser().has_value());
  const std::string uid = auth->CurrentUser()->uid;
  // Waits at most 60 * 12 = 720 frames for both the loaded flag and the name on the label. Running
  // out of frames is no failure in itself; the checks that follow then show what is missing.
  for (int i = 0; i < 60 * 12 && !(SignInInfo::IsDataLoaded && Label("MainName") == "Omar"); ++i) Frames(1);
  const auto profile = Stored("User/" + uid);
  ASSERT_TRUE(profile.has_value());
  EXPECT_EQ(profile->Name, "Omar");
  EXPECT_EQ(profile->Email, "omar@river.io");
  EXPECT_EQ(profile->Gender, u'F');
  EXPECT_EQ(profile->Country, 5);
  EXPECT_EQ(profile->Avatar, 3);
  EXPECT_TRUE(profile->IsThereAvatar);
  EXPECT_EQ(SignInInfo::PlayerID, uid);
  EXPECT_EQ(Label("MainName"), "Omar");
  // Nothing in the form sets a balance, so 250 and 5 are what a new profile starts with, read here
  // as the label's text.
  EXPECT_EQ(Label("MenuFishText"), "250");
  EXPECT_EQ(Label("MenuDimoundText"), "5");
  EXPECT_FALSE(world.Find("UpSignInButton"));
}

TEST_F(MenuScene, ASecondSignUpWithTheSameAddressShowsTheServicesText) {
  // The account is put straight into the service with another password than the form will send, so
  // the refusal rests on the address alone.
  auth->AddAccount("omar@river.io", "secret12");
  OpenMenu();
  WaitOverlay();
  FillEmailSignUp("omar@river.io", "other12", "Omar");
  Tap("SignUpButton");
  Frames(3);
  // The raised key is the service's own text, and the panel must match it: an address in use
  // brings up ErrorPanel5, a wrong password ErrorPanel2.
  EXPECT_EQ(RaisedKey(), std::optional<std::string>(test_support::FakeAuthService::kEmailInUse));
  EXPECT_TRUE(world.Find("ErrorPanel5"));
}

TEST_F(MenuScene, SigningInShowsTheStoredProfileAndSigningOutWipesTheSettings) {
  const std::string uid = auth->AddAccount("salem@river.io", "secret12");
  User profile = NamedProfile(uid);
  // Differs from the 250 fish of a new profile, so seeing 321 on the label shows that the stored
  // record was loaded.
  profile.Fish = 321;
  store->Put("User/" + uid, json::Write(profile));
  OpenMenu();
  WaitOverlay();
  SignInThroughTheWindow("salem@river.io", "secret12");
  for (int i = 0; i < 60 * 12 && Label("MainName") != "Salem"; ++i) Frames(1);
  EXPECT_EQ(Label("MainName"), "Salem");
  EXPECT_EQ(Label("MenuFishText"), "321");

  WaitOverlay();
  // Written by hand once the player is signed in, so that the sign-out has settings to wipe and
  // the HasKey checks below can tell.
  world.GetSettings().SetInt("Mode", 2);
  world.GetSettings().SetInt("Gender", 1);
  world.GetSettings().SetString("Recorder", "on");
  Tap("SettingsButton");
  Tap("SignOutButton");
  // Checked before another frame runs: the service has lost its user by the time the tap returns.
  // The frames after it are for the menu's reload.
  EXPECT_FALSE(auth->CurrentUser().has_value());
  Frames(3);
  // The reloaded menu finds nobody signed in and none of the old settings
  // (the character stores its default gender again as it starts).
  EXPECT_FALSE(SignInInfo::IsPlayerSignIn);
  EXPECT_TRUE(world.Find("UpSignInButton"));
  EXPECT_FALSE(world.GetSettings().HasKey("Mode"));
  EXPECT_FALSE(world.GetSettings().HasKey("Recorder"));
  EXPECT_EQ(world.GetSettings().GetInt("Gender", 0), 0);
}

TEST_F(MenuScene, AFirstStartStoresTheSoundSwitchesAndTheSettingsWindowTurnsTheMusicOff) {
  OpenMenu();
  WaitOverlay();
  engine::Settings& settings = world.GetSettings();
  EXPECT_EQ(settings.GetInt("FirstTime"), 1);
  EXPECT_EQ(settings.GetInt("audio"), 1);
  EXPECT_EQ(settings.GetInt("music"), 1);
  engine::Obj music = world.Find("Music");
  ASSERT_TRUE(music);
  // The two switches act in different places. Music sets the volume of its own audio source, 0.257
  // when on and 0 when off; sound sets the "volume" value of the Effects mixer, 2 when on and -80
  // when off.
  EXPECT_FLOAT_EQ(music.Require<engine::AudioSource>().volume, 0.257f);
  EXPECT_FLOAT_EQ(world.GetAudio().Mixer("Effects").GetFloat("volume"), 2);

  Tap("SettingsButton");
  Tap("MusicToggle");
  EXPECT_EQ(settings.GetInt("music"), 0);
  EXPECT_EQ(settings.GetInt("audio"), 1);
  EXPECT_FLOAT_EQ(music.Require<engine::AudioSource>().volume, 0);
  // The animator's flag runs opposite to the setting: "On" is true while "music" is 0.
  EXPECT_TRUE(world.Find("MusicToggle").Require<engine::Animator>().GetBool("On")) << "the button marks the switch off";
  Tap("SoundToggle");
  EXPECT_EQ(settings.GetInt("audio"), 0);
  EXPECT_FLOAT_EQ(world.GetAudio().Mixer("Effects").GetFloat("volume"), -80);

  // The next menu (a reload, as after a run) keeps the switches as they were left.
  OpenMenu();
  Frames(2);
  EXPECT_EQ(settings.GetInt("music"), 0);
  // Looked up again because the reload built a new scene; the music object found earlier belongs
  // to the menu before it.
  EXPECT_FLOAT_EQ(world.Find("Music").Require<engine::AudioSource>().volume, 0);
}

TEST_F(MenuScene, WithoutAGalleryOfItsOwnThePhotoButtonShowsThePicturesFolderAndATapPicksOne) {
  test_support::TempFolder pictures("vorkan-pictures");
  // Wide on purpose: 300 by 200 differs in both size and shape from the 100 by 100 picture
  // expected at the end.
  engine::Texture picture(300, 200, 3);
  const std::vector<std::uint8_t> png = media::EncodePng(picture);
  // One real picture beside two files that must not become thumbnails: a text file, and one with a
  // picture's ending whose bytes are no picture. Thumbnail0 without a Thumbnail1 therefore means
  // that both were left out.
  pictures.Write("beach.png", std::string(png.begin(), png.end()));
  pictures.Write("notes.txt", "not a picture");
  pictures.Write("broken.jpg", "not a jpeg either");
  OpenMenu();
  WaitOverlay();
  // The folder has to be set before AvatarPhoto is tapped, as that tap opens the gallery. It is
  // reached here as a child of the menu, while the world.Find after the tap checks that it is on
  // show.
  world.Find("MainMenu").Child("PhotoGallery").Require<PhotoGallery>().folder = pictures.path();
  FillEmailSignUp("photo@river.io", "secret12", "Mona");
  Tap("AvatarPhoto");

  engine::Obj gallery = world.Find("PhotoGallery");
  ASSERT_TRUE(gallery) << "the in-game gallery opens";
  EXPECT_TRUE(world.Find("Thumbnail0"));
  EXPECT_FALSE(world.Find("Thumbnail1")) << "only the readable picture is shown";
  EXPECT_TRUE(test_support::Logged(world).ContainsPart("The gallery skips"));
  Tap("Thumbnail0");
  EXPECT_FALSE(gallery.IsShown());
  auto chooser = world.FindComponent<chose_avatar>();
  ASSERT_TRUE(chooser);
  EXPECT_TRUE(chooser->ThereIsImage);
  ASSERT_TRUE(chooser->ImageData.has_value());
  // The chooser holds encoded PNG bytes, not pixels, so they are decoded to learn the size the
  // picture was brought to.
  const auto decoded = media::DecodePng(*chooser->ImageData);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 100);
  EXPECT_EQ(decoded->height, 100);
}

TEST_F(MenuScene, AWrongPasswordShowsItsPanel) {
  auth->AddAccount("salem@river.io", "secret12");
  OpenMenu();
  WaitOverlay();
  SignInThroughTheWindow("salem@river.io", "wrong");
  Frames(3);
  EXPECT_EQ(RaisedKey(), std::optional<std::string>(test_support::FakeAuthService::kWrongPassword));
  EXPECT_TRUE(world.Find("ErrorPanel2"));
}

TEST(MenuCatalogs, CountriesAndAvatarsAreThereToChooseFrom) {
  const auto& flags = scenes::CountryFlags();
  EXPECT_GE(flags.size(), 30u);
  // A set drops repeated names, so its size equals the number of flags only if no two countries
  // share a name. The pairwise loop further down does the same for the pictures: 30 flags make 435
  // comparisons.
  std::set<std::string> names;
  for (const auto& f : flags) {
    ASSERT_TRUE(f && f->texture);
    EXPECT_FALSE(f->texture->pixels.empty());
    names.insert(f->name);
  }
  EXPECT_EQ(names.size(), flags.size()) << "every country once";
  for (std::size_t i = 0; i < flags.size(); ++i)
    for (std::size_t j = i + 1; j < flags.size(); ++j)
      EXPECT_NE(flags[i]->texture->pixels, flags[j]->texture->pixels) << flags[i]->name << " looks like " << flags[j]->name;
  // The default picture and at least twelve to choose from.
  EXPECT_GE(scenes::AvatarPictures().size(), 13u);
}

// The menu's captions in the interface's language: on an Arabic interface no
// caption, placeholder or buy button of the scene is left in English (but a
// name and a sign that stay in Latin letters), and an English one keeps its
// captions.
TEST_F(MenuScene, EveryCaptionOfTheMenuAndItsWindowsIsInTheInterfacesLanguage) {
  // One walk fills both: the list names each offending caption in a failure message, the map gives
  // the exact text of a known object. When two objects share a name, the one walked later replaces
  // the earlier entry in the map.
  struct Captions {
    std::vector<std::string> latin;  // "<object>: <text>" of every caption in Latin letters
    std::map<std::string, std::string> by_object;
  };
  auto read_captions = [&] {  // every window counts, shown or hidden
    Captions out;
    // The cast to unsigned char is needed because Arabic letters are stored as bytes above 127,
    // which may be negative as plain char, and isalpha is undefined for such values.
    auto latin = [](const std::string& text) {
      return std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
    };
    // A std::function rather than a plain lambda, since the walk calls itself by name for the
    // children. Returning early on a tip leaves out everything below it too.
    std::function<void(engine::Obj, const std::string&)> walk = [&](engine::Obj o, const std::string& owner) {
      if (o.Name().starts_with("TipEn")) return;  // the loading tips of the English interface
      const std::string name = o.Name() == "Text" ? owner : o.Name();  // a button's caption is its button's
      if (auto label = o.GetComponent<engine::Label>()) {
        out.by_object[name] = label->text;
        if (latin(label->text)) out.latin.push_back(name + ": " + label->text);
      }
      if (auto field = o.GetComponent<engine::InputField>()) {
        out.by_object[name] = field->placeholder;
        if (latin(field->placeholder)) out.latin.push_back(name + ": " + field->placeholder);
      }
      for (engine::Obj child : o.Children()) walk(child, name);
    };
    if (engine::Obj canvas = world.Find("Canvas")) walk(canvas, "Canvas");
    return out;
  };
  // A name and a sign stay in Latin letters.
  const std::set<std::string> kept_in_latin = {"GoogleSignInButton: Google", "SignUpWithGoogle: Google",
                                               "PauseButton: II", "AdClose: X"};

  // Set before the scene is loaded, and the menu is loaded again after the change to English
  // below: the captions are read from a freshly built menu each time.
  world.GetDevice().interface_locale = "Arabic (ar)";
  OpenMenu();
  Captions arabic = read_captions();
  EXPECT_GT(arabic.by_object.size(), 60u) << "the walk reaches every window";
  std::vector<std::string> english;
  // The whole "object: text" entry has to match, so "Google" on any other object would still count
  // as left in English.
  for (const std::string& caption : arabic.latin)
    if (!kept_in_latin.contains(caption)) english.push_back(caption);
  EXPECT_TRUE(english.empty()) << "left in English: " << testing::PrintToString(english);
  // The labels hold shaped text, so the expected caption goes through the same Shape call instead
  // of being compared as typed.
  EXPECT_EQ(arabic.by_object["ShopButton"], text::Shape("المتجر", true, false));
  EXPECT_EQ(arabic.by_object["LoginEmail"], text::Shape("البريد الإلكتروني", true, false));

  world.GetDevice().interface_locale = "English (en)";
  OpenMenu();
  Captions plain = read_captions();
  EXPECT_EQ(plain.by_object["ShopButton"], "Store");
  EXPECT_EQ(plain.by_object["LoginEmail"], "E-mail");
  EXPECT_EQ(plain.by_object["Buy 0"], "Reed boat");  // a card's name; its price is in numbers beside the icons
  EXPECT_EQ(arabic.by_object["Buy 0"], text::Shape("قارب القصب", true, false));
}

}  // namespace
}  // namespace account_test
