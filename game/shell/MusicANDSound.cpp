#include "game/shell/MusicANDSound.h"

#include "game/shell/Audio_Manger.h"
#include "game/shell/setting_keys.h"

namespace {

constexpr int kToggleMusic = 1;
constexpr int kToggleSound = 0;

// A stored switch of 0 or 1 sets `flag`; any other value leaves it.
void ShowStored(int stored, bool& flag) {
  if (stored == 0 || stored == 1) flag = stored == 1;
}

// Inverts `flag` and stores it as 0 or 1 in `stored`.
void Toggle(bool& flag, int& stored) {
  flag = !flag;
  stored = flag ? 1 : 0;
}

}  // namespace

void MusicANDSound::OnFirstFrame() {
  auto& settings = GetWorld().GetSettings();
  _s = settings.GetInt(setting_keys::kAudio);
  _m = settings.GetInt(setting_keys::kMusic);
}

void MusicANDSound::OnFrame() {
  ShowStored(_s, set_sound);
  ShowStored(_m, set_music);
  Sound->SetBool("On", !set_sound);
  Music->SetBool("On", !set_music);
}

void MusicANDSound::Set_Sound(int _musicORsound) {
  if (_musicORsound == kToggleMusic) Toggle(set_music, _m);
  if (_musicORsound == kToggleSound) Toggle(set_sound, _s);
  AudioManger->SetValues(_s, _m);
}
