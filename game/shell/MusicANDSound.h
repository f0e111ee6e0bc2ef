#pragma once
// The settings window's two toggle buttons for sound effects and music.

#include "platform/engine/engine.h"

class Audio_Manger;

class MusicANDSound : public engine::Component {
 public:
  engine::Ref<engine::Animator> Sound, Music;  // the toggle buttons; "On" marks a switch that is off
  bool set_sound = false;                      // the effects switch as shown
  bool set_music = false;                      // the music switch as shown
  engine::Ref<Audio_Manger> AudioManger;       // applies the values

  // Reads the stored switches.
  void OnFirstFrame() override;
  // Shows the switches on the buttons.
  void OnFrame() override;
  // Toggles music (1) or sound effects (0), then stores and applies both switches.
  void Set_Sound(int _musicORsound);

 private:
  int _s = 0;  // the effects switch as stored
  int _m = 0;  // the music switch as stored
};
