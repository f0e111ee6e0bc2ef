#pragma once
// The transform synchronizer of a networked object: on its owner's device it
// sends the object's position and rotation `per_second` times a second (real
// time) through the world's multiplayer service; the other devices' client
// moves their copy as the states arrive, keeping only the newest.

#include "platform/engine/component.h"

namespace net {

class TransformSync : public engine::Component {
 public:
  double per_second = 20;
  void OnFrame() override;

 private:
  double next_at_ = 0;
};

}  // namespace net
