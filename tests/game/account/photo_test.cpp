// The profile photo: the gallery pick stretched to a 100 x 100 RGB PNG, the
// local copy and the chooser; the sign-up write and the read and display of
// the own photo, with unreadable files and stored bytes.

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "game/account/chose_avatar.h"
#include "game/account/upload_image.h"
#include "platform/media/gallery_picker.h"
#include "platform/media/png_codec.h"
#include "platform/media/stretch.h"
#include "tests/game/account/account_fixture.h"
#include "tests/support/log_recorder.h"
#include "tests/support/test_images.h"

namespace account_test {
namespace {

using test_support::PixelAt;
using test_support::Rgb;
using test_support::TempFolder;

// Follows a profile photo from the gallery file to the picture in the menu. PhotoPick hands files
// of several kinds to upload_image, which has to produce a 100 x 100 RGB PNG, save a local copy
// and pass the photo to chose_avatar. ProfilePhoto covers the second half: SaveProfileImage writes
// the bytes under "ProfileImage/" and the player's id, and UpdateProfile reads them back, decodes
// them and sets the texture. The sources are pictures with coloured bands, so a few sampled pixels
// tell whether a photo was stretched, cropped or left alone. Both halves need some frames after
// each call before the result can be checked.
constexpr Rgb kRed{230, 20, 20}, kGreen{20, 200, 40}, kBlue{30, 40, 220};

// A width x height picture: its left quarter red, the rest green in the top
// third and blue below. Stretched to 100 x 100 the red band stays 25 pixels
// wide; a crop to the middle would narrow or drop it.
engine::Texture Bands(int width, int height) {
  engine::Texture t(width, height, 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // At 400 x 300 red ends at x = 100 and green at y = 100. At 60 x 200 they end at 15 and 66.
      // Stretched to 100 x 100, both give a red band of 25 columns and a green part of about 33
      // rows, so one set of sample points serves all sizes.
      Rgb c = x < width / 4 ? kRed : (y < height / 3 ? kGreen : kBlue);
      auto* p = &t.pixels[(static_cast<std::size_t>(y) * width + x) * 3];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
    }
  return t;
}

// Each channel may be off by the tolerance, which leaves room for JPEG loss and for the blending
// of the stretch. A tolerance of 0 asks for the exact colour.
bool Near(const engine::Texture& t, int x, int y, Rgb c, int tolerance = 24) {
  const Rgb p = PixelAt(t, x, y);
  return std::abs(p.r - c.r) <= tolerance && std::abs(p.g - c.g) <= tolerance && std::abs(p.b - c.b) <= tolerance;
}

// The checks every stored photo passes: 100 x 100, 8-bit truecolour (no
// alpha), stretched bands.
void ExpectPhoto(const engine::Texture& t) {
  // The size is settled before any pixel is read, since the points below reach to 95 and would lie
  // outside a smaller picture. A failure leaves this helper but not the test that called it.
  ASSERT_EQ(t.width, 100);
  ASSERT_EQ(t.height, 100);
  ASSERT_EQ(t.channels, 3);
  EXPECT_TRUE(Near(t, 5, 50, kRed));
  EXPECT_TRUE(Near(t, 20, 80, kRed));   // a middle crop would not reach this far left
  EXPECT_TRUE(Near(t, 60, 10, kGreen));
  // The closest point to an edge in this list of greens: row 25 is about eight rows above the
  // change to blue, far enough for the blending not to reach it.
  EXPECT_TRUE(Near(t, 95, 25, kGreen));
  EXPECT_TRUE(Near(t, 60, 80, kBlue));
  EXPECT_TRUE(Near(t, 95, 95, kBlue));
}

// PNG keeps its numbers with the highest byte first, so 0, 0, 0, 100 reads as 100. The bytes are
// widened before the shift because a large first byte would overflow a signed int. The caller
// makes sure that four bytes are there.
std::uint32_t BigEndian(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// The PNG's own header says 100 x 100, bit depth 8, colour type 2 (RGB).
void ExpectPngHeader(const std::vector<std::uint8_t>& png) {
  // Eight bytes of signature and 25 of header chunk: length, type, 13 bytes of data and checksum.
  // Everything read below lies within these 33.
  ASSERT_GE(png.size(), 33u);
  const std::uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  EXPECT_TRUE(std::equal(signature, signature + 8, png.begin()));
  // The chunk's type follows the signature and the four bytes of its length. Width starts at 16
  // and height at 20.
  EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
  EXPECT_EQ(BigEndian(png, 16), 100u);
  EXPECT_EQ(BigEndian(png, 20), 100u);
  EXPECT_EQ(png[24], 8);  // bit depth
  EXPECT_EQ(png[25], 2);  // truecolour, no alpha
}

// pngcheck's verdict on `file` (true when pngcheck is not installed).
bool PassesPngCheck(const std::filesystem::path& file) {
  if (::access(PNGCHECK_PATH, X_OK) != 0) return true;
  return test_support::PngCheck(file) == 0;
}

// A file that is missing or cannot be opened gives an empty vector and no error, so a comparison
// with non-empty bytes also proves that the file exists.
std::vector<std::uint8_t> FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Gallery files of each kind the picker may hand back.
enum class Kind { Png, Jpeg, PngWithAlpha, GreyPng };

// Each kind has a fixed file name, so a second file of the same kind in the same folder replaces
// the first.
std::filesystem::path MakeGalleryFile(const TempFolder& folder, Kind kind, int width, int height) {
  engine::Texture t = Bands(width, height);
  switch (kind) {
    case Kind::Png:
      return folder.Write("photo.png", media::EncodePng(t));
    case Kind::Jpeg: {
      auto path = folder.path() / "photo.jpg";
      // EXPECT and not ASSERT, as ASSERT returns without a value and cannot be used in a function
      // that returns a path.
      EXPECT_TRUE(stbi_write_jpg(path.c_str(), width, height, 3, t.pixels.data(), 92));
      return path;
    }
    case Kind::PngWithAlpha: {
      std::vector<std::uint8_t> rgba;
      rgba.reserve(t.pixels.size() / 3 * 4);
      // Half-transparent throughout. Blending over black would turn the red value 230 into about
      // 115, far outside the tolerance, so the photo passes just when alpha is dropped and the
      // colours are kept.
      for (std::size_t i = 0; i < t.pixels.size(); i += 3) rgba.insert(rgba.end(), {t.pixels[i], t.pixels[i + 1], t.pixels[i + 2], 128});
      auto path = folder.path() / "alpha.png";
      EXPECT_TRUE(stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4));
      return path;
    }
    case Kind::GreyPng: {
      std::vector<std::uint8_t> grey;
      // Takes the red channel as the grey value, which turns the three bands into 230, 20 and 30.
      for (std::size_t i = 0; i < t.pixels.size(); i += 3) grey.push_back(t.pixels[i]);
      auto path = folder.path() / "grey.png";
      EXPECT_TRUE(stbi_write_png(path.c_str(), width, height, 1, grey.data(), width));
      return path;
    }
  }
  return {};
}

// The photo picker of a sign-up form, wired to its chooser and a configured gallery.
class PhotoPick : public testing::Test {
 protected:
  void SetUp() override {
    engine::WorldOptions options;
    options.data_folder = data.path() / "data";
    std::filesystem::create_directories(options.data_folder);  // the game makes its data folder at start
    world = std::make_unique<engine::World>(options);
    // Provided before the picker exists, so no pick can go to a gallery other than the one the
    // test sets.
    world->GetServices().Provide<media::GalleryPicker>(gallery);
    engine::Obj form = world->CreateObject("SignUpForm");
    picker = form.AddComponent<upload_image>();
    chooser = form.AddComponent<chose_avatar>();
    // The two components point at each other: the picker passes a finished photo on through
    // ChooseAvatar, and the chooser has its picker in Uploader.
    chooser->Uploader = picker;
    chooser->Result = world->CreateObject("Result", form);
    result = chooser->Result.AddComponent<engine::RawImage>();
    picker->ChooseAvatar = chooser;
    world->Step(kFrame);
  }
  void Pick(const std::filesystem::path& file) {
    // The path must be set before the picker is shown, because that call asks the gallery for it.
    // An empty path stands for a cancelled pick.
    gallery->SetPath(file.string());
    picker->ShowMediaPicker();
    for (int i = 0; i < 3; ++i) world->Step(kFrame);
  }
  std::filesystem::path LocalCopy() const { return data.path() / "data" / "image.png"; }

