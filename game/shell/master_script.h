#pragma once
// The start-up controller of the first scene: decides the interface language,
// shows a random tip and, 4 to 6 s of game time later, loads "SampleScene".
// Its object survives every scene load.

#include <string>
#include <vector>

#include "platform/engine/engine.h"

class FixGUITextCS;

class master_script : public engine::Component {
 public:
  engine::Obj Words;                        // the tip label; carries a FixGUITextCS
  engine::Ref<FixGUITextCS> do_u_know;      // the tip heading
  std::vector<std::string> stanse_ar;       // the tips in Arabic
  std::vector<std::string> stanse_en;       // the same tips in English
  std::vector<std::string> do_you_know;     // the heading: 0 English, 1 Arabic
  int Language = 0;                         // 1 on an Arabic device, else 0
  bool first_time_open_the_game = false;    // the stored "first_time" is 0
  std::vector<engine::Ref<engine::Label>> texts_GUI;  // held for the scene (2 entries)
  engine::Obj loading_screen;                          // held for the scene
  engine::Ref<engine::Label> text_;                    // held for the scene

  // Decides the language and reads the first-start state.
  void OnCreate() override;
  // Starts the wait for the next scene and shows a random tip.
  void OnFirstFrame() override;
  // Keeps this object across scene loads.
  void OnFrame() override;

  // Index of the tip shown.
  int Member() const { return member; }

 private:
  engine::Routine LoadNextSceneLater();
  engine::Routine LoadNextSceneAtEndOfFrame();
  int member = 0;
};
