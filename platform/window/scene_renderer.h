#pragma once
// The 3D pass: every shown Shape as an instanced, flat-shaded mesh seen by
// the active Camera, lit by one sun and an ambient share, fogged by the
// world's RenderSettings; the water plane ripples with game time; shapes
// with alpha below 1 are drawn last, farthest first.

#include <epoxy/gl.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/world.h"
#include "platform/window/meshes.h"
#include "platform/window/texture_cache.h"

namespace window {

struct Viewport {
  int x = 0, y = 0, width = 1, height = 1;  // GL pixels (origin bottom left)
};

class SceneRenderer {
 public:
  // False (with the reason in `error`) when the shaders do not build.
  bool Init(std::string* error);
  ~SceneRenderer();

  // Draws the world's shapes into `viewport`; returns the draw calls made.
  int Draw(engine::World& world, Viewport viewport, TextureCache& textures);

 private:
  struct Instance {
    float model[16];
    float color[4];
  };
  struct Item {
    int kind;
    GLuint texture;
    bool water;
    float distance;  // from the camera (transparent ones)
    Instance instance;
  };
  int DrawItems(std::vector<Item>& items, std::size_t begin, std::size_t end);

  GLuint program_ = 0;
  std::array<GLuint, kShapeKinds> vaos_{}, meshes_{};
  std::array<GLsizei, kShapeKinds> counts_{};
  GLuint instances_ = 0;
  GLint u_view_proj_ = -1, u_camera_ = -1, u_sun_ = -1, u_light_ = -1, u_fog_color_ = -1, u_fog_density_ = -1,
        u_time_ = -1, u_water_ = -1, u_textured_ = -1, u_ripple_ = -1;
  std::vector<Item> opaque_, transparent_;
  std::vector<Instance> upload_;
};

}  // namespace window
