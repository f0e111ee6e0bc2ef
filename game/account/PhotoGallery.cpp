/*
 * Fills a fixed row of thumbnails from the pictures folder and reports the tapped picture's path
 * through a callback kept from Open until Pick or Close. shown_ runs parallel to the visible
 * thumbnails, so one index serves both.
 */
#include "game/account/PhotoGallery.h"

#include "platform/media/image_file.h"
#include "platform/media/pictures_folder.h"
#include "platform/media/stretch.h"

namespace {
constexpr int kThumbnailSide = 96;  // pixels of a thumbnail's texture
}  // namespace

void PhotoGallery::Open(std::function<void(const std::string& path)> picked) {
  picked_ = std::move(picked);
  shown_.clear();
  std::size_t slot = 0;
  for (const auto& file : media::PictureFiles(folder, Thumbnails.size())) {
    std::string reason;
    auto image = media::LoadImageFile(file, &reason);
    if (!image) {
      GetLog().Warning("The gallery skips " + file.string() + ": " + reason);
      continue;
    }
    // slot advances only for a picture that loads: if the second of three files fails, the third
    // takes thumbnail 1.
    engine::Obj thumb = Thumbnails[slot++];
    auto texture = std::make_shared<engine::Texture>(media::StretchBilinear(*image, kThumbnailSide, kThumbnailSide));
    engine::Guarded([&] { thumb.Child("Picture").Require<engine::RawImage>().texture = texture; });
    thumb.Show();
    shown_.push_back(file);
  }
  for (std::size_t i = slot; i < Thumbnails.size(); ++i) Thumbnails[i].Hide();
  if (Empty) Empty.SetShown(shown_.empty());
  Object().Show();
}

void PhotoGallery::Pick(std::size_t index) {
  if (index >= shown_.size()) return;
  const std::string path = shown_[index].string();
  // Close clears picked_, so the callback is moved out before it and called after it.
  auto picked = std::move(picked_);
  Close();
  if (picked) picked(path);
}

void PhotoGallery::Close() {
  picked_ = {};
  Object().Hide();
}
