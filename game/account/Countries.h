#pragma once
// The country chooser: one flag button per country, named by its index in
// Flags; pressing one chooses that country and raises Close.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"

class Countries : public engine::Component {
 public:
  std::vector<std::shared_ptr<engine::Sprite>> Flags;  // a country is its index here
  int _country = 0;                                    // the chosen index
  engine::Template CountryButton;                      // one flag button (carries a Flag)
  engine::Obj _comtemt;                                // the container of the buttons
  engine::Event<> Close;                               // raised after a choice

  // Makes one flag button per country.
  void OnFirstFrame() override;
  // Chooses the country whose index is the decimal text `_name`, then raises Close.
  void SetCountry(const std::string& _name);
};
