// Sign-up and sign-in: the start-up account check, the terms, the e-mail and
// Google sign-up forms with the profile they write, sign-in, sign-out and the
// small widgets of the forms (gender switch, country chooser, picture chooser).

#include "game/account/VorkanAuth.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "game/account/Countries.h"
#include "game/account/Database.h"
#include "game/account/Flag.h"
#include "game/account/Gender.h"
#include "game/account/GoogleSignIn.h"
#include "game/account/GoogleSignInProvider.h"
#include "game/account/ReadFlags.h"
#include "game/account/chose_avatar.h"
#include "game/account/upload_image.h"
#include "game/shell/race_hooks.h"
#include "tests/game/account/account_world.h"
#include "tests/support/log_recorder.h"
#include "tests/support/temp_folder.h"

namespace account_test {
namespace {

using Fake = test_support::FakeAuthService;

// The platform's Google sign-in, answering as the test scripts it.
class ScriptedGoogle : public GoogleSignInProvider {
 public:
  // The outcome scripted for the next request: Token completes the task with a token, Fault ends
  // it with an error text, and Cancel ends it with neither.
  enum class Answer { Token, Fault, Cancel };
  Answer answer = Answer::Token;
  std::string email = "river@gmail.com";
  int requests = 0;
  // The answer is looked up when the request is made and the task comes back already finished, so
  // a test can change the answer between two attempts on the same provider.
  tasks::Task<std::string> RequestIdToken() override {
    ++requests;
    switch (answer) {
      case Answer::Fault: return tasks::Task<std::string>::FromError("Google sign-in failed.");
      case Answer::Cancel: {
        // A canceled task has no value and no error text to pass to FromResult or FromError, so it
        // is made through a TaskSource.
        tasks::TaskSource<std::string> source;
        source.SetCanceled();
        return source.GetTask();
      }
      case Answer::Token: break;
    }
    return tasks::Task<std::string>::FromResult("google:" + email);
  }
};

// Matchmaking as sign-in sees it: only its object matters here.
class StandInMatchmaking : public MatchmakingHooks {
 public:
  // Nothing needs to connect here; the tests look at whether the object carrying this component
  // still exists.
  void TryConnect() override {}
};

// The constructor builds what has to exist before the menu, and OpenMenu creates the forms and the
// controller. The two are separate because the account check runs while the controller is created:
// a test must script the service, the settings and the store before it calls OpenMenu.
class AuthTest : public AccountWorld {
 protected:
  AuthTest() {
    // The scene that replaces the menu holds a single marker object. Reloaded() looks for that
    // marker, so the name here and the name there must stay the same.
    world.GetScenes().Register("SinglePlayer", [](engine::World& w) { w.CreateObject("ReloadedMenu"); });
    errors = ErrorBox();
    db = world.CreateObject("Database").AddComponent<Database>();
    matchmaking = world.CreateObject("Muiltyplayer").AddComponent<StandInMatchmaking>();
  }

