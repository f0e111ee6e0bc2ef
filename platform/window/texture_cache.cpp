/*
 * Keeps a GL texture for each engine texture that can be shown, in a map keyed by the engine
 * texture's address. Get compares the entry's record of the last pixels seen with the texture as
 * it is now, and on a difference checks it through TextureProblem and uploads it. Sweep drops the
 * entries whose source has expired. Get, Sweep and the destructor call GL, so the context must be
 * current for all three.
 */
#include "platform/window/texture_cache.h"

#include "platform/media/limits.h"

namespace window {

std::string TextureProblem(const engine::Texture& t) {
  if (t.width <= 0 || t.height <= 0) return "has no pixels";
  if (t.width > kMaxTextureSide || t.height > kMaxTextureSide ||
      !media::SizeAccepted(static_cast<std::uint64_t>(t.width), static_cast<std::uint64_t>(t.height)))
    return "is larger than " + std::to_string(kMaxTextureSide) + " pixels on a side";
  if (t.channels != 1 && t.channels != 3 && t.channels != 4) return "has " + std::to_string(t.channels) + " channels";
  // glTexImage2D reads exactly this many bytes from the pointer: 4x4 with 3 channels needs 48. The
  // cast on the first factor makes the whole product a size_t.
  if (t.pixels.size() != static_cast<std::size_t>(t.width) * t.height * t.channels) return "has fewer pixels than its size";
  return {};
}

TextureCache::~TextureCache() {
  for (auto& [key, e] : entries_)
    if (e.id) glDeleteTextures(1, &e.id);
}

GLuint TextureCache::Get(const std::shared_ptr<engine::Texture>& texture) {
  if (!texture) return 0;
  Entry& e = entries_[texture.get()];
  // A newly made entry passes here too, as its weak_ptr is still empty.
  if (e.source.lock() != texture) {  // a new texture at a freed one's address
    if (e.id) glDeleteTextures(1, &e.id);
    e = Entry{};
    e.source = texture;
  }
  const engine::Texture& t = *texture;
  // A change is noticed by address, byte count or shape; writing new values into the same buffer
  // does not cause an upload.
  bool same = e.pixels == t.pixels.data() && e.bytes == t.pixels.size() && e.width == t.width &&
              e.height == t.height && e.channels == t.channels;
  if (same) return e.refused ? 0 : e.id;
  e.pixels = t.pixels.data();
  e.bytes = t.pixels.size();
  e.width = t.width;
  e.height = t.height;
  e.channels = t.channels;
  if (std::string problem = TextureProblem(t); !problem.empty()) {
    // `refused` still holds the previous outcome here, so a bad texture replaced by another bad
    // one is not logged again.
    if (!e.refused && log_)
      log_("window: texture \"" + t.name + "\" of " + std::to_string(t.width) + "x" + std::to_string(t.height) +
           " pixels " + problem + "; drawn without it");
    e.refused = true;
    return 0;
  }
  e.refused = false;
  if (!e.id) glGenTextures(1, &e.id);
  glBindTexture(GL_TEXTURE_2D, e.id);
  // Rows are tightly packed: an RGB row of 5 pixels is 15 bytes, where GL's default alignment of 4
  // would step 16.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GLenum format = t.channels == 4 ? GL_RGBA : t.channels == 3 ? GL_RGB : GL_RED;
  GLenum internal = t.channels == 4 ? GL_RGBA8 : t.channels == 3 ? GL_RGB8 : GL_R8;
  glTexImage2D(GL_TEXTURE_2D, 0, internal, t.width, t.height, 0, format, GL_UNSIGNED_BYTE, t.pixels.data());
  // Small textures (flags, swatches) keep their hard pixel edges.
  GLint filter = (t.width <= 16 && t.height <= 16) ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return e.id;
}

void TextureCache::Sweep() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.source.expired()) {
      if (it->second.id) glDeleteTextures(1, &it->second.id);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace window
