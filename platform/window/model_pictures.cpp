#include "platform/window/model_pictures.h"

#include "platform/engine/widgets.h"

namespace window {

namespace {
constexpr int kSide = ModelPictures::kCell * ModelPictures::kCellsPerSide;
}  // namespace

ModelPictures::~ModelPictures() {
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (texture_) glDeleteTextures(1, &texture_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
}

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

void ModelPictures::Prepare(engine::World& world) {
  bool bound = false;
  world.ForEachComponent<engine::Image>([&](engine::Image& image) {
    if (!image.sprite || image.sprite->model.empty() || pictures_.count(image.sprite->model)) return;
    if (!image.Object().IsShownInHierarchy()) return;
    const std::string& model = image.sprite->model;
    if (next_cell_ >= kCellsPerSide * kCellsPerSide || !MakeAtlas()) {
      pictures_.emplace(model, Picture{});
      return;
    }
    if (!bound) glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    bound = true;
    const int x = (next_cell_ % kCellsPerSide) * kCell, y = (next_cell_ / kCellsPerSide) * kCell;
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

ModelPictures::Picture ModelPictures::Find(const std::string& model) const {
  auto it = pictures_.find(model);
  return it == pictures_.end() ? Picture{} : it->second;
}

}  // namespace window
