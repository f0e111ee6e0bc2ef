#pragma once
// GL textures for the engine's textures, uploaded on first use and again
// when a texture's pixels are replaced; textures nobody holds any more are
// freed. A texture that cannot be shown (no pixels, too large, pixel count
// not matching its size) is logged once and drawn without it.

#include <epoxy/gl.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/engine/presentation.h"

namespace window {

// The largest side of a texture the window uploads.
inline constexpr int kMaxTextureSide = 4096;

// Why `texture` cannot be shown, empty when it can.
std::string TextureProblem(const engine::Texture& texture);

class TextureCache {
 public:
  explicit TextureCache(std::function<void(const std::string&)> log) : log_(std::move(log)) {}
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // The GL texture of `texture`, 0 when it cannot be shown.
  GLuint Get(const std::shared_ptr<engine::Texture>& texture);
  // Frees the textures whose engine texture is gone (call once a frame).
  void Sweep();

 private:
  struct Entry {
    std::weak_ptr<engine::Texture> source;
    GLuint id = 0;
    const void* pixels = nullptr;
    std::size_t bytes = 0;
    int width = 0, height = 0, channels = 0;
    bool refused = false;
  };
  std::function<void(const std::string&)> log_;
  std::map<const engine::Texture*, Entry> entries_;
};

}  // namespace window
