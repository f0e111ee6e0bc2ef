// The avatar pictures: simple faces in distinct colours, 64 x 64 pixels.

#include <cstdint>

#include "game/scenes/menu/menu_catalogs.h"
#include "game/scenes/painted_sprite.h"

namespace scenes {

namespace {

constexpr int kSize = 64;
constexpr int kAvatars = 13;  // the default picture and twelve to choose from

std::shared_ptr<engine::Sprite> MakeAvatar(int index) {
  // Background and face colours step around the colour wheel.
  const auto channel = [](int base, int step) { return static_cast<std::uint8_t>((base + step) % 256); };
  const std::uint8_t bg[3] = {channel(40, index * 67), channel(90, index * 31), channel(160, index * 101)};
  const std::uint8_t face[3] = {channel(230, index * 7), channel(190, index * 11), channel(150, index * 5)};
  return ui::PaintedSprite("Avatar" + std::to_string(index), kSize, kSize, 3, [&](int x, int y, std::uint8_t* p) {
    const int dx = x - kSize / 2, dy = y - kSize / 2;
    const bool in_face = dx * dx + dy * dy < (kSize * kSize) / 9;
    const bool eye = (dy == -4 || dy == -5) && (dx == -7 || dx == -6 || dx == 6 || dx == 7);
    const std::uint8_t* c = in_face ? face : bg;
    p[0] = eye ? 0 : c[0];
    p[1] = eye ? 0 : c[1];
    p[2] = eye ? 0 : c[2];
  });
}

}  // namespace

const std::vector<std::shared_ptr<engine::Sprite>>& AvatarPictures() {
  static const std::vector<std::shared_ptr<engine::Sprite>> avatars = [] {
    std::vector<std::shared_ptr<engine::Sprite>> list;
    for (int i = 0; i < kAvatars; ++i) list.push_back(MakeAvatar(i));
    return list;
  }();
  return avatars;
}

}  // namespace scenes
