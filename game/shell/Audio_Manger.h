#pragma once
// Applies the stored sound-effect and music switches to the game's audio and
// writes their defaults on the game's first start.

#include "platform/engine/engine.h"

class Audio_Manger : public engine::Component {
 public:
  float Audio_range = 1;                        // the effects switch as a number
  float Music_range = 1;                        // the music switch as a number
  engine::AudioMixer* Effects_Mixer = nullptr;  // "volume" in decibels; the "Effects" mixer when unset
  engine::Ref<engine::AudioSource> music;       // the music player

  // Falls back to the "Effects" mixer when the scene set none.
  void OnCreate() override;
  // Writes the first-start defaults, then loads and applies the stored switches.
  void OnFirstFrame() override;

  // Stores both switches, then loads and applies them.
  void SetValues(int sound, int music_on);
  // Loads both switches from the stored settings and applies them.
  void veiw();
  // Applies the ranges: effects at 2 dB (on) or -80 dB (off), music at 0.257 or 0.
  void SetVolume();
};
