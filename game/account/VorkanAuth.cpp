/*
 * Drives the menu's account forms: it mirrors the authentication service's current user into
 * SignInInfo, creates or signs in accounts, and fills the first profile record. The sign-up paths
 * meet in completinfo, which hands the record and photo to Database. After a sign-up or login the
 * scene is loaded again after a short delay. The record under construction, _newUser, is shared by
 * both sign-up forms, and GetCountry writes its country separately from the other fields.
 */
#include "game/account/VorkanAuth.h"

#include "game/account/Countries.h"
#include "game/account/Database.h"
#include "game/account/Gender.h"
#include "game/account/chose_avatar.h"
#include "game/shell/ui_access.h"
#include "game/shell/race_hooks.h"
#include "game/shell/ErrorsMasseges.h"
#include "game/shell/PlayerSet.h"
#include "game/shell/SignInInfo.h"
#include "game/shell/scene_names.h"
#include "game/shell/setting_keys.h"
#include "platform/engine/world.h"

namespace {
constexpr double kReloadDelay = 1.0;       // s of game time before the menu reloads
constexpr double kFirstLoadDelay = 1.0;    // s of game time before the extra profile load
}  // namespace

// The service has to be fetched before GetInfo, which treats a null one as nobody signed in.
void VorkanAuth::OnCreate() {
  auth = GetWorld().GetServices().Get<cloud::AuthService>();
  GetInfo();
  StartRoutine(LoadProfileLater());
}

engine::Routine VorkanAuth::LoadProfileLater() {
  co_await engine::Wait(kFirstLoadDelay);
  if (Database* database = db.Get()) database->LoadData();
}

// Takes the sign-in state from the service's current user, not from a saved flag, so running it
// again after a reload gives the same answer. PlayerID is the user's uid, the key under which the
// profile photo is read.
void VorkanAuth::GetInfo() {
  // The sign-in state stays as it was.
  engine::Guarded([&] {
    std::optional<cloud::AuthUser> user = auth ? auth->CurrentUser() : std::nullopt;
    if (user) {
      GetLog().Info(user->uid);
      SignInInfo::PlayerID = user->uid;
      SignInInfo::IsPlayerSignIn = true;
      ui_access::SetShown(UpSignInButton, false);
      ui_access::SetShown(UpImage, true);
      PlayerSet::GlobalUser.ID = user->uid;
      SignInInfo::Gender = GetWorld().GetSettings().GetInt(setting_keys::kGender, 0);
    } else {
      SignInInfo::IsPlayerSignIn = false;
      ui_access::SetShown(UpSignInButton, true);
      ui_access::SetShown(UpImage, false);
    }
  });
}

void VorkanAuth::ChangeCheck() {
  TermsCheck = !TermsCheck;
  ui_access::SetShown(Check, TermsCheck);
}

// The terms are tested here, before the event fires; SignUp itself tests only the name and the
// service.
void VorkanAuth::VorkanSignUpPress() {
  if (TermsCheck)
    VorkanSignUpEvent.Invoke();
  else
    ShowErrorKey("TermsCheck");
}

void VorkanAuth::GoogleSignUpPress() {
  if (TermsCheck)
    GoogleSignUpEvent.Invoke();
  else
    ShowErrorKey("TermsCheck");
}

// The key may be one of the game's own, such as "TermsCheck", or the error text of the
// authentication service passed on as it came.
void VorkanAuth::ShowErrorKey(const std::string& key) {
  if (!error_box) return;
  error_box.Show();
  if (auto box = error_box.GetComponent<ErrorsMasseges>()) box->ShowError(key);
}

// The button is disabled first so that a second press cannot create another account while the
// request runs. Each failing exit calls restore; after success the form stays locked until the
// reload replaces it.
void VorkanAuth::SignUp() {
  ui_access::SetInteractable(_SignUpButton, false);
  ui_access::SetShown(_SignUpLoading, true);
  auto restore = [this] {
    ui_access::SetInteractable(_SignUpButton, true);
    ui_access::SetShown(_SignUpLoading, false);
  };
  if (ui_access::TextOf(_SignUpName).empty()) {
    restore();
    ShowErrorKey("name");
    return;
  }
  if (!auth) {
    restore();
    ShowErrorKey("An internal error has occurred.");
    return;
  }
  auth->CreateUser(ui_access::TextOf(_SignUpEmail), ui_access::TextOf(_SignUpPassword))
      .ContinueOn(GetWorld().MainThread(), Keep([this, restore](const tasks::Task<cloud::AuthUser>& created) {
                    if (created.IsFaulted()) {
                      ShowErrorKey(created.Error());
                      restore();
                      return;
                    }
                    if (!created.IsCompletedSuccessfully()) {  // canceled: the form is given back
                      restore();
                      return;
                    }
                    // Must be set before completinfo, whose non-Google branch takes the uid and
                    // email from newUser.
                    newUser = created.Result();
                    completinfo("Vorkan");
                    GetLog().Info("Account Is Created!");
                    AfterSignedIn();
                  }));
}

// No account request is made here: the Google user is already signed in, and completinfo reads it
// from the service. Only the profile remains to be written.
void VorkanAuth::CreateGoogleAccount() {
  ui_access::SetInteractable(_GoogleSignUpButton, false);
  ui_access::SetShown(_GoogleSignUpLoading, true);
  if (ui_access::TextOf(_GoogleSignUpName).empty()) {
    ui_access::SetInteractable(_GoogleSignUpButton, true);
    ui_access::SetShown(_GoogleSignUpLoading, false);
    ShowErrorKey("name");
    return;
  }
  GetLog().Info("Google Account Is Created!");
  completinfo("Google");
  AppendInfo("Google Account Is Created!");
  StartRoutine(ReloadLater());
  SignInInfo::IsPlayerSignIn = true;
}

