#pragma once
// Pictures of the game's models for the interface (the store's and the bag's
// cards): each model is drawn once, the first time a shown image asks for
// it, into a cell of one atlas texture, and kept there for the rest of the
// game. Small sprites (icons, avatars) are copied into cells of the same
// atlas, so a screen of cards is drawn from one texture.

#include <epoxy/gl.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/window/scene_renderer.h"

namespace window {

class ModelPictures {
 public:
  static constexpr int kCell = 128;         // pixels a side of one picture
  static constexpr int kCellsPerSide = 8;   // the atlas holds 64 pictures

  explicit ModelPictures(SceneRenderer& scene) : scene_(scene) {}
  ~ModelPictures();
  ModelPictures(const ModelPictures&) = delete;
  ModelPictures& operator=(const ModelPictures&) = delete;

  struct Picture {
    GLuint texture = 0;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;  // v0 at the picture's top
  };
  // Draws the pictures of every model the shown images of `world` ask for
  // that is not drawn yet (call before a frame's interface pass: it changes
  // the framebuffer, viewport and program).
  void Prepare(engine::World& world);
  // The picture of `model`; texture 0 when it has none (no such model, or the atlas is full).
  Picture Find(const std::string& model) const;
  // The cell of the small sprite texture `texture`; texture 0 when it has none.
  Picture FindSprite(const engine::Texture* texture) const;
  // The largest side of a sprite texture the atlas takes.
  static constexpr int kLargestSprite = 128;

 private:
  bool MakeAtlas();
  // The next free cell's corner, false when the atlas is full.
  bool NextCell(int& x, int& y);
  void CopySprite(const engine::Texture& texture);

  SceneRenderer& scene_;
  GLuint framebuffer_ = 0, texture_ = 0, depth_ = 0;
  bool failed_ = false;
  std::map<std::string, Picture, std::less<>> pictures_;
  struct SpriteCell {
    const void* pixels;  // the pixels copied (a texture whose pixels are replaced is copied again)
    Picture picture;
  };
  std::map<const engine::Texture*, SpriteCell> sprites_;
  std::vector<std::uint8_t> scratch_;
  int next_cell_ = 0;
};

}  // namespace window
