#pragma once
// The container of the flag buttons: passes a pressed button's name to the chooser.

#include <string>

#include "platform/engine/engine.h"

class Countries;

class ReadFlags : public engine::Component {
 public:
  engine::Ref<Countries> _countries;

  // Chooses the country named `_name`.
  void Send2(const std::string& _name);
};