  // The authentication controller with its forms; created as the menu opens.
  void OpenMenu() {
    engine::Obj forms = world.CreateObject("Forms");
    engine::Obj countries_object = world.CreateObject("Countries", forms);
    // Ten flags make 0 to 9 the valid country indexes in these tests, which choose 4 and 6.
    countries = countries_object.AddComponent<Countries>([&](Countries& c) { c.Flags = Sprites("Flag", 10); });
    email_sex = world.CreateObject("SignUpSex", forms).AddComponent<Gender>();
    google_sex = world.CreateObject("GoogleSignUpSex", forms).AddComponent<Gender>();
    photo_picker = world.CreateObject("Uploader", forms).AddComponent<upload_image>();
    // Builds one picture chooser per form. Both get the same uploader, so a picked photo is
    // available to either, but each shows its choice in its own Result image. Thirteen avatars
    // give the indexes 0 to 12.
    const auto chooser = [&](const std::string& name) {
      return world.CreateObject(name, forms).AddComponent<chose_avatar>([&](chose_avatar& c) {
        c.Avatars = Sprites("Avatar", 13);
        c.Uploader = photo_picker;
        c.Result = ImageObject(name + "Result", forms);
      });
    };
    email_picture = chooser("EmailPicture");
    google_picture = chooser("GooglePicture");

    // The references are filled in the initializer because the account check needs them during
    // creation: tests read the shown and hidden buttons straight after OpenMenu, with no frame in
    // between.
    vorkan = world.CreateObject("VorkanAuth").AddComponent<VorkanAuth>([&](VorkanAuth& a) {
      a.Check = HiddenObject("Check", forms);
      a._loginEmail = FieldObject("LoginEmail", forms);
      a._loginPassword = FieldObject("LoginPassword", forms);
      a._loginButton = ButtonObject("LoginButton", forms);
      a._loginLoading = HiddenObject("LoginLoading", forms);
      a._SignUpEmail = FieldObject("SignUpEmail", forms);
      a._SignUpPassword = FieldObject("SignUpPassword", forms);
      a._SignUpName = FieldObject("SignUpName", forms);
      a._SignUpSex = email_sex;
      a._SignUpCountry = countries;
      a._SignUpCountryFlag = ImageObject("SignUpCountryFlag", forms);
      a.profile_signin_image = email_picture;
      a._SignUpButton = ButtonObject("SignUpButton", forms);
      a._SignUpLoading = HiddenObject("SignUpLoading", forms);
      a._GoogleSignUpName = FieldObject("GoogleSignUpName", forms);
      a._GoogleSignUpSex = google_sex;
      a._SignUpGoogleCountryFlag = ImageObject("GoogleCountryFlag", forms);
      a.profile_signin_google_image = google_picture;
      a._GoogleSignUpButton = ButtonObject("GoogleSignUpButton", forms);
      a._GoogleSignUpLoading = HiddenObject("GoogleSignUpLoading", forms);
      a.GoogleSignInButton = ButtonObject("GoogleSignInButton", forms);
      a.LoadingGoogleSignIn = HiddenObject("LoadingGoogleSignIn", forms);
      a.error_box = errors->Object();
      a.infoText = LabelObject("InfoText", "", forms);
      a.MainName = LabelObject("MainName", "", forms);
      a.UpSignInButton = ButtonObject("UpSignInButton", forms);
      a.UpImage = ButtonObject("UpImage", forms);
      a.MuiltyplayerScript = matchmaking;
      a.db = db;
    });
    // The two controllers refer to each other. The database is created first, so its link back can
    // be set only once the authentication controller exists.
    db->TAuth = vorkan;
  }

  // Fills the three text fields and nothing else; gender, country and picture keep whatever their
  // own widgets hold, which is how a test leaves them untouched.
  void FillEmailForm(const std::string& email, const std::string& password, const std::string& name) {
    SetText(vorkan->_SignUpEmail, email);
    SetText(vorkan->_SignUpPassword, password);
    SetText(vorkan->_SignUpName, name);
  }
  // True once the registered scene has been built, since nothing else in this fixture creates an
  // object with that name.
  bool Reloaded() const { return static_cast<bool>(world.Find("ReloadedMenu")); }
  std::string InfoText() const { return TextOf(vorkan->infoText); }

