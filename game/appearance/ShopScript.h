#pragma once
// The store's two page tabs: the chosen tab shows white, the other grey.

#include <vector>

#include "platform/engine/engine.h"

class ShopScript : public engine::Component {
 public:
  int Page = 0;                                 // the page last chosen
  std::vector<engine::Ref<engine::Image>> Buttons;  // the two tab images

  // Bound to the tabs: 1 whitens tab 0 and greys tab 1, 0 the other way round.
  void SetPage(int _page);
};
