/*
 * Checks how the stored "audio" and "music" switches reach the effects mixer, the music player and
 * the two buttons. AudioScene creates and wires the objects in a given world, and the
 * AudioSettings fixture keeps copies of its references for the tests to look at. Tests that need
 * stored values write them before the scene is built, then step a frame and compare the settings,
 * the decibels, the volume and the button flags. The restart test uses two worlds in turn on one
 * data folder.
 */
#include <string>
#include <vector>

#include "game/shell/Audio_Manger.h"
#include "game/shell/MusicANDSound.h"
#include "tests/support/shell_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// The settings window: the audio manager with its music player, and the two toggles.
struct AudioScene {
  explicit AudioScene(engine::World& world) {
    music = world.CreateObject("Music").AddComponent<engine::AudioSource>();
    // The order of creation matters: the callback copies `music` into the manager, and the toggles
    // further down take the manager and both buttons, so each must exist before it is handed on.
    manager = world.CreateObject("AudioManger").AddComponent<Audio_Manger>([&](Audio_Manger& a) { a.music = music; });
    engine::Obj window = world.CreateObject("Settings");
    sound_button = world.CreateObject("SoundButton", window).AddComponent<engine::Animator>();
    music_button = world.CreateObject("MusicButton", window).AddComponent<engine::Animator>();
    toggles = window.AddComponent<MusicANDSound>([&](MusicANDSound& m) {
      m.Sound = sound_button;
      m.Music = music_button;
      m.AudioManger = manager;
    });
  }
  engine::Ref<engine::AudioSource> music;
  engine::Ref<Audio_Manger> manager;
  engine::Ref<engine::Animator> sound_button, music_button;
  engine::Ref<MusicANDSound> toggles;
};

class AudioSettings : public test_support::ShellTest {
 protected:
  void BuildScene() {
    AudioScene scene(world);
    music = scene.music;
    manager = scene.manager;
    sound_button = scene.sound_button;
    music_button = scene.music_button;
    toggles = scene.toggles;
  }
  // 999 comes back when the mixer holds no "volume", so a mixer that was never driven can't be
  // mistaken for one set to 2 or -80.
  float EffectsDecibels() { return world.GetAudio().Mixer("Effects").GetFloat("volume", 999); }
  int Stored(const char* key) { return world.GetSettings().GetInt(key, -1); }

  engine::Ref<engine::AudioSource> music;
  engine::Ref<Audio_Manger> manager;
  engine::Ref<engine::Animator> sound_button, music_button;
  engine::Ref<MusicANDSound> toggles;
};

}  // namespace

TEST_F(AudioSettings, FirstStartTurnsBothOn) {
  BuildScene();
  Frame();
  EXPECT_EQ(Stored("FirstTime"), 1);
  EXPECT_EQ(Stored("audio"), 1);
  EXPECT_EQ(Stored("music"), 1);
  EXPECT_FLOAT_EQ(EffectsDecibels(), 2);
  EXPECT_FLOAT_EQ(music->volume, 0.257f);
  // The flag runs opposite to the switch: "On" is false while the sound or the music is on, and
  // true once it is off.
  EXPECT_FALSE(sound_button->GetBool("On"));
  EXPECT_FALSE(music_button->GetBool("On"));
}

TEST_F(AudioSettings, ARestartKeepsTheStoredSwitches) {
  world.GetSettings().SetInt("FirstTime", 1);
  world.GetSettings().SetInt("audio", 1);
  world.GetSettings().SetInt("music", 0);
  BuildScene();
  Frame();
  EXPECT_FLOAT_EQ(music->volume, 0);
  EXPECT_FLOAT_EQ(EffectsDecibels(), 2);
  EXPECT_TRUE(music_button->GetBool("On"));
  EXPECT_FALSE(sound_button->GetBool("On"));
  EXPECT_FALSE(toggles->set_music);
  EXPECT_TRUE(toggles->set_sound);
  EXPECT_EQ(Stored("music"), 0);
}

