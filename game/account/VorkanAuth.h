#pragma once
// The main menu's authentication controller: finds out whether a player is
// signed in, runs the sign-in form and the two sign-up forms, builds and
// writes a new player's profile, signs out, and reloads the menu after a
// successful sign-up or sign-in.

#include <string>

#include "game/shell/records.h"
#include "platform/cloud/auth_service.h"
#include "platform/engine/engine.h"

class Database;
class Gender;
class Countries;
class chose_avatar;
class MatchmakingHooks;

class VorkanAuth : public engine::Component {
 public:
  cloud::AuthService* auth = nullptr;  // taken on creation
  cloud::AuthUser newUser;             // the account of the last e-mail sign-up
  User _newUser;                       // the profile the sign-up forms build

  bool TermsCheck = false;  // the terms are accepted
  engine::Obj Check;        // the tick mark

  // Sign-in form.
  engine::Obj _loginEmail, _loginPassword, _loginButton, _loginLoading;
  // E-mail sign-up form.
  engine::Obj _SignUpEmail, _SignUpPassword, _SignUpName;
  engine::Ref<Gender> _SignUpSex;
  engine::Ref<Countries> _SignUpCountry;
  engine::Obj _SignUpCountryFlag;
  engine::Ref<chose_avatar> profile_signin_image;
  engine::Obj _SignUpButton, _SignUpLoading;
  // Google sign-up form.
  engine::Obj _GoogleSignUpName;
  engine::Ref<Gender> _GoogleSignUpSex;
  engine::Obj _SignUpGoogleCountryFlag;
  engine::Ref<chose_avatar> profile_signin_google_image;
  engine::Obj _GoogleSignUpButton, _GoogleSignUpLoading;
  engine::Obj GoogleSignInButton, LoadingGoogleSignIn;

  engine::Obj error_box;       // carries the error panel
  engine::Obj infoText;        // progress lines
  engine::Obj MainName;        // the player's name
  engine::Obj UpSignInButton;  // the menu's sign-in button
  engine::Obj UpImage;         // the player's picture in the menu
  engine::Ref<MatchmakingHooks> MuiltyplayerScript;
  engine::Ref<Database> db;

  engine::Event<> GoogleSignUpEvent;  // the terms are accepted on the Google path
  engine::Event<> VorkanSignUpEvent;  // the terms are accepted on the e-mail path

  void OnCreate() override;

  // Flips the terms acceptance and its tick mark.
  void ChangeCheck();
  // Raises VorkanSignUpEvent once the terms are accepted, else shows "TermsCheck".
  void VorkanSignUpPress();
  // Raises GoogleSignUpEvent once the terms are accepted, else shows "TermsCheck".
  void GoogleSignUpPress();
  // Creates an e-mail account from the sign-up form.
  void SignUp();
  // Completes the profile of a player signed in with Google.
  void CreateGoogleAccount();
  // Gives the Google sign-in button back after an abandoned Google sign-in.
  void CansleGoogleSignUp();
  // Takes the chosen country into the new profile and shows its flag.
  void GetCountry();
  // Fills the new profile for account type "Vorkan" or "Google" and writes it.
  void completinfo(const std::string& _account_type);
  // Signs in with the sign-in form's e-mail and password.
  void Login();
  // Signs out and deletes every stored setting.
  void SignOut();
  // Loads the menu scene at once.
  void Reload();
  // Reads the sign-in state into SignInInfo and the menu.
  void GetInfo();
  // Shows the error box with `key`.
  void ShowErrorKey(const std::string& key);

 private:
  engine::Routine LoadProfileLater();
  engine::Routine ReloadLater();
  void AppendInfo(const std::string& line);
  // What follows a successful sign-up or sign-in: the reload, the sign-in flag,
  // and the end of the matchmaking controller of this scene.
  void AfterSignedIn();
};
