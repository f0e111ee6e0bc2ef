#pragma once
// The platform's Google sign-in: shows Google's account chooser and answers
// with a Google ID token for the chosen account. The running world provides
// it as a service; the game then signs in to its own service with the token.

#include <string>

#include "platform/tasks/task.h"

class GoogleSignInProvider {
 public:
  virtual ~GoogleSignInProvider() = default;
  // A Google ID token; faults with a message when sign-in fails, is canceled
  // when the player abandons it.
  virtual tasks::Task<std::string> RequestIdToken() = 0;
};
