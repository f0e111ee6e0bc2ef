#pragma once
// The opponent's voice level, on the opponent's copy: every 0.1 s the mean
// magnitude of the device's whole audio output becomes a level of 0 to 1.

#include <vector>

#include "platform/engine/engine.h"

class PlayerRPC;

class OnlineVoice : public engine::Component {
 public:
  engine::Ref<PlayerRPC> _rpc;
  engine::Ref<engine::AudioSource> this_AudioSource;
  int sampleCount_int = 128;
  float checkDelayDuration_float = 0.1f;
  float audioValue_float = 0;
  float VoiceVolum = 0;

  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  float checkDelayTimer_float = 0;
  std::vector<float> audioValues_floatArray;
};
