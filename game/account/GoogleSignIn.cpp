/*
 * Signs the player in with Google in two chained asynchronous steps: the platform provider yields
 * an ID token, then the authentication service signs in with it. Both continuations run on the
 * main thread, where they touch the interface. A failure of either step goes to Abandon, while
 * success opens the form in which the profile is still to be completed.
 */
#include "game/account/GoogleSignIn.h"

#include "game/account/GoogleSignInProvider.h"
#include "game/account/VorkanAuth.h"
#include "game/shell/ui_access.h"
#include "platform/engine/world.h"

void GoogleSignIn::SignIn() {
  VorkanAuth* auth = Auth.Get();
  if (!auth) return;
  ui_access::SetInteractable(auth->GoogleSignInButton, false);
  ui_access::SetShown(auth->LoadingGoogleSignIn, true);
  auto* provider = GetWorld().GetServices().Get<GoogleSignInProvider>();
  if (!provider || !auth->auth) {
    Abandon("Google sign-in is not available on this device.");
    return;
  }
  provider->RequestIdToken().ContinueOn(
      GetWorld().MainThread(), Keep([this](const tasks::Task<std::string>& token) {
        // A cancel passes an empty text, so the button comes back without an error box; only a
        // fault brings a message.
        if (!token.IsCompletedSuccessfully()) {
          Abandon(token.IsFaulted() ? token.Error() : "");
          return;
        }
        // Looked up again because the controller may have gone while the player was choosing an
        // account.
        VorkanAuth* auth = Auth.Get();
        if (!auth || !auth->auth) return;
        auth->auth->SignInWithGoogle(token.Result())
            .ContinueOn(GetWorld().MainThread(), Keep([this](const tasks::Task<cloud::AuthUser>& signed_in) {
                          if (!signed_in.IsCompletedSuccessfully()) {
                            Abandon(signed_in.IsFaulted() ? signed_in.Error() : "");
                            return;
                          }
                          GetLog().Info("Google sign-in: " + signed_in.Result().uid);
                          if (VorkanAuth* auth = Auth.Get()) ui_access::SetShown(auth->LoadingGoogleSignIn, false);
                          ui_access::SetShown(GoogleSignUpForm, true);
                        }));
      }));
}

void GoogleSignIn::Abandon(const std::string& error_key) {
  VorkanAuth* auth = Auth.Get();
  if (!auth) return;
  auth->CansleGoogleSignUp();
  if (!error_key.empty()) auth->ShowErrorKey(error_key);
}