  engine::Ref<ErrorsMasseges> errors;
  engine::Ref<Database> db;
  // Tests this reference as a condition: it turns false once its object has been destroyed, which
  // is how a successful sign-in or sign-up is recognised.
  engine::Ref<StandInMatchmaking> matchmaking;
  engine::Ref<Countries> countries;
  engine::Ref<Gender> email_sex, google_sex;
  engine::Ref<upload_image> photo_picker;
  engine::Ref<chose_avatar> email_picture, google_picture;
  engine::Ref<VorkanAuth> vorkan;
};

// --- the start-up account check ---

TEST_F(AuthTest, ACurrentUserIsTakenAsTheSignedInPlayer) {
  // The user must be in place before OpenMenu, because the check asks the service during creation.
  auth->SetCurrentUser(cloud::AuthUser{"uid-42", "a@b.co", "Vorkan"});
  world.GetSettings().SetInt("Gender", 1);
  OpenMenu();
  EXPECT_TRUE(SignInInfo::IsPlayerSignIn);
  EXPECT_EQ(SignInInfo::PlayerID, "uid-42");
  EXPECT_EQ(PlayerSet::GlobalUser.ID, "uid-42");
  EXPECT_EQ(SignInInfo::Gender, 1);
  EXPECT_FALSE(vorkan->UpSignInButton.IsShown());
  EXPECT_TRUE(vorkan->UpImage.IsShown());
  EXPECT_TRUE(test_support::Logged(world).Contains("uid-42"));
}

TEST_F(AuthTest, WithoutACurrentUserTheMenuOffersSignIn) {
  SignInInfo::IsPlayerSignIn = true;  // left from an earlier scene
  OpenMenu();
  EXPECT_FALSE(SignInInfo::IsPlayerSignIn);
  EXPECT_TRUE(vorkan->UpSignInButton.IsShown());
  EXPECT_FALSE(vorkan->UpImage.IsShown());
}

// A service that throws gives no answer, which differs from answering that nobody is signed in:
// the earlier state is kept instead of being cleared, and the exception must not leave the
// creation of the menu.
TEST_F(AuthTest, AServiceThatCannotTellItsUserLeavesTheSignInStateAsItWas) {
  auth->SetCurrentUserThrows(true);
  SignedIn("uid-old");
  EXPECT_NO_THROW(OpenMenu());
  EXPECT_TRUE(SignInInfo::IsPlayerSignIn);
  EXPECT_EQ(SignInInfo::PlayerID, "uid-old");
}

TEST_F(AuthTest, OneSecondAfterCreationOneMoreLoadOfTheOwnProfileStarts) {
  auth->SetCurrentUser(cloud::AuthUser{kPlayerId, "a@b.co", "Vorkan"});
  store->Put(kPlayerPath, json::Write(NamedProfile()));
  db->Object().Hide();  // the profile controller's own schedule stays out of the count
  OpenMenu();
  // The times 0.95 and 1.1 enclose the one-second mark, so a load that comes early or late fails
  // the test. The last run to 5 shows that the load is not repeated.
  RunTo(0.95);
  EXPECT_EQ(store->Reads(kPlayerPath), 0);
  RunTo(1.1);
  EXPECT_EQ(store->Reads(kPlayerPath), 1);
  RunTo(5);
  EXPECT_EQ(store->Reads(kPlayerPath), 1);
}

// --- the terms ---

TEST_F(AuthTest, SignUpButtonsRaiseTheirEventOnlyOnceTheTermsAreAccepted) {
  OpenMenu();
  int vorkan_events = 0, google_events = 0;
  vorkan->VorkanSignUpEvent.AddListener([&] { ++vorkan_events; });
  vorkan->GoogleSignUpEvent.AddListener([&] { ++google_events; });

  // With the terms not yet accepted both presses must end in the error and raise no event; the sum
  // of the two counters covers both buttons in one check.
  vorkan->VorkanSignUpPress();
  vorkan->GoogleSignUpPress();
  EXPECT_EQ(vorkan_events + google_events, 0);
  EXPECT_EQ(Raised(errors), std::optional<std::string>("TermsCheck"));

  vorkan->ChangeCheck();
  EXPECT_TRUE(vorkan->TermsCheck);
  EXPECT_TRUE(vorkan->Check.IsShown());
  vorkan->VorkanSignUpPress();
  vorkan->GoogleSignUpPress();
  EXPECT_EQ(vorkan_events, 1);
  EXPECT_EQ(google_events, 1);

  // ChangeCheck is a toggle, so this second call withdraws the acceptance and the next press
  // leaves the counter at 1.
  vorkan->ChangeCheck();
  EXPECT_FALSE(vorkan->Check.IsShown());
  vorkan->VorkanSignUpPress();
  EXPECT_EQ(vorkan_events, 1);
}

// --- e-mail sign-up ---

TEST_F(AuthTest, AnEmptyNameIsRefusedOnTheDeviceAndTheFormIsGivenBack) {
  OpenMenu();
  FillEmailForm("new@river.io", "secret1", "");
  vorkan->SignUp();
  // The refusal is raised inside SignUp itself, before any frame has run, because the name is
  // checked without asking the service.
  EXPECT_EQ(Raised(errors), std::optional<std::string>("name"));
  EXPECT_TRUE(Interactable(vorkan->_SignUpButton));
  EXPECT_FALSE(vorkan->_SignUpLoading.IsShown());
  // Two frames are enough for the service to answer in the other sign-up tests, so a missing user
  // here means that no request was made.
  Frames(2);
  EXPECT_FALSE(auth->CurrentUser().has_value());  // no account was asked for
  EXPECT_EQ(store->Writes(), 0);
  Frames(1);
  EXPECT_TRUE(errors->Errors[7].IsShown());
}

// Each row gives input that the fake service refuses, the text it answers with and the index of
// the panel in Errors that this text must open. The texts come from the fake's constants, so the
// error box is tested with the very strings the service returns.
TEST_F(AuthTest, TheServicesRefusalTextIsTheErrorKeyAndTheFormIsGivenBack) {
  // Needed for the row with the address already in use; without this account that sign-up would
  // succeed.
  auth->AddAccount("taken@river.io", "secret1");
  const struct {
    const char* email;
    const char* password;
    const char* key;
    int panel;
  } cases[] = {
      {"", "secret1", Fake::kNoEmail, 0},
      {"no-at-sign", "secret1", Fake::kBadEmail, 3},
      {"taken@river.io", "secret1", Fake::kEmailInUse, 5},
      {"new@river.io", "", Fake::kNoPassword, 6},
  };
  OpenMenu();
  for (const auto& c : cases) {
    // The box is put away before each row, so that a row does not begin with the previous row's
    // error on the screen.
    errors->Object().Hide();
    FillEmailForm(c.email, c.password, "Salem");
    vorkan->SignUp();
    EXPECT_FALSE(Interactable(vorkan->_SignUpButton)) << "busy until the service answers";
    EXPECT_TRUE(vorkan->_SignUpLoading.IsShown());
    Frames(2);
    EXPECT_EQ(Raised(errors), std::optional<std::string>(c.key));
    EXPECT_TRUE(errors->Errors[c.panel].IsShown()) << c.key;
    EXPECT_TRUE(Interactable(vorkan->_SignUpButton)) << c.key;
    EXPECT_FALSE(vorkan->_SignUpLoading.IsShown()) << c.key;
  }
  // A success would reload the menu after one second, so running to 3 leaves ample time to notice
  // a reload that should not happen. The matchmaking object must survive refusals as well.
  RunTo(3);
  EXPECT_FALSE(Reloaded());
  EXPECT_EQ(store->Writes(), 0);
  EXPECT_TRUE(matchmaking);
}

TEST_F(AuthTest, ACanceledSignUpGivesTheFormBackWithoutAnError) {
  OpenMenu();
  FillEmailForm("new@river.io", "secret1", "Salem");
  // The cancellation applies to the next request, so it has to be set before SignUp makes one.
  auth->CancelNext();
  vorkan->SignUp();
  Frames(2);
  EXPECT_TRUE(Interactable(vorkan->_SignUpButton));
  EXPECT_FALSE(vorkan->_SignUpLoading.IsShown());
  EXPECT_EQ(Raised(errors), std::nullopt);
}

TEST_F(AuthTest, ANewEmailAccountGetsTheSignUpProfileAndTheMenuReloadsOneSecondLater) {
  OpenMenu();
  FillEmailForm("new@river.io", "secret1", "Salem");
  email_sex->Change();  // 'F'
  countries->SetCountry("4");
  // SetCountry changes the chooser; GetCountry then carries that choice into the profile being
  // made and updates the flag pictures.
  vorkan->GetCountry();
  email_picture->ChangeImage(3);
  vorkan->SignUp();
  Frames(2);

  ASSERT_TRUE(auth->CurrentUser().has_value());
  const std::string uid = auth->CurrentUser()->uid;
  // The stored text is compared as a whole, so the order and spelling of the fields count as well
  // as their values. Gender is written as its character code: one press of the switch gives 'F',
  // which is 70. Country 4 and Avatar 3 come from the choices above, and the short ID is still
  // empty at this point.
  EXPECT_EQ(store->Get("User/" + uid),
            std::optional<std::string>(
                R"({"ID":")" + uid +
                R"(","uID":"","Name":"Salem","Email":"new@river.io","IsThereAvatar":true,"Avatar":3,)"
                R"("AccountType":"Vorkan","Gender":70,"Country":4,"Level":1,"Fish":250,"Diamond":5,"Emerald":0,)"
                R"("Purchases":[],"FriendsRequsts":[],"Friends":[],"NumberOfWins":0,"ProbabilityOfWin":0,"Wins":0,)"
                R"("Lose":0,"InvitePlayers":{"ID":"","InviteTime":""},"Gifts":[]})"));
  // The database controller's copy in memory must match what was stored.
  EXPECT_EQ(db->_user, *Stored("User/" + uid));
  EXPECT_TRUE(test_support::Logged(world).Contains("Account Is Created!"));
  EXPECT_TRUE(SignInInfo::IsPlayerSignIn);
  EXPECT_FALSE(matchmaking);  // the matchmaking object of this menu is gone
  // The delay starts when the sign-up succeeds, which is slightly after time zero. The menu must
  // therefore still be there at 0.9, and the upper limit is 1.2 instead of exactly 1.
  RunTo(0.9);
  EXPECT_FALSE(Reloaded());
  RunTo(1.2);
  EXPECT_TRUE(Reloaded());
}

