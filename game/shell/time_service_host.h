#pragma once
// Where the game asks the time: the base URL of the time service (our
// server), handed to the world by the app. Invitations take their times from
// it, never from the devices' clocks.

#include <string>

struct TimeServiceHost {
  std::string base_url;  // "http://host:port", without a trailing '/'
};
