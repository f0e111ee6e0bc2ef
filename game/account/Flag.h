#pragma once
// One flag button of the country chooser; its object's name is the country index.

#include "platform/engine/engine.h"

class Flag : public engine::Component {
 public:
  engine::Obj FlagSprite;  // the flag's image

  // Passes the button's name to the ReadFlags of its container.
  void Send();
};
