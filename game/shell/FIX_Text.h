#pragma once
// On a text label: mirrors a source label into this object's label, shaped
// for display, every frame.

#include <string>

#include "game/shell/shaped_text.h"
#include "platform/engine/engine.h"

class FIX_Text : public engine::Component {
 public:
  engine::Ref<engine::Label> old_text;  // the source label
  bool tashkeel = true;                 // keep the Arabic diacritics
  bool hinduNumbers = true;             // write digits as Arabic-Indic digits
  std::string text;                     // held for the scene

  // Writes the shaped text of the source label into this object's label.
  void OnFrame() override;

 private:
  ShapedText shaped_;  // the source text as last shaped
};
