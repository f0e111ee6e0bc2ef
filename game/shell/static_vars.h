#pragma once
// Holds the revive reward object for the scene; nothing reads it.

#include "platform/engine/object.h"
#include "platform/engine/component.h"

class static_vars : public engine::Component {
 public:
  engine::Obj Rewoard_To_Revive;
};