TEST_F(AuthTest, APhotoChosenAtSignUpIsStoredBesideAProfileWithoutAvatar) {
  OpenMenu();
  // The bytes must be there before ChangeImage(0), because index 0 takes the photo that the
  // uploader holds at the time of the call.
  photo_picker->ImageBytes = {137, 80, 78, 71, 1, 2, 3};
  email_picture->ChangeImage(0);
  FillEmailForm("photo@river.io", "secret1", "Salem");
  vorkan->SignUp();
  Frames(2);
  const std::string uid = auth->CurrentUser()->uid;
  ASSERT_TRUE(Stored("User/" + uid).has_value());
  // Avatar is 0 both for a photo and for the first avatar, so IsThereAvatar tells them apart:
  // false here, true in a form left untouched. The photo's bytes go to a document of their own
  // under the same user ID, as a list of decimal numbers.
  EXPECT_FALSE(Stored("User/" + uid)->IsThereAvatar);
  EXPECT_EQ(Stored("User/" + uid)->Avatar, 0);
  EXPECT_EQ(store->Get("ProfileImage/" + uid),
            std::optional<std::string>(R"({"ImageUserBytes":[137,80,78,71,1,2,3]})"));
}

TEST_F(AuthTest, AFormLeftUntouchedGivesAMaleProfileWithAvatarZeroAndCountryZero) {
  OpenMenu();
  // The name is neither trimmed nor treated as empty; the three spaces must arrive in the profile
  // unchanged.
  FillEmailForm("plain@river.io", "secret1", "   ");  // spaces are a name
  vorkan->SignUp();
  Frames(2);
  const auto profile = Stored("User/" + auth->CurrentUser()->uid);
  ASSERT_TRUE(profile.has_value());
  EXPECT_EQ(profile->Name, "   ");
  EXPECT_EQ(profile->Gender, u'M');
  EXPECT_TRUE(profile->IsThereAvatar);
  EXPECT_EQ(profile->Avatar, 0);
  EXPECT_EQ(profile->Country, 0);
}

