#pragma once
// Holds a group of scenery that stays hidden until it is asked for.

#include "platform/engine/engine.h"

class set_all_enabile : public engine::Component {
 public:
  engine::Obj plants;  // the scenery group

  // Hides the scenery group.
  void OnFirstFrame() override;
  // Shows (true) or hides (false) the scenery group.
  void set_all_e(bool set);
};
