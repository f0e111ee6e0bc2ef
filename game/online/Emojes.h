#pragma once
// An emoji bubble over a racer: shows the face `PUT` for 3.2 s each time it is shown.

#include <vector>

#include "platform/engine/engine.h"

class Emojes : public engine::Component {
 public:
  int PUT = 0;
  std::vector<engine::Obj> EmojesFaces;

  void OnEnable() override;

 private:
  engine::Routine Hide(float _t);
};
