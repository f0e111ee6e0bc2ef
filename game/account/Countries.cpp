/*
 * Builds one button per flag under a container, naming each by its index, and reads such a name
 * back into the chosen index.
 */
#include "game/account/Countries.h"

#include <charconv>

#include "game/account/Flag.h"
#include "game/shell/ui_access.h"
#include "platform/engine/world.h"

void Countries::OnFirstFrame() {
  if (!CountryButton || !_comtemt) return;
  for (std::size_t i = 0; i < Flags.size(); ++i) {
    engine::Obj button = GetWorld().SpawnUnder(CountryButton, _comtemt);
    button.SetName(std::to_string(i));
    button.SetLocalScale({1, 1, 1});
    if (auto flag = button.GetComponent<Flag>()) ui_access::ShowPicture(flag->FlagSprite, Flags[i]);
  }
}

void Countries::SetCountry(const std::string& _name) {
  int value = 0;
  // The end check refuses trailing text: "12" chooses 12, while "12a" leaves _country unchanged
  // and Close unraised.
  auto [end, error] = std::from_chars(_name.data(), _name.data() + _name.size(), value);
  // A name that is not a decimal index chooses nothing.
  if (error != std::errc() || end != _name.data() + _name.size()) return;
  _country = value;
  Close.Invoke();
}
