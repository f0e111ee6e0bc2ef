// The country list of the sign-up forms. Each flag is drawn as its colour
// bands, which is all the menu's small flag buttons need.

#include <cstdint>
#include <initializer_list>

#include "game/scenes/menu/menu_catalogs.h"
#include "game/scenes/painted_sprite.h"

namespace scenes {

namespace {

// Three channels and no alpha: the flags are painted with 3 bytes a pixel, which these fields fill
// one to one.
struct Rgb {
  std::uint8_t r, g, b;
};

// Horizontal bands are stacked from top to bottom, Vertical ones stand side by side from the
// hoist.
enum class Bands { Horizontal, Vertical };

// These need static storage: Marks points at them instead of copying, so a mark's colour has to
// outlive the call that paints it.
constexpr Rgb kRed{206, 17, 38}, kWhite{255, 255, 255}, kBlack{0, 0, 0}, kGreen{0, 122, 61},
    kBlue{0, 56, 168}, kYellow{252, 209, 22}, kOrange{255, 136, 62}, kSky{116, 172, 223}, kMaroon{138, 21, 56},
    kDarkGreen{0, 98, 51}, kGold{192, 147, 0};

// Optional marks over the bands: a band at the hoist (the flag's left
// quarter), a small mark in the middle and small marks left and right of it.
struct Marks {
  // A null pointer in any of these fields means that mark is not drawn.
  const Rgb* hoist = nullptr;
  const Rgb* centre = nullptr;
  const Rgb* left = nullptr;
  const Rgb* right = nullptr;
};

// The colours share the flag equally, so a colour listed twice gives a band of double width:
// white, maroon, maroon across 30 columns is 10 white and 20 maroon. At least one colour is
// required, as each pixel starts from a band.
std::shared_ptr<engine::Sprite> MakeFlag(const std::string& name, Bands direction, std::initializer_list<Rgb> colours,
                                         Marks marks = {}) {
  constexpr int kWidth = 30, kHeight = 20;
  const std::vector<Rgb> bands(colours);
  return ui::PaintedSprite(name, kWidth, kHeight, 3, [&](int x, int y, std::uint8_t* p) {
    const int along = direction == Bands::Horizontal ? y : x;
    const int span = direction == Bands::Horizontal ? kHeight : kWidth;
    // `along` is always below `span`, so the index stays below the number of bands. The division
    // rounds down: three bands over 20 rows take rows 0-6, 7-13 and 14-19, because 6*3/20 is 0,
    // 7*3/20 is 1 and 14*3/20 is 2.
    const Rgb* c = &bands[static_cast<std::size_t>(along * static_cast<int>(bands.size()) / span)];
    // 30 / 4 rounds down to 7, so the hoist covers columns 0-6 and replaces whatever band lies
    // there.
    if (marks.hoist && x < kWidth / 4) c = marks.hoist;
    // Rows 8-11, with eight rows above and eight below.
    const bool middle_row = y >= 8 && y < 12;
    // The marks are 4 x 4 pixels, centred 6 columns apart, and do not overlap, so their order is
    // free. The left one starts at column 7, right where the hoist ends: Jordan's red left mark
    // therefore juts out of its red hoist.
    if (marks.centre && middle_row && x >= 13 && x < 17) c = marks.centre;
    if (marks.left && middle_row && x >= 7 && x < 11) c = marks.left;
    if (marks.right && middle_row && x >= 19 && x < 23) c = marks.right;
    p[0] = c->r;
    p[1] = c->g;
    p[2] = c->b;
  });
}

}  // namespace

const std::vector<std::shared_ptr<engine::Sprite>>& CountryFlags() {
  using B = Bands;
  // Painted once, on the first call, and shared from then on. Add new flags at the end: inserting
  // or moving one shifts the indices after it, and stored profiles would show another country. The
  // chooser's grid is laid out for these 35.
  static const std::vector<std::shared_ptr<engine::Sprite>> flags = {
      MakeFlag("Iraq", B::Horizontal, {kRed, kWhite, kBlack}, {.centre = &kGreen}),
      MakeFlag("Egypt", B::Horizontal, {kRed, kWhite, kBlack}, {.centre = &kGold}),
      MakeFlag("Syria", B::Horizontal, {kRed, kWhite, kBlack}, {.left = &kGreen, .right = &kGreen}),
      MakeFlag("Yemen", B::Horizontal, {kRed, kWhite, kBlack}),
      MakeFlag("Sudan", B::Horizontal, {kRed, kWhite, kBlack}, {.hoist = &kGreen}),
      MakeFlag("Jordan", B::Horizontal, {kBlack, kWhite, kGreen}, {.hoist = &kRed, .left = &kRed}),
      MakeFlag("Palestine", B::Horizontal, {kBlack, kWhite, kGreen}, {.hoist = &kRed}),
      MakeFlag("Kuwait", B::Horizontal, {kGreen, kWhite, kRed}, {.hoist = &kBlack}),
      MakeFlag("United Arab Emirates", B::Horizontal, {kGreen, kWhite, kBlack}, {.hoist = &kRed}),
      MakeFlag("Saudi Arabia", B::Horizontal, {kDarkGreen}, {.centre = &kWhite}),
      MakeFlag("Qatar", B::Vertical, {kWhite, kMaroon, kMaroon}),
      MakeFlag("Bahrain", B::Vertical, {kWhite, kRed, kRed}),
      MakeFlag("Oman", B::Horizontal, {kWhite, kRed, kGreen}, {.hoist = &kRed}),
      MakeFlag("Lebanon", B::Horizontal, {kRed, kWhite, kWhite, kRed}, {.centre = &kGreen}),
      MakeFlag("Libya", B::Horizontal, {kRed, kBlack, kBlack, kGreen}, {.centre = &kWhite}),
      MakeFlag("Tunisia", B::Horizontal, {kRed}, {.centre = &kWhite}),
      MakeFlag("Algeria", B::Vertical, {kGreen, kWhite}, {.centre = &kRed}),
      MakeFlag("Morocco", B::Horizontal, {kRed}, {.centre = &kGreen}),
      MakeFlag("Mauritania", B::Horizontal, {kRed, kGreen, kGreen, kRed}, {.centre = &kGold}),
      MakeFlag("Somalia", B::Horizontal, {kSky}, {.centre = &kWhite}),
      MakeFlag("Iran", B::Horizontal, {kGreen, kWhite, kRed}, {.centre = &kRed}),
      MakeFlag("Turkey", B::Horizontal, {kRed}, {.left = &kWhite}),
      MakeFlag("France", B::Vertical, {kBlue, kWhite, kRed}),
      MakeFlag("Italy", B::Vertical, {kGreen, kWhite, kRed}),
      MakeFlag("Ireland", B::Vertical, {kGreen, kWhite, kOrange}),
      MakeFlag("Belgium", B::Vertical, {kBlack, kYellow, kRed}),
      MakeFlag("Germany", B::Horizontal, {kBlack, kRed, kYellow}),
      MakeFlag("Netherlands", B::Horizontal, {kRed, kWhite, kBlue}),
      MakeFlag("Russia", B::Horizontal, {kWhite, kBlue, kRed}),
      MakeFlag("Austria", B::Horizontal, {kRed, kWhite, kRed}),
      MakeFlag("Nigeria", B::Vertical, {kGreen, kWhite, kGreen}),
      MakeFlag("India", B::Horizontal, {kOrange, kWhite, kGreen}, {.centre = &kBlue}),
      MakeFlag("Indonesia", B::Horizontal, {kRed, kWhite}),
      MakeFlag("Ukraine", B::Horizontal, {kBlue, kYellow}),
      MakeFlag("Argentina", B::Horizontal, {kSky, kWhite, kSky}, {.centre = &kGold}),
  };
  return flags;
}

}  // namespace scenes
