#pragma once
// The 3D pass: every shown Shape as an instanced, flat-shaded mesh (its
// model, else the unit mesh of its kind) seen by the active Camera, lit by
// one sun and an ambient share, fogged by the world's RenderSettings; the
// water plane ripples with game time; shapes with alpha below 1 are drawn
// last, farthest first. Models are read from their folder once, at Init;
// a model with morph targets gets one mesh per set of weights it is shown with.

#include <epoxy/gl.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/world.h"
#include "platform/window/meshes.h"
#include "platform/window/models.h"
#include "platform/window/texture_cache.h"

namespace window {

struct Viewport {
  int x = 0, y = 0, width = 1, height = 1;  // GL pixels (origin bottom left)
};

class SceneRenderer {
 public:
  // False (with the reason in `error`) when the shaders do not build. The
  // models of `models_folder` are loaded; one that cannot be is logged and
  // its shapes are drawn as their kind.
  bool Init(std::string* error, const std::filesystem::path& models_folder = {},
            const std::function<void(const std::string&)>& log = {});
  // The names of the models loaded.
  std::vector<std::string> ModelNames() const;
  // Draws the model `name` alone into `viewport` of the bound framebuffer,
  // seen from in front, a little above and to the right, filling the view,
  // on a transparent background; false when there is no such model.
  bool DrawPicture(const std::string& name, Viewport viewport);
  ~SceneRenderer();

  // Draws the world's shapes into `viewport`; returns the draw calls made.
  int Draw(engine::World& world, Viewport viewport, TextureCache& textures);

 private:
  struct Instance {
    float model[16];
    float color[4];
  };
  struct Item {
    int mesh;  // index into meshes_
    GLuint texture;
    bool water;
    float distance;  // from the camera (transparent ones)
    Instance instance;
  };
  int DrawItems(std::vector<Item>& items, std::size_t begin, std::size_t end);
  // Sets up the program, light and fog for a pass seen through `view_proj` from `eye`.
  void BeginPass(const float* view_proj, engine::Vec3 eye, const engine::RenderSettings& fog, double time);
  // The pass's depth and face state before opaque items are drawn, and after the pass.
  void BeginOpaque();
  void EndPass();
  // A GPU mesh made from `data`; returns its index in meshes_.
  int Upload(const MeshData& data);
  // The mesh a shape is drawn with.
  int MeshOf(const engine::Shape& shape);

  struct GpuMesh {
    GLuint vao = 0, vbo = 0;
    GLsizei count = 0;
  };
  struct LoadedModel {
    Model model;
    int mesh = -1;                                   // with no morph blended in
    std::map<std::vector<float>, int> morphed;       // by the shown weights
    engine::Vec3 low{}, high{};                      // the corners' bounds
  };
  GLuint program_ = 0;
  std::vector<GpuMesh> meshes_;  // the shape kinds first, then the models
  std::map<std::string, LoadedModel, std::less<>> models_;
  std::function<void(const std::string&)> log_;
  std::set<std::string, std::less<>> missing_;  // model names asked for and not loaded (logged once)
  GLuint instances_ = 0;
  GLint u_view_proj_ = -1, u_camera_ = -1, u_sun_ = -1, u_light_ = -1, u_fog_color_ = -1, u_fog_density_ = -1,
        u_time_ = -1, u_water_ = -1, u_textured_ = -1, u_ripple_ = -1;
  std::vector<Item> opaque_, transparent_;
  std::vector<Instance> upload_;
};

}  // namespace window
