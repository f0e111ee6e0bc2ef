#pragma once
// The matchmaking controller: connects to the multiplayer service and joins
// or creates a two-player room. One live instance survives scene loads.

#include "platform/engine/component.h"

class MuiltyplayerMode : public engine::Component {
 public:
  // True while connected to the multiplayer service.
  virtual bool Connected() const { return connected_; }
  // Starts connecting to the multiplayer service.
  virtual void TryConnect();
  int connect_attempts = 0;

 protected:
  bool connected_ = false;
};
