/*
 * Gathers small pictures for Image components in one atlas texture cut into equal square cells:
 * models are drawn into it and sprite pixels are copied. Prepare walks the shown images and fills
 * in what is not there yet. Find and FindSprite only look up the result, so they give an empty
 * Picture for what Prepare has not met. Both kinds take cells from the same counter, next_cell_,
 * and a cell once taken is not given back.
 */
#include "platform/window/model_pictures.h"

#include <algorithm>

#include "platform/engine/widgets.h"

namespace window {

namespace {
constexpr int kSide = ModelPictures::kCell * ModelPictures::kCellsPerSide;
// Sprites take cells only from the first half, so that the models always find theirs.
constexpr int kSpriteCells = ModelPictures::kCellsPerSide * ModelPictures::kCellsPerSide / 2;
}  // namespace

ModelPictures::~ModelPictures() {
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (texture_) glDeleteTextures(1, &texture_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
}

// Sets up the atlas on first need and remembers the outcome: a framebuffer means success, and
// failed_ stops later tries. The setup leaves framebuffer 0 bound, so it has to come before a
// caller binds the atlas.
bool ModelPictures::MakeAtlas() {
  if (framebuffer_ || failed_) return framebuffer_ != 0;
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kSide, kSide);
  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) {
    failed_ = true;
    glDeleteFramebuffers(1, &framebuffer_);
    framebuffer_ = 0;
  }
  return complete;
}

// Gives the corner of the next free cell without taking it; the caller advances next_cell_ once
// the cell is used. With 4 cells a side, cell 6 would be column 2, row 1.
bool ModelPictures::NextCell(int& x, int& y) {
  if (next_cell_ >= kCellsPerSide * kCellsPerSide || !MakeAtlas()) return false;
  x = (next_cell_ % kCellsPerSide) * kCell;
  y = (next_cell_ / kCellsPerSide) * kCell;
  return true;
}

void ModelPictures::CopySprite(const engine::Texture& texture) {
  auto known = sprites_.find(&texture);
  // The address of the pixel buffer tells whether the copy is current. A texture with a new buffer
  // is copied again, into the cell it already has.
  if (known != sprites_.end() && known->second.pixels == texture.pixels.data()) return;
  const bool fits = texture.width > 0 && texture.height > 0 && texture.width <= kLargestSprite &&
                    texture.height <= kLargestSprite && (texture.channels == 3 || texture.channels == 4) &&
                    texture.pixels.size() == static_cast<std::size_t>(texture.width) * texture.height * texture.channels;
  int x = 0, y = 0;
  if (known != sprites_.end() && known->second.picture.texture) {
    // Turns the stored fraction back into pixels; adding 0.5 rounds to the nearest, so 255.99
    // gives 256, not 255.
    x = static_cast<int>(known->second.picture.u0 * kSide + 0.5f);
    y = static_cast<int>(known->second.picture.v0 * kSide + 0.5f);
  } else if (!fits || next_cell_ >= kSpriteCells || !NextCell(x, y)) {
    // The empty entry also stops further tries until the pixel buffer changes.
    sprites_[&texture] = {texture.pixels.data(), Picture{}};
    return;
  } else {
    ++next_cell_;
  }
  // The cell is cleared first, so that filtering at the sprite's edge meets nothing else.
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glEnable(GL_SCISSOR_TEST);
  // glClear fills the whole framebuffer unless scissored, which would wipe every other picture.
  glScissor(x, y, kCell, kCell);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // The atlas is RGBA (GL ES copies only that into it): RGB pixels get an opaque alpha.
  const std::uint8_t* rgba = texture.pixels.data();
  if (texture.channels == 3) {
    scratch_.resize(static_cast<std::size_t>(texture.width) * texture.height * 4);
    for (std::size_t i = 0, n = static_cast<std::size_t>(texture.width) * texture.height; i < n; ++i) {
      std::copy_n(&texture.pixels[i * 3], 3, &scratch_[i * 4]);
      scratch_[i * 4 + 3] = 255;
    }
    rgba = scratch_.data();
  }
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, texture.width, texture.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // Rows are copied top row first: the sprite's top is its lower row here.
  sprites_[&texture] = {texture.pixels.data(),
                        Picture{texture_, float(x) / kSide, float(y) / kSide, float(x + texture.width) / kSide,
                                float(y + texture.height) / kSide}};
}

void ModelPictures::Prepare(engine::World& world) {
  bool bound = false;  // the atlas's framebuffer, for the models' pictures
  world.ForEachComponent<engine::Image>([&](engine::Image& image) {
    if (!image.sprite || !image.Object().IsShownInHierarchy()) return;
    if (image.sprite->model.empty()) {
      if (image.sprite->texture) {
        // CopySprite can leave framebuffer 0 bound, so the flag is reset and the next model binds
        // the atlas again; otherwise its picture would go to the default framebuffer.
        if (bound) glBindFramebuffer(GL_FRAMEBUFFER, 0);
        bound = false;
        CopySprite(*image.sprite->texture);
      }
      return;
    }
    if (pictures_.count(image.sprite->model)) return;
    const std::string& model = image.sprite->model;
    int x = 0, y = 0;
    if (!NextCell(x, y)) {
      // Remembered as empty, so that a full atlas or a failed setup is not tried again for this
      // model.
      pictures_.emplace(model, Picture{});
      return;
    }
    if (!bound) glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    bound = true;
    // A failed drawing leaves next_cell_ alone, so the next picture reuses the cell.
    if (!scene_.DrawPicture(model, {x, y, kCell, kCell})) {
      pictures_.emplace(model, Picture{});
      return;
    }
    ++next_cell_;
    // GL's rows start at the bottom: the cell's top is its higher row.
    pictures_.emplace(model, Picture{texture_, float(x) / kSide, float(y + kCell) / kSide, float(x + kCell) / kSide,
                                     float(y) / kSide});
  });
  if (bound) glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

ModelPictures::Picture ModelPictures::FindSprite(const engine::Texture* texture) const {
  auto it = sprites_.find(texture);
  // A changed pixel buffer means the cell shows old content, so the result is empty until Prepare
  // has copied the texture again.
  return it == sprites_.end() || it->second.pixels != texture->pixels.data() ? Picture{} : it->second.picture;
}

ModelPictures::Picture ModelPictures::Find(const std::string& model) const {
  auto it = pictures_.find(model);
  return it == pictures_.end() ? Picture{} : it->second;
}

}  // namespace window
