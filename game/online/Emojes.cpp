/*
 * Shows the face whose index equals PUT, read on enabling, then hides the whole object.
 */
#include "game/online/Emojes.h"

void Emojes::OnEnable() {
  StartRoutine(Hide(3.2f));
  for (std::size_t i = 0; i < EmojesFaces.size(); ++i)
    if (EmojesFaces[i]) EmojesFaces[i].SetShown(static_cast<int>(i) == PUT);
}

engine::Routine Emojes::Hide(float _t) {
  co_await engine::Wait(_t);
  Object().Hide();
}