// --- sign-in ---

TEST_F(AuthTest, SignInWithTheRightPasswordReloadsTheMenuOneSecondLater) {
  auth->AddAccount("salem@river.io", "secret1");
  OpenMenu();
  SetText(vorkan->_loginEmail, "salem@river.io");
  SetText(vorkan->_loginPassword, "secret1");
  // Login marks the form busy at once, so the button and the loading sign are checked before the
  // first frame; the result is there two frames later.
  vorkan->Login();
  EXPECT_TRUE(test_support::Logged(world).Contains("login"));
  EXPECT_FALSE(Interactable(vorkan->_loginButton));
  EXPECT_TRUE(vorkan->_loginLoading.IsShown());
  Frames(2);
  EXPECT_TRUE(SignInInfo::IsPlayerSignIn);
  // As after a sign-up, the matchmaking object is destroyed as soon as the sign-in succeeds, ahead
  // of the reload.
  EXPECT_FALSE(matchmaking);
  EXPECT_EQ(Raised(errors), std::nullopt);
  RunTo(0.9);
  EXPECT_FALSE(Reloaded());
  RunTo(1.2);
  EXPECT_TRUE(Reloaded());
}

TEST_F(AuthTest, ARefusedSignInShowsTheServicesTextAndGivesTheFormBack) {
  // This is the one account the service knows, so the rows cover a wrong password, an unknown
  // address and a missing address.
  auth->AddAccount("salem@river.io", "secret1");
  const struct {
    const char* email;
    const char* password;
    const char* key;
  } cases[] = {
      {"salem@river.io", "wrong", Fake::kWrongPassword},
      {"nobody@river.io", "secret1", Fake::kNoUser},
      {"", "secret1", Fake::kNoEmail},
  };
  OpenMenu();
  for (const auto& c : cases) {
    SetText(vorkan->_loginEmail, c.email);
    SetText(vorkan->_loginPassword, c.password);
    vorkan->Login();
    Frames(2);
    EXPECT_EQ(Raised(errors), std::optional<std::string>(c.key));
    EXPECT_TRUE(Interactable(vorkan->_loginButton)) << c.key;
    EXPECT_FALSE(vorkan->_loginLoading.IsShown()) << c.key;
  }
  EXPECT_FALSE(SignInInfo::IsPlayerSignIn);
  // Runs past the one-second delay that follows a successful sign-in, to show that no reload was
  // scheduled by the refused ones.
  RunTo(2);
  EXPECT_FALSE(Reloaded());
}

TEST_F(AuthTest, ACanceledSignInLeavesTheFormBusy) {
  OpenMenu();
  auth->CancelNext();
  vorkan->Login();
  Frames(2);
  EXPECT_FALSE(Interactable(vorkan->_loginButton));
  EXPECT_TRUE(vorkan->_loginLoading.IsShown());
  EXPECT_EQ(Raised(errors), std::nullopt);
  EXPECT_FALSE(SignInInfo::IsPlayerSignIn);
}

// --- Google ---

class GoogleTest : public AuthTest {
 protected:
  GoogleTest() {
    // The provider is registered before the sign-in step is created, so it can be found when
    // SignIn asks for it. The pointer has its value here already, since default member
    // initializers run before the constructor's body.
    world.GetServices().Provide<GoogleSignInProvider>(google);
    OpenMenu();
    form = world.CreateObject("GoogleSignUpForm");
    // The form starts hidden so that seeing it later proves that the sign-in step opened it.
    form.Hide();
    step = world.CreateObject("GoogleSignIn").AddComponent<GoogleSignIn>([&](GoogleSignIn& g) {
      g.Auth = vorkan;
      g.GoogleSignUpForm = form;
    });
  }
  // The world's services and the test share this one object, so changing its answer affects the
  // next request.
  std::shared_ptr<ScriptedGoogle> google = std::make_shared<ScriptedGoogle>();
  engine::Obj form;
  engine::Ref<GoogleSignIn> step;
};

