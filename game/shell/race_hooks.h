#pragma once
// What the code below the online race asks of it. The river's triggers and
// the creature talk to the local racer and the opponent's copy of an online
// race, and the run manager and sign-in to matchmaking; the race (game/online)
// implements these three, and the scene wiring hands them over.

#include <string>

#include "platform/engine/engine.h"

// The local racer, as the trigger dispatch and the creature see it.
class RacerHooks : public engine::Component {
 public:
  int Mode = 0;  // 0 racing, 1 knocked out, 2 harpoon boost, 3 finished

  // The racer was hit by `_type`: "roadblock", "side" or "Vorkan".
  virtual void Hitted(std::string _type) = 0;
  // The racer took the harpoon pickup `_set`.
  virtual void Harp(engine::Obj _set) = 0;
  // The racer took the fish pickup `_set`.
  virtual void Fish(engine::Obj _set) = 0;
};

// The opponent's copy of its racer: the trigger dispatch plays its fish
// sound when the copy takes a fish on this device.
class OpponentHooks : public engine::Component {
 public:
  engine::Ref<engine::AudioSource> FishTake;
};

// Matchmaking, as the run manager and sign-in see it.
class MatchmakingHooks : public engine::Component {
 public:
  bool Connected = false;  // connected to the multiplayer service

  // Starts connecting to the multiplayer service.
  virtual void TryConnect() = 0;
};
