#pragma once
// The game-wide state every scene reads: the run and room flags, the
// signed-in player's record and photo. Values live for the whole process and
// are not reset by scene loads.

#include <string>

#include "game/shell/records.h"
#include "platform/engine/component.h"
#include "platform/engine/random.h"

class Bag;

class PlayerSet {
 public:
  static inline bool GameStart = false;          // a single-player run is moving
  static inline bool MuiltyPlayerStart = false;  // inside an online room or race
  static inline engine::Ref<Bag> MyBag;          // the bag window of purchased items
  static inline User GlobalUser;                 // the signed-in player's record
  static inline ImageUser UserImage;             // the last profile photo record read

  // Linear map of `value` from [from1, to1] onto [from2, to2], not clamped.
  static float Remap(float value, float from1, float to1, float from2, float to2) {
    return from2 + (value - from1) / (to1 - from1) * (to2 - from2);
  }

  // A candidate short player ID: 10 decimal digits, the first 1 to 8, the
  // others 0 to 8 (the digit 9 never occurs), drawn from the system's
  // entropy so that no two devices draw from one sequence.
  static std::string CreateID() {
    std::string id(10, '0');
    id[0] = static_cast<char>('0' + engine::EntropyRange(1, 9));
    for (std::size_t i = 1; i < id.size(); ++i) id[i] = static_cast<char>('0' + engine::EntropyRange(0, 9));
    return id;
  }

  // Back to the values of a fresh process (for tests).
  static void Reset() {
    GameStart = false;
    MuiltyPlayerStart = false;
    MyBag = {};
    GlobalUser = User{};
    UserImage = ImageUser{};
  }
};
