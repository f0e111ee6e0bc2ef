/*
 * Carries the two stored switches to the audio output: settings are read into the ranges by veiw,
 * and SetVolume turns the ranges into volumes. SetValues writes the settings first and then takes
 * the same path, so what is heard matches what is stored. `music` has no fallback and must be set
 * before the first frame.
 */
#include "game/shell/Audio_Manger.h"

#include "game/shell/setting_keys.h"

namespace {
constexpr float kEffectsOnDecibels = 2;
constexpr float kEffectsOffDecibels = -80;
constexpr float kMusicVolume = 0.257f;
}  // namespace

void Audio_Manger::OnCreate() {
  if (!Effects_Mixer) Effects_Mixer = &GetWorld().GetAudio().Mixer("Effects");
}

void Audio_Manger::OnFirstFrame() {
  auto& settings = GetWorld().GetSettings();
  // Storing the marker along with the defaults keeps later starts from overwriting the player's
  // choices.
  if (settings.GetInt(setting_keys::kFirstTime) == 0) {
    settings.SetInt(setting_keys::kAudio, 1);
    settings.SetInt(setting_keys::kMusic, 1);
    settings.SetInt(setting_keys::kFirstTime, 1);
  }
  veiw();
}

void Audio_Manger::SetValues(int sound, int music_on) {
  auto& settings = GetWorld().GetSettings();
  settings.SetInt(setting_keys::kAudio, sound);
  settings.SetInt(setting_keys::kMusic, music_on);
  veiw();
}

void Audio_Manger::veiw() {
  auto& settings = GetWorld().GetSettings();
  Music_range = static_cast<float>(settings.GetInt(setting_keys::kMusic));
  Audio_range = static_cast<float>(settings.GetInt(setting_keys::kAudio));
  SetVolume();
}

void Audio_Manger::SetVolume() {
  // Maps the switch onto decibels: 1 gives 1 * 82 - 80 = 2, and 0 gives -80.
  Effects_Mixer->SetFloat("volume", Audio_range * (kEffectsOnDecibels - kEffectsOffDecibels) + kEffectsOffDecibels);
  music->volume = Music_range * kMusicVolume;
}