TEST_F(GoogleTest, ATokenFromThePlatformSignsInAndOpensTheGoogleForm) {
  step->SignIn();
  EXPECT_FALSE(Interactable(vorkan->GoogleSignInButton));
  EXPECT_TRUE(vorkan->LoadingGoogleSignIn.IsShown());
  // The platform's token and then the account service's answer have to arrive in turn, hence three
  // frames where the e-mail form needs two.
  Frames(3);
  ASSERT_TRUE(auth->CurrentUser().has_value());
  EXPECT_EQ(auth->CurrentUser()->email, "river@gmail.com");
  EXPECT_TRUE(form.IsShown());
  EXPECT_FALSE(vorkan->LoadingGoogleSignIn.IsShown());
}

// Both outcomes give the button back and keep the form closed, but an abandoned sign-in raises no
// error, whereas a fault shows the provider's text word for word.
TEST_F(GoogleTest, AnAbandonedOrFailedGoogleSignInGivesTheButtonBack) {
  const struct {
    ScriptedGoogle::Answer answer;
    std::optional<std::string> key;
  } cases[] = {{ScriptedGoogle::Answer::Cancel, std::nullopt},
               {ScriptedGoogle::Answer::Fault, "Google sign-in failed."}};
  for (const auto& c : cases) {
    errors->Object().Hide();
    google->answer = c.answer;
    step->SignIn();
    Frames(3);
    EXPECT_TRUE(Interactable(vorkan->GoogleSignInButton));
    EXPECT_FALSE(vorkan->LoadingGoogleSignIn.IsShown());
    EXPECT_EQ(Raised(errors), c.key);
    EXPECT_FALSE(form.IsShown());
  }
  EXPECT_FALSE(auth->CurrentUser().has_value());
}

TEST_F(GoogleTest, AGoogleAccountCompletesItsProfileReplacingAnyEarlierOne) {
  step->SignIn();
  Frames(3);
  const std::string uid = auth->CurrentUser()->uid;
  // The user ID is known only after the sign-in, so the earlier profile is stored now. Its Fish
  // value of 9999 is a marker: finding 250 afterwards shows that the old profile was replaced, not
  // merged.
  User earlier = NamedProfile(uid);
  earlier.Fish = 9999;
  store->Put("User/" + uid, json::Write(earlier));

  SetText(vorkan->_GoogleSignUpName, "Nahr");
  google_sex->Change();
  google_picture->ChangeImage(5);
  vorkan->CreateGoogleAccount();
  Frames(6);  // written on the earlier profile once it is read
  const auto profile = Stored("User/" + uid);
  ASSERT_TRUE(profile.has_value());
  EXPECT_EQ(profile->ID, uid);
  EXPECT_EQ(profile->Name, "Nahr");
  EXPECT_EQ(profile->Email, "river@gmail.com");
  EXPECT_EQ(profile->AccountType, "Google");
  EXPECT_EQ(profile->Gender, u'F');
  EXPECT_EQ(profile->Avatar, 5);
  EXPECT_EQ(profile->Fish, 250);
  EXPECT_EQ(profile->uID, "");
  // Each message is added behind a line break, so the text begins with one and keeps the order in
  // which the messages came.
  EXPECT_EQ(InfoText(), "\nGoogle Account Email: river@gmail.com\nGoogle Account Is Created!");
  EXPECT_TRUE(test_support::Logged(world).Contains("Google Account Is Created!"));
  EXPECT_TRUE(SignInInfo::IsPlayerSignIn);
  RunTo(1.3);
  EXPECT_TRUE(Reloaded());
}

TEST_F(GoogleTest, WithoutACurrentUserNothingIsWrittenButTheFormStillReportsSuccess) {
  SetText(vorkan->_GoogleSignUpName, "Nahr");
  vorkan->CreateGoogleAccount();
  Frames(2);
  EXPECT_EQ(store->Writes(), 0);
  EXPECT_EQ(InfoText(), "\nGoogle Account Is Created!");
  EXPECT_TRUE(SignInInfo::IsPlayerSignIn);
  RunTo(1.3);
  EXPECT_TRUE(Reloaded());
}

TEST_F(GoogleTest, AnEmptyGoogleNameIsRefused) {
  step->SignIn();
  Frames(3);
  // The name field was never filled, so the refusal comes within the call and no frame is needed
  // before the checks.
  vorkan->CreateGoogleAccount();
  EXPECT_EQ(Raised(errors), std::optional<std::string>("name"));
  EXPECT_TRUE(Interactable(vorkan->_GoogleSignUpButton));
  EXPECT_FALSE(vorkan->_GoogleSignUpLoading.IsShown());
  RunTo(2);
  EXPECT_EQ(store->Writes(), 0);
  EXPECT_FALSE(Reloaded());
}

