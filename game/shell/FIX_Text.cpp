#include "game/shell/FIX_Text.h"

#include "platform/text/shaper.h"

void FIX_Text::OnFrame() {
  Object().Require<engine::Label>().text = text::Shape(old_text->text, tashkeel, hinduNumbers);
}
