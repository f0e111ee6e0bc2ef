#pragma once
// The bag window: one card per purchase of the profile, each showing the
// item's picture; tapping a card puts that item on the character.

#include <memory>
#include <vector>

#include "platform/engine/engine.h"

class ProfileKeeper;
class FullCharacterSkinning;

class Bag : public engine::Component {
 public:
  engine::Template CardProduct;  // one item card; it carries Lay
  engine::Obj countent;          // the scrolling content that holds the cards
  engine::Ref<ProfileKeeper> db; // source of the profile's purchases
  std::vector<std::shared_ptr<engine::Sprite>> ProductsImages;  // picture of item n at index n
  engine::Ref<FullCharacterSkinning> FullCharacter;             // the character dressed by a tap
  std::vector<engine::Obj> Items;  // the cards of the current showing

  // Registers this window as the menu's bag.
  void OnCreate() override;
  // Makes one card per purchase.
  void OnEnable() override;
  // Destroys the cards of this showing.
  void OnDisable() override;

  // Puts item `_set` on the character.
  void Set(int _set);

 private:
  // One card for purchase text `purchase`; skipped with a log line when it
  // is not an item number or has no picture.
  void AddCard(const std::string& purchase);
};
