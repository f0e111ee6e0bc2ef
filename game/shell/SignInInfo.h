#pragma once
// The sign-in state shared by every scene.

#include <string>

class SignInInfo {
 public:
  static inline bool IsDataLoaded = false;    // the player's record has been read in this run of the game
  static inline bool IsPlayerSignIn = false;  // an account is signed in
  static inline std::string PlayerID;         // user id of the signed-in account
  static inline int Gender = 0;               // 0 male, 1 female

  // Back to the values of a fresh process (for tests).
  static void Reset() {
    IsDataLoaded = false;
    IsPlayerSignIn = false;
    PlayerID.clear();
    Gender = 0;
  }
};