  // Declared first and so destroyed last: the world that writes into the data folder ends before
  // the folders do.
  TempFolder gallery_files, data;
  std::shared_ptr<media::ConfiguredGalleryPicker> gallery = std::make_shared<media::ConfiguredGalleryPicker>();
  std::unique_ptr<engine::World> world;
  engine::Ref<upload_image> picker;
  engine::Ref<chose_avatar> chooser;
  engine::Ref<engine::RawImage> result;
};

// The sizes cover different work for the stretch: the 60 x 200 portrait has to grow in width and
// shrink in height, and the 4000 x 3000 picture brings twelve million pixels down to ten thousand.
struct PickCase {
  const char* name;
  Kind kind;
  int width, height;
};

class EachGalleryFile : public PhotoPick, public testing::WithParamInterface<PickCase> {};

TEST_P(EachGalleryFile, BecomesAStretched100By100RgbPngHandedToTheChooser) {
  const auto& c = GetParam();
  Pick(MakeGalleryFile(gallery_files, c.kind, c.width, c.height));

  // Stops the test here when the pick gave nothing, as the next line follows the pointer.
  ASSERT_TRUE(picker->texture);
  ExpectPhoto(*picker->texture);
  ExpectPngHeader(picker->ImageBytes);
  auto decoded = media::DecodePng(picker->ImageBytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pixels, picker->texture->pixels);  // lossless: the PNG holds the texture

  // The local copy holds the same bytes and is a valid PNG.
  EXPECT_EQ(picker->ImagePath, LocalCopy().string());
  EXPECT_TRUE(test_support::Logged(*world).Contains(picker->ImagePath));
  EXPECT_EQ(FileBytes(LocalCopy()), picker->ImageBytes);
  EXPECT_TRUE(PassesPngCheck(LocalCopy()));

  // The chooser now holds the photo.
  EXPECT_TRUE(chooser->ThereIsImage);
  EXPECT_EQ(chooser->ProfileImage, 0);
  EXPECT_EQ(chooser->ImageData, std::optional(picker->ImageBytes));
  // Compares the pointers: the form shows the very texture that the picker made and not a copy.
  EXPECT_EQ(result->texture, picker->texture);
}

INSTANTIATE_TEST_SUITE_P(Files, EachGalleryFile,
                         testing::Values(PickCase{"Png", Kind::Png, 400, 300}, PickCase{"Jpeg", Kind::Jpeg, 640, 480},
                                         PickCase{"PngWithAlpha", Kind::PngWithAlpha, 120, 90},
                                         PickCase{"Portrait", Kind::Png, 60, 200},
                                         PickCase{"CameraSize", Kind::Jpeg, 4000, 3000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhotoPick, GreyImageIsStoredAsRgb) {
  Pick(MakeGalleryFile(gallery_files, Kind::GreyPng, 200, 200));
  // One grey channel has to be widened to three. The band colours are not checked, because the
  // source file no longer has any.
  ASSERT_EQ(picker->texture->channels, 3);
  ExpectPngHeader(picker->ImageBytes);
  EXPECT_TRUE(PassesPngCheck(LocalCopy()));
}

TEST_F(PhotoPick, SecondPickReplacesTextureBytesFileAndChooser) {
  Pick(MakeGalleryFile(gallery_files, Kind::Png, 400, 300));
  // Holding on to the first texture keeps its memory in use, so the second cannot turn up at the
  // same address and the comparison of pointers below means something.
  auto first_texture = picker->texture;
  auto first_bytes = picker->ImageBytes;

  // A plain white picture.
  engine::Texture white(50, 50, 3);
  std::fill(white.pixels.begin(), white.pixels.end(), 255);
  Pick(gallery_files.Write("white.png", media::EncodePng(white)));

  EXPECT_NE(picker->texture, first_texture);
  EXPECT_NE(picker->ImageBytes, first_bytes);
  // Blending equal values gives the same value again, so a plain white picture must stay exactly
  // 255 after the stretch.
  EXPECT_TRUE(Near(*picker->texture, 5, 50, {255, 255, 255}, 0));
  EXPECT_EQ(FileBytes(LocalCopy()), picker->ImageBytes);
  EXPECT_EQ(chooser->ImageData, std::optional(picker->ImageBytes));
  EXPECT_EQ(result->texture, picker->texture);
}

TEST_F(PhotoPick, CancelledPickChangesNothing) {
  auto blank = picker->texture;
  Pick("");
  // Shows that the gallery was really asked, so the unchanged state below comes from the cancelled
  // pick and not from a call that did nothing.
  EXPECT_EQ(gallery->Picks(), 1);
  EXPECT_EQ(picker->texture, blank);
  EXPECT_TRUE(picker->ImageBytes.empty());
  EXPECT_FALSE(chooser->ThereIsImage);
  EXPECT_FALSE(std::filesystem::exists(LocalCopy()));
}

// The file is made by a function that runs inside the test, because the list of cases is built
// before any fixture and its temporary folder exist.
struct BadFile {
  const char* name;
  std::function<std::filesystem::path(const TempFolder&)> make;
};

class UnreadableGalleryFile : public PhotoPick, public testing::WithParamInterface<BadFile> {};

TEST_P(UnreadableGalleryFile, IsLoggedAndKeepsThePhotoBefore) {
  // A good photo comes first, so there is a texture, a byte string, a local file and a chosen
  // picture for the bad file to leave alone.
  Pick(MakeGalleryFile(gallery_files, Kind::Png, 400, 300));
  auto texture = picker->texture;
  auto bytes = picker->ImageBytes;
  auto file = FileBytes(LocalCopy());

  const auto bad = GetParam().make(gallery_files);
  Pick(bad);

  // Two entries are expected for each bad file, one with its path and one with the reason.
  EXPECT_TRUE(test_support::Logged(*world).Contains("Couldn't load texture from " + bad.string()));
  EXPECT_TRUE(test_support::Logged(*world).ContainsPart("The picked file is not a usable image: "));
  EXPECT_EQ(picker->texture, texture);
  EXPECT_EQ(picker->ImageBytes, bytes);
  EXPECT_EQ(FileBytes(LocalCopy()), file);
  EXPECT_EQ(chooser->ImageData, std::optional(bytes));
}

std::vector<std::uint8_t> Prefix(std::vector<std::uint8_t> bytes, std::size_t n) {
  // The smaller of the two lengths is used because resize would otherwise fill a short input up
  // with zeros. Cut to 40 bytes, a PNG still has its whole 33-byte signature and header but none
  // of its picture data, so a look at the header alone would accept it.
  bytes.resize(std::min(n, bytes.size()));
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableGalleryFile,
    testing::Values(
        BadFile{"Missing", [](const TempFolder& f) { return f.path() / "no-such-photo.png"; }},
        BadFile{"Empty", [](const TempFolder& f) { return f.Write("empty.png", ""); }},
        BadFile{"TextFile", [](const TempFolder& f) { return f.Write("notes.jpg", {'h', 'e', 'l', 'l', 'o'}); }},
        BadFile{"TruncatedPng",
                [](const TempFolder& f) { return f.Write("cut.png", Prefix(media::EncodePng(Bands(64, 64)), 40)); }},
        BadFile{"TruncatedJpeg",
                [](const TempFolder& f) {
                  auto path = MakeGalleryFile(f, Kind::Jpeg, 64, 64);
                  return f.Write("cut.jpg", Prefix(FileBytes(path), 30));
                }},
        BadFile{"Folder", [](const TempFolder& f) {
                  // The path exists but cannot be read as a file, which a plain check for
                  // existence would miss.
                  std::filesystem::create_directories(f.path() / "album");
                  return f.path() / "album";
                }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the sign-up write and the own photo in the menu ---

class ProfilePhoto : public AccountTest {
 protected:
  void SetUp() override {
    AccountTest::SetUp();
    StoreProfile(FreshProfile());
    db->Profile_Image = world.CreateObject("Profile_Image");
    picture = db->Profile_Image.AddComponent<engine::RawImage>();
    // A texture of its own from the start lets the tests tell by the pointer whether the picture
    // was replaced or left as it was.
    picture->texture = shown_before;
    Frames(2);
  }
  // Makes the same kind of bytes as a pick does, a stretched 100 x 100 PNG, without a gallery or a
  // form.
  static std::vector<std::uint8_t> PhotoBytes() {
    return media::EncodePng(media::StretchBilinear(Bands(400, 300), 100, 100));
  }
  void StorePhoto(const std::string& json) { store->Put(std::string("ProfileImage/") + kPlayerId, json); }
  void Show() {
    db->UpdateProfile();
    // UpdateProfile only starts the read. The answer, the decoding and the new texture come with
    // the following frames.
    Frames(3);
  }

  engine::Ref<engine::RawImage> picture;
  std::shared_ptr<engine::Texture> shown_before = std::make_shared<engine::Texture>(1, 1, 3);
};

TEST_F(ProfilePhoto, SignUpPhotoIsWrittenAsItsPngBytes) {
  // The write takes the player's id from _user, so the record is filled in before SaveProfileImage
  // is called.
  db->_user = FreshProfile();
  db->_user_profile_image.ImageUserBytes = PhotoBytes();
  db->SaveProfileImage();
  Frames(2);
  auto stored = store->Get(std::string("ProfileImage/") + kPlayerId);
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, json::Write(db->_user_profile_image));
  // Searching backwards from position 0 can match at the very start and nowhere else. The eight
  // numbers are the PNG signature in decimal, and the text stops after a comma because the rest of
  // the picture follows.
  EXPECT_EQ(stored->rfind(R"({"ImageUserBytes":[137,80,78,71,13,10,26,10,)", 0), 0u) << stored->substr(0, 60);
}

TEST_F(ProfilePhoto, SignUpWithAnAvatarWritesAnEmptyByteArray) {
  db->_user = FreshProfile();
  db->SaveProfileImage();
  Frames(2);
  EXPECT_EQ(store->Get(std::string("ProfileImage/") + kPlayerId), std::optional<std::string>(R"({"ImageUserBytes":[]})"));
}

TEST_F(ProfilePhoto, NoWriteGoesToAnEmptyId) {
  // A default record has an empty id, which would leave a path without a player in it.
  db->_user = User{};
  db->_user_profile_image.ImageUserBytes = PhotoBytes();
  store->ClearCalls();
  db->SaveProfileImage();
  Frames(2);
  // Searched without the closing slash, so a write to the parent path itself would be found too.
  EXPECT_TRUE(store->WritesUnder("ProfileImage").empty());
}

TEST_F(ProfilePhoto, StoredPhotoIsDecodedAndShown) {
  ImageUser photo{PhotoBytes()};
  StorePhoto(json::Write(photo));
  Show();

  EXPECT_EQ(db->UpdateImageUser, photo);
  EXPECT_EQ(PlayerSet::UserImage, photo);
  // Two members that differ just in their capitals: imagedata keeps the PNG bytes as stored,
  // ImageData is the texture decoded from them.
  EXPECT_EQ(db->imagedata, std::optional(photo.ImageUserBytes));
  ASSERT_TRUE(db->ImageData);
  ExpectPhoto(*db->ImageData);
  EXPECT_EQ(picture->texture, db->ImageData);
  EXPECT_TRUE(test_support::Logged(world).Contains("Image Loaded!"));
}

TEST_F(ProfilePhoto, PickedPhotoComesBackPixelForPixel) {
  // The whole way: a JPEG from the gallery, the sign-up write, the menu's read.
  TempFolder folder;
  // The form has a world of its own, apart from the fixture's. The bytes are carried over by hand
  // further down, as the account's record would carry them.
  engine::World form_world;
  auto gallery = std::make_shared<media::ConfiguredGalleryPicker>(MakeGalleryFile(folder, Kind::Jpeg, 800, 600).string());
  form_world.GetServices().Provide<media::GalleryPicker>(gallery);
  // No chooser is connected here, so the picker must also finish a photo with nobody to pass it
  // to.
  auto picker = form_world.CreateObject("Picker").AddComponent<upload_image>();
  picker->ShowMediaPicker();
  for (int i = 0; i < 3; ++i) form_world.Step(kFrame);
  ASSERT_FALSE(picker->ImageBytes.empty());

  db->_user = FreshProfile();
  db->_user_profile_image.ImageUserBytes = picker->ImageBytes;
  db->SaveProfileImage();
  Frames(2);
  Show();
  ASSERT_EQ(picture->texture, db->ImageData);
  // Exact equality holds although the source is a JPEG: its loss happens when the gallery file is
  // made, and from the picker's texture onwards the photo travels as lossless PNG.
  EXPECT_EQ(db->ImageData->pixels, picker->texture->pixels);
}

struct StoredCase {
  const char* name;
  // A function, so that the case which needs a temporary file makes it while the test runs.
  std::function<std::optional<std::string>()> stored;  // absent: nothing stored
  bool warns;                                          // an undecodable photo is logged
};

class UnusableStoredPhoto : public ProfilePhoto, public testing::WithParamInterface<StoredCase> {};

TEST_P(UnusableStoredPhoto, LeavesThePictureAsItWas) {
  if (auto text = GetParam().stored()) StorePhoto(*text);
  Show();
  EXPECT_EQ(picture->texture, shown_before);
  EXPECT_FALSE(test_support::Logged(world).Contains("Image Loaded!"));
  // Missing or empty bytes are an ordinary state and must stay quiet. Bytes that are present but
  // cannot be decoded have to leave a log entry with the path they came from.
  EXPECT_EQ(test_support::Logged(world).ContainsPart("Couldn't load texture from ProfileImage/uid-player: "), GetParam().warns);
}

std::string BytesJson(std::vector<std::uint8_t> bytes) { return json::Write(ImageUser{std::move(bytes)}); }

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableStoredPhoto,
    testing::Values(
        StoredCase{"NothingStored", [] { return std::optional<std::string>(); }, false},
        StoredCase{"EmptyBytes", [] { return std::optional<std::string>(R"({"ImageUserBytes":[]})"); }, false},
        StoredCase{"NoBytesKey", [] { return std::optional<std::string>("{}"); }, false},
        StoredCase{"NotAPng", [] { return std::optional(BytesJson({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})); }, true},
        StoredCase{"TruncatedPng", [] { return std::optional(BytesJson(Prefix(media::EncodePng(Bands(100, 100)), 50))); },
                   true},
        StoredCase{"JpegBytes",
                   [] {
                     // The bytes are read before the folder goes at the end of this function. The
                     // picture itself is a good JPEG and must still be refused, because a stored
                     // photo has to be a PNG.
                     TempFolder f;
                     return std::optional(BytesJson(FileBytes(MakeGalleryFile(f, Kind::Jpeg, 100, 100))));
                   },
                   true},
        // A number outside 0-255 reads as 0: the bytes are no PNG.
        StoredCase{"ByteOutOfRange", [] { return std::optional<std::string>(R"({"ImageUserBytes":[137,80,999]})"); },
                   true},
        StoredCase{"NotARecord", [] { return std::optional<std::string>("[1,2,3]"); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfilePhoto, FaultedReadLeavesThePictureAndIsNotRetried) {
  StorePhoto(json::Write(ImageUser{PhotoBytes()}));
  // Just one read fails, so a second attempt would succeed, show the photo and raise the count to
  // two. Either of the checks below would notice it.
  store->FailReads("ProfileImage/", 1);
  store->ClearCalls();
  Show();
  // Gives a second attempt the time to appear if there were one.
  Frames(5);
  EXPECT_EQ(picture->texture, shown_before);
  EXPECT_EQ(store->ReadsUnder("ProfileImage/").size(), 1u);
}

TEST_F(ProfilePhoto, EmptyBytesAfterAShownPhotoKeepTheShownPhoto) {
  StorePhoto(json::Write(ImageUser{PhotoBytes()}));
  Show();
  auto shown = picture->texture;
  StorePhoto(R"({"ImageUserBytes":[]})");
  Show();
  EXPECT_EQ(picture->texture, shown);
  // The entry from the first Show is still the only one, so the empty record was not treated as a
  // loaded photo.
  EXPECT_EQ(test_support::Logged(world).Count("Image Loaded!"), 1u);
}

}  // namespace
}  // namespace account_test
