/*
 * Copies the source label's text, shaped, into its own label each frame; `old_text` must be set.
 */
#include "game/shell/FIX_Text.h"

void FIX_Text::OnFrame() {
  const std::string& shaped = shaped_.Of(old_text->text, tashkeel, hinduNumbers);
  Object().Require<engine::Label>().text = shaped;
}
