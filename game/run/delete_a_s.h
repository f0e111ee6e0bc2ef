#pragma once
// The scenery reveal on the boat: scenery holders appear when its volume
// reaches them and are destroyed when it leaves them.

#include "platform/engine/engine.h"

class set_all_enabile;

class delete_a_s : public engine::Component {
 public:
  engine::Obj ss;  // the last scenery holder revealed

  void OnTriggerEnter(engine::Obj other) override;
  void OnTriggerLeave(engine::Obj other) override;

 private:
  engine::Ref<set_all_enabile> s_a_e;
};
