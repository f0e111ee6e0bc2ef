#pragma once
// A minimal start switch for the boat controller.

#include <vector>

#include "platform/engine/engine.h"

class CharacterScript;

class TheMaster : public engine::Component {
 public:
  engine::Ref<CharacterScript> character;
  bool GameStart = false;
  float forword = 0;  // the boat's z
  std::vector<engine::Obj> Env, EnvInSence;

  void OnFrame() override;
  // Starts: GameStart and the boat controller enabled.
  void Play();
  void CreateEnv() {}
};
