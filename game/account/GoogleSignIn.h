#pragma once
// The Google sign-in step of the menu: gets a Google ID token from the
// platform, signs in to the authentication service with it and opens the
// Google sign-up form. Bound to the Google sign-in button and to the
// authentication controller's GoogleSignUpEvent.

#include "platform/engine/engine.h"

class VorkanAuth;

class GoogleSignIn : public engine::Component {
 public:
  engine::Ref<VorkanAuth> Auth;  // the authentication controller (buttons, error box)
  engine::Obj GoogleSignUpForm;  // shown once the Google account is signed in

  // Starts the Google sign-in.
  void SignIn();

 private:
  // Gives the button back and, unless empty, shows `error_key`.
  void Abandon(const std::string& error_key);
};
