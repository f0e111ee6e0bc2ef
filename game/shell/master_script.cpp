/*
 * Runs in two steps: creation records the device language and whether the stored first-open value
 * is 0, then the first frame picks a tip and starts the timed change of scene. The texts follow
 * the device language, not the stored language setting.
 */
#include "game/shell/master_script.h"

#include "game/shell/FixGUITextCS.h"
#include "game/shell/scene_names.h"
#include "game/shell/setting_keys.h"

namespace {

constexpr int kShortestWait = 4;  // whole seconds, included
constexpr int kLongestWait = 7;   // whole seconds, excluded
constexpr std::size_t kEnglishHeading = 0;
constexpr std::size_t kArabicHeading = 1;

}  // namespace

void master_script::OnCreate() {
  if (GetWorld().GetDevice().SystemLanguageIsArabic()) {
    Language = 1;
  } else {
    Language = 0;
    GetLog().Info("Defult lang");
  }
  GetLog().Info("First Run");
  auto& settings = GetWorld().GetSettings();
  if (settings.GetInt(setting_keys::kFirstOpen) != 0) {
    first_time_open_the_game = false;
    GetLog().Info("language is " + std::to_string(settings.GetInt(setting_keys::kLanguage)));
  } else {
    first_time_open_the_game = true;
    settings.SetInt(setting_keys::kChangeLang, 0);
  }
}

void master_script::OnFirstFrame() {
  StartRoutine(LoadNextSceneLater());
  // The index is drawn from the Arabic list but also used on the English one, so both need the
  // same length; at() throws past the end.
  member = GetRandom().Range(0, static_cast<int>(stanse_ar.size()));
  auto& tip = Words.Require<FixGUITextCS>();
  if (GetWorld().GetDevice().SystemLanguageIsArabic()) {
    tip.text = stanse_ar.at(member);
    do_u_know->text = do_you_know.at(kArabicHeading);
  } else {
    tip.text = stanse_en.at(member);
    do_u_know->text = do_you_know.at(kEnglishHeading);
  }
}

void master_script::OnFrame() { Object().DontDestroyOnLoad(); }

engine::Routine master_script::LoadNextSceneLater() {
  // Draws 4, 5 or 6, since the upper bound is excluded.
  co_await engine::Wait(GetRandom().Range(kShortestWait, kLongestWait));
  StartRoutine(LoadNextSceneAtEndOfFrame());
}

engine::Routine master_script::LoadNextSceneAtEndOfFrame() {
  co_await engine::EndOfFrame();
  GetWorld().GetScenes().Load(kTitleScene);
}