TEST_F(AudioSettings, TheTogglesStoreAndApplyBothSwitches) {
  // Argument 1 flips the music and 0 flips the effects, while 2 and -5 flip neither but still
  // apply the stored state again. From 1/1, the first press gives music 0, the second audio 0, the
  // third changes nothing stored, and the next two bring music and then audio back to 1.
  struct Press {
    int argument;
    int audio, music;  // stored afterwards
    float decibels, volume;
  };
  // Starting with both on; each press follows the one before.
  const std::vector<Press> presses = {
      {1, 1, 0, 2, 0},
      {0, 0, 0, -80, 0},
      {2, 0, 0, -80, 0},
      {1, 0, 1, -80, 0.257f},
      {0, 1, 1, 2, 0.257f},
      {-5, 1, 1, 2, 0.257f},
  };
  BuildScene();
  world.Run(0.1);
  for (const auto& p : presses) {
    // Disturb the audio so that "applied again" is visible.
    world.GetAudio().Mixer("Effects").SetFloat("volume", 50);
    music->volume = 0.9f;
    toggles->Set_Sound(p.argument);
    Frame();
    const std::string at = "Set_Sound(" + std::to_string(p.argument) + ")";
    EXPECT_EQ(Stored("audio"), p.audio) << at;
    EXPECT_EQ(Stored("music"), p.music) << at;
    EXPECT_FLOAT_EQ(EffectsDecibels(), p.decibels) << at;
    EXPECT_FLOAT_EQ(music->volume, p.volume) << at;
    EXPECT_EQ(sound_button->GetBool("On"), p.audio == 0) << at;
    EXPECT_EQ(music_button->GetBool("On"), p.music == 0) << at;
  }
}

TEST_F(AudioSettings, StoredValuesOtherThanZeroOrOneLeaveTheButtonsAsTheyAre) {
  // A stored 7 gives the same outcome as a stored 0: set_sound is false and the button's flag is
  // true. The music, stored as 1, counts as on.
  world.GetSettings().SetInt("FirstTime", 1);
  world.GetSettings().SetInt("audio", 7);
  world.GetSettings().SetInt("music", 1);
  BuildScene();
  Frame();
  EXPECT_FALSE(toggles->set_sound);
  EXPECT_TRUE(sound_button->GetBool("On"));
  EXPECT_TRUE(toggles->set_music);
}

TEST_F(AudioSettings, AMixerSetInTheSceneIsTheOneDriven) {
  engine::AudioMixer scene_mixer("SFX");
  world.GetSettings().SetInt("FirstTime", 1);
  world.GetSettings().SetInt("audio", 0);
  auto player = world.CreateObject("Music").AddComponent<engine::AudioSource>();
  world.CreateObject("AudioManger").AddComponent<Audio_Manger>([&](Audio_Manger& a) {
    // The mixer is handed over while the component is being added, before the first frame applies
    // the stored 0. The -80 therefore lands in scene_mixer, and the world's own "Effects" mixer
    // still answers with the fallback.
    a.Effects_Mixer = &scene_mixer;
    a.music = player;
  });
  Frame();
  EXPECT_FLOAT_EQ(scene_mixer.GetFloat("volume"), -80);
  EXPECT_FLOAT_EQ(EffectsDecibels(), 999);  // the default mixer is left alone
}

TEST(AudioRestart, MusicTurnedOffStaysOffFromTheFirstFrameOfTheNextStart) {
  test_support::TempFolder device;
  {
    // `first` is destroyed at the end of this block, before `second` opens the same folder, so the
    // second start can learn of the switch only from what was stored there.
    engine::World first({.data_folder = device.path()});
    AudioScene scene(first);
    first.Step(test_support::kFrame);  // the first start turns both on
    ASSERT_FLOAT_EQ(scene.music->volume, 0.257f);
    scene.toggles->Set_Sound(1);  // music off
    first.Step(test_support::kFrame);
  }  // the game closes
  engine::World second({.data_folder = device.path()});
  AudioScene scene(second);
  second.Step(test_support::kFrame);
  EXPECT_EQ(second.GetSettings().GetInt("FirstTime"), 1);
  EXPECT_EQ(second.GetSettings().GetInt("music", -1), 0);
  EXPECT_FLOAT_EQ(scene.music->volume, 0);
  EXPECT_TRUE(scene.music_button->GetBool("On"));
  EXPECT_FALSE(scene.sound_button->GetBool("On"));
  EXPECT_FLOAT_EQ(second.GetAudio().Mixer("Effects").GetFloat("volume", 999), 2);
}