void VorkanAuth::CansleGoogleSignUp() {
  ui_access::SetInteractable(GoogleSignInButton, true);
  ui_access::SetShown(LoadingGoogleSignIn, false);
}

void VorkanAuth::GetCountry() {
  engine::Guarded([this] {
    Countries& chooser = *_SignUpCountry;
    // The index is stored before the range check. With 5 flags, index 4 also updates both
    // pictures, while -1 or 5 is stored but leaves the pictures unchanged.
    _newUser.Country = chooser._country;
    if (chooser._country < 0 || static_cast<std::size_t>(chooser._country) >= chooser.Flags.size()) return;
    const auto& flag = chooser.Flags[static_cast<std::size_t>(chooser._country)];
    ui_access::ShowPicture(_SignUpCountryFlag, flag);
    ui_access::ShowPicture(_SignUpGoogleCountryFlag, flag);
  });
}

// Builds the new player's record from the form that matches the account type and passes it to
// Database. Any type other than "Google" uses the email form and newUser. Country is not touched
// here, so it keeps what GetCountry last stored.
void VorkanAuth::completinfo(const std::string& _account_type) {
  Gender* sex = nullptr;
  chose_avatar* picture = nullptr;
  if (_account_type == "Google") {
    std::optional<cloud::AuthUser> current;
    // The account cannot be read: the form is not completed.
    if (!engine::Guarded([&] { current = auth ? auth->CurrentUser() : std::nullopt; })) return;
    if (!current) return;
    AppendInfo("Google Account Email: " + current->email);
    _newUser.ID = current->uid;
    _newUser.Name = ui_access::TextOf(_GoogleSignUpName);
    _newUser.Email = current->email;
    sex = _GoogleSignUpSex.Get();
    picture = profile_signin_google_image.Get();
  } else {
    _newUser.ID = newUser.uid;
    _newUser.Name = ui_access::TextOf(_SignUpName);
    _newUser.Email = newUser.email;
    sex = _SignUpSex.Get();
    picture = profile_signin_image.Get();
  }
  _newUser.AccountType = _account_type;
  // A form without a gender switch counts as 'M', which is also the switch's own starting value.
  _newUser.Gender = sex ? sex->M_or_F : u'M';
  _newUser.Level = 1;
  _newUser.Fish = 250;
  _newUser.Diamond = 5;
  _newUser.Emerald = 0;
  _newUser.NumberOfWins = 0;
  _newUser.ProbabilityOfWin = 0;
  _newUser.Wins = 0;
  _newUser.Lose = 0;

  Database* database = db.Get();
  if (picture && picture->ThereIsImage) {
    // The photo's bytes travel apart from the profile record, in the image record that
    // SaveProfileImage writes; Avatar 0 goes with them.
    if (database) database->_user_profile_image.ImageUserBytes = picture->ImageData.value_or(std::vector<std::uint8_t>{});
    _newUser.Avatar = 0;
  } else {
    _newUser.IsThereAvatar = true;
    _newUser.Avatar = picture ? picture->ProfileImage : 0;
  }
  if (!database) return;
  // Has to come before SaveProfileImage, which takes the photo's path from _user.ID and writes
  // nothing when that is empty.
  database->_user = _newUser;
  database->CreateProfile(_newUser);
  engine::Guarded([database] { database->SaveProfileImage(); });
}

// Creates no profile, unlike the sign-up paths: an accepted login goes straight to AfterSignedIn.
// A fault unlocks the form and shows the service's message.
void VorkanAuth::Login() {
  ui_access::SetInteractable(_loginButton, false);
  ui_access::SetShown(_loginLoading, true);
  GetLog().Info("login");
  if (!auth) {
    ui_access::SetInteractable(_loginButton, true);
    ui_access::SetShown(_loginLoading, false);
    ShowErrorKey("An internal error has occurred.");
    return;
  }
  auth->SignIn(ui_access::TextOf(_loginEmail), ui_access::TextOf(_loginPassword))
      .ContinueOn(GetWorld().MainThread(), Keep([this](const tasks::Task<cloud::AuthUser>& signed_in) {
                    if (signed_in.IsCanceled()) return;
                    if (signed_in.IsFaulted()) {
                      ui_access::SetInteractable(_loginButton, true);
                      ui_access::SetShown(_loginLoading, false);
                      ShowErrorKey(signed_in.Error());
                      return;
                    }
                    AfterSignedIn();
                  }));
}

// The flag is set at once, so code running during the second before the reload already sees a
// signed-in player. The matchmaking object is destroyed here, ahead of the scene load.
void VorkanAuth::AfterSignedIn() {
  StartRoutine(ReloadLater());
  SignInInfo::IsPlayerSignIn = true;
  if (MatchmakingHooks* matchmaking = MuiltyplayerScript.Get()) matchmaking->Object().Destroy();
}

// Every setting is deleted, not just those of the account, and also when there is no service. The
// stored gender goes too, so GetInfo falls back to 0.
void VorkanAuth::SignOut() {
  if (auth) auth->SignOut();
  GetWorld().GetSettings().DeleteAll();
}

void VorkanAuth::Reload() { GetWorld().GetScenes().Load(kSinglePlayerScene); }

engine::Routine VorkanAuth::ReloadLater() {
  co_await engine::Wait(kReloadDelay);
  Reload();
}

// The line break goes in front, so the first message on an empty text starts on the second line.
void VorkanAuth::AppendInfo(const std::string& line) {
  ui_access::SetText(infoText, ui_access::TextOf(infoText) + "\n" + line);
}