TEST(GoogleSignInStep, WithoutAPlatformSignInTheButtonIsGivenBackWithAnError) {
  // This test has no fixture, and the static player state outlives a single test, so it is cleared
  // by hand before the world is built.
  PlayerSet::Reset();
  SignInInfo::Reset();
  engine::World world;
  world.GetServices().Provide<cloud::AuthService>(std::make_shared<test_support::FakeAuthService>());
  engine::Obj box = world.CreateObject("ErrorBox");
  auto errors = box.AddComponent<ErrorsMasseges>();
  auto vorkan = world.CreateObject("VorkanAuth").AddComponent<VorkanAuth>([&](VorkanAuth& a) {
    a.error_box = box;
    a.GoogleSignInButton = world.CreateObject("GoogleSignInButton");
    a.GoogleSignInButton.AddComponent<engine::Button>();
  });
  // No GoogleSignInProvider is registered in this world. The step must notice that by itself and
  // report it through the controller's error box before SignIn returns.
  auto step = world.CreateObject("GoogleSignIn").AddComponent<GoogleSignIn>([&](GoogleSignIn& g) { g.Auth = vorkan; });
  step->SignIn();
  EXPECT_TRUE(vorkan->GoogleSignInButton.Require<engine::Button>().interactable);
  EXPECT_EQ(errors->err, "Google sign-in is not available on this device.");
}

// --- sign-out ---

TEST(SignOut, SignsOutAndDeletesEveryStoredSettingForGood) {
  PlayerSet::Reset();
  SignInInfo::Reset();
  test_support::TempFolder device;
  const std::filesystem::path& folder = device.path();
  // Every one of these is set to 3 below and must be gone after SignOut, in memory as well as in
  // the folder.
  const char* keys[] = {"first_time", "Language", "Change_Lang", "Mode", "audio", "music", "FirstTime", "Gender",
                        "Cloth", "HeadCloth", "boat", "Mostoch", "Rosaries", "Glass", "Recorder"};
  auto service = std::make_shared<test_support::FakeAuthService>();
  service->SetCurrentUser(cloud::AuthUser{"uid-1", "a@b.co", "Vorkan"});
  {
    // The world lives in this inner block so that it is destroyed before the folder is opened
    // again; the service is created outside and outlives it.
    engine::WorldOptions options;
    options.data_folder = folder;
    engine::World world(options);
    world.GetServices().Provide<cloud::AuthService>(service);
    for (const char* key : keys) world.GetSettings().SetInt(key, 3);
    // A text setting that is not in the list of keys, to show that the deletion covers more than
    // numbers.
    world.GetSettings().SetString("server", "http://127.0.0.1:1");
    world.Step(kFrame);
    auto vorkan = world.CreateObject("VorkanAuth").AddComponent<VorkanAuth>();
    vorkan->SignOut();
    EXPECT_FALSE(service->CurrentUser().has_value());
    EXPECT_EQ(service->SignOutCalls(), 1);
    for (const char* key : keys) EXPECT_FALSE(world.GetSettings().HasKey(key)) << key;
    EXPECT_FALSE(world.GetSettings().HasKey("server"));
    world.Step(kFrame);
  }
  // A fresh Settings object has only the folder to read from, so a key found here would mean that
  // the deletion never reached the disk.
  engine::Settings reopened(folder);
  for (const char* key : keys) EXPECT_FALSE(reopened.HasKey(key)) << key;
  // The fallback of -1 differs from the stored 3, so getting it back shows that the value is
  // really absent.
  EXPECT_EQ(reopened.GetInt("Gender", -1), -1);
  SignInInfo::Reset();
}

// --- the widgets of the forms ---

TEST(GenderSwitch, EachPressFlipsBetweenMaleAndFemale) {
  engine::World world;
  engine::Obj button = world.CreateObject("Switch");
  auto animator = button.AddComponent<engine::Animator>();
  auto sex = button.AddComponent<Gender>([&](Gender& g) { g.an = animator; });
  EXPECT_EQ(sex->M_or_F, u'M');
  EXPECT_EQ(sex->GenderType, 0);
  const struct {
    char16_t code;
    int type;
    bool click;
  } after_press[] = {{u'F', 1, true}, {u'M', 0, false}, {u'F', 1, true}};
  // The third press repeats the first result, which shows a real toggle and not a switch that
  // stops after one round. The character, the number and the animator's flag must change together.
  for (const auto& expected : after_press) {
    sex->Change();
    EXPECT_EQ(sex->M_or_F, expected.code);
    EXPECT_EQ(sex->GenderType, expected.type);
    EXPECT_EQ(animator->GetBool("Click"), expected.click);
  }
}

