#pragma once
// The error box: turns an error key into one visible message panel. Keys are
// fixed words raised by the game or the authentication service's own message
// texts; any other text shows the last panel (16).

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"

class ErrorsMasseges : public engine::Component {
 public:
  std::string err;                    // the current error key
  std::vector<engine::Obj> Errors;    // the message panels by index (17: 0 to 16)

  // Raises `error_text`; the box shows its panel at its next every-frame call.
  void ShowError(const std::string& error_text);
  // While a key is raised: shows the key's panel and hides every other one.
  void OnFrame() override;

  // The panel index of an error key (16 for any unknown key).
  static int PanelOf(std::string_view key);
  // True once a key has been raised.
  bool Active() const { return error_active; }

  // A key has been raised; never cleared. Public because some callers raise a
  // key by setting `err` and this flag directly.
  bool error_active = false;
};