class CountryChooser : public AccountWorld {
 protected:
  CountryChooser() {
    engine::Obj window = world.CreateObject("CountryWindow");
    list = world.CreateObject("CountryList", window);
    chooser = window.AddComponent<Countries>([&](Countries& c) {
      c.Flags = Sprites("Flag", 12);
      c._comtemt = list;
      // The button is given as a name and a function that builds it, so each flag can get a fresh
      // copy.
      c.CountryButton = {"CountryButton", [](engine::World& w) {
                           engine::Obj b = w.CreateObject("CountryButton");
                           // Deliberately not 1: the test below expects a scale of 1 on the
                           // finished buttons, so it fails unless filling the list resets the
                           // scale.
                           b.SetLocalScale({3, 3, 3});
                           b.AddComponent<engine::Image>();
                           b.AddComponent<Flag>([&](Flag& f) { f.FlagSprite = b; });
                           return b;
                         }};
    });
    list.AddComponent<ReadFlags>([&](ReadFlags& r) { r._countries = chooser; });
    chooser->Close.AddListener([this] { ++closes; });
  }
  engine::Obj list;
  engine::Ref<Countries> chooser;
  int closes = 0;
};

TEST_F(CountryChooser, SetCountryTakesTheDecimalIndexAndClosesOnce) {
  chooser->SetCountry("7");
  EXPECT_EQ(chooser->_country, 7);
  EXPECT_EQ(closes, 1);
  // Text that is not wholly a number is ignored and must not close the window. As the country is
  // already 7, reading "7a" as 7 would show up only in the count of closings.
  for (const char* not_an_index : {"", "seven", "7a"}) chooser->SetCountry(not_an_index);
  EXPECT_EQ(chooser->_country, 7);
  EXPECT_EQ(closes, 1);
}

TEST_F(CountryChooser, OneButtonPerFlagNamedByItsIndexLeadsToThatCountry) {
  // The buttons are made from the flags when the first frame runs, so the list is read after it.
  Frames(1);
  const auto buttons = list.Children();
  ASSERT_EQ(buttons.size(), 12u);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    EXPECT_EQ(buttons[i].Name(), std::to_string(i));
    EXPECT_EQ(buttons[i].LocalScale(), (engine::Vec3{1, 1, 1}));
    EXPECT_EQ(buttons[i].Require<engine::Image>().sprite, chooser->Flags[i]);
  }
  // The button passes on its own index, so the tenth button leads to country 9 and closes the
  // window once, just as SetCountry does.
  buttons[9].Require<Flag>().Send();
  EXPECT_EQ(chooser->_country, 9);
  EXPECT_EQ(closes, 1);
}

TEST_F(AuthTest, GetCountryTakesTheChoiceIntoTheNewProfileAndShowsItsFlagInBothForms) {
  OpenMenu();
  countries->SetCountry("6");
  vorkan->GetCountry();
  // Both sign-up forms share one chooser and one new profile, which is why a single call must
  // update both flag pictures.
  EXPECT_EQ(vorkan->_newUser.Country, 6);
  EXPECT_EQ(Picture(vorkan->_SignUpCountryFlag), countries->Flags[6]);
  EXPECT_EQ(Picture(vorkan->_SignUpGoogleCountryFlag), countries->Flags[6]);
}

TEST_F(AuthTest, ThePictureChooserTakesAnAvatarOrThePickedPhoto) {
  OpenMenu();
  email_picture->ChangeImage(4);
  EXPECT_EQ(email_picture->ProfileImage, 4);
  EXPECT_FALSE(email_picture->ThereIsImage);
  EXPECT_FALSE(email_picture->ImageData.has_value());
  EXPECT_EQ(Picture(email_picture->Result), email_picture->Avatars[4]);

  // With bytes in the uploader, index 0 means the picked photo instead of the first avatar; the
  // chooser then holds the bytes and shows the uploader's texture.
  photo_picker->ImageBytes = {1, 2, 3};
  email_picture->ChangeImage(0);
  EXPECT_EQ(email_picture->ProfileImage, 0);
  EXPECT_TRUE(email_picture->ThereIsImage);
  EXPECT_EQ(email_picture->ImageData, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(Picture(email_picture->Result)->texture, photo_picker->texture);

  // Going back to an avatar must drop the photo's bytes too, so that the chooser never holds an
  // avatar and a photo at once.
  email_picture->ChangeImage(2);
  EXPECT_FALSE(email_picture->ThereIsImage);
  EXPECT_FALSE(email_picture->ImageData.has_value());
}

}  // namespace
}  // namespace account_test
