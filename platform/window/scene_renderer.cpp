/*
 * Draws the world's shapes as instanced meshes, and single models as pictures, with one shader
 * program. Init must succeed first: it builds the program and uploads the meshes, which are
 * referred to by index from then on. Draw turns each shape into an Item, sorts the items and
 * passes them to DrawItems, which merges equal neighbours into one call; DrawPicture sends a
 * single item down the same path. BeginPass and BeginOpaque set the uniforms and GL state before
 * the items are drawn, and EndPass puts back part of that state.
 */
#include "platform/window/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/window/gl_program.h"
#include "platform/window/look.h"
#include "platform/window/mat4.h"

namespace window {

namespace {

// Locations 3 to 6 carry the columns of the instance's matrix and 7 its colour; 0, 1, 2 and 8
// belong to the mesh corner. Upload and DrawItems use the same numbers, so they must change
// together. Normals go through the inverse transpose because a shape scaled unevenly would
// otherwise tilt them off its faces.
const char* kVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_model0;
layout(location = 4) in vec4 a_model1;
layout(location = 5) in vec4 a_model2;
layout(location = 6) in vec4 a_model3;
layout(location = 7) in vec4 a_color;
layout(location = 8) in vec4 a_vertex_color;
uniform mat4 u_view_proj;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
void main() {
  mat4 model = mat4(a_model0, a_model1, a_model2, a_model3);
  vec4 world = model * vec4(a_position, 1.0);
  v_world = world.xyz;
  v_normal = transpose(inverse(mat3(model))) * a_normal;
  v_uv = a_uv;
  v_color = a_color * a_vertex_color;
  gl_Position = u_view_proj * world;
}
)";

// u_light holds the ambient share and the sun's share; u_sun points the way the light travels,
// hence the minus sign. u_ripple holds strength, density and speed. Fog fades by distance: at
// density 0.01 and distance 100, exp(-1) leaves about 37 % of the shape's own colour. Fog changes
// the colour only, never the alpha.
const char* kFragment = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
uniform vec3 u_camera;
uniform vec3 u_sun;
uniform vec2 u_light;
uniform vec4 u_fog_color;
uniform float u_fog_density;
uniform float u_time;
uniform int u_water;
uniform int u_textured;
uniform vec3 u_ripple;
uniform sampler2D u_texture;
out vec4 out_color;
void main() {
  vec4 base = v_color;
  if (u_textured == 1) base *= texture(u_texture, v_uv);
  vec3 n = normalize(v_normal);
  float lit = u_light.x + u_light.y * max(dot(n, -u_sun), 0.0);
  vec3 color = base.rgb * lit;
  if (u_water == 1) {
    vec2 p = v_world.xz * u_ripple.y;
    float t = u_time * u_ripple.z;
    float wave = sin(p.x * 1.3 + p.y * 0.4 + t) * 0.5 + sin(p.y * 2.1 - p.x * 0.7 + t * 1.7) * 0.5;
    float crest = smoothstep(0.55, 0.95, wave);
    color = color * (1.0 - u_ripple.x * 0.5 + u_ripple.x * wave * 0.5) + vec3(crest * u_ripple.x * 1.6);
  }
  if (u_fog_density > 0.0) {
    float d = distance(v_world, u_camera);
    float f = exp(-u_fog_density * d);
    color = mix(u_fog_color.rgb, color, clamp(f, 0.0, 1.0));
  }
  out_color = vec4(color, base.a);
}
)";

}  // namespace

// Needs a current GL context. Later calls rely on the order here: the program first, then the
// shape kinds, then the models.
bool SceneRenderer::Init(std::string* error, const std::filesystem::path& models_folder,
                         const std::function<void(const std::string&)>& log) {
  // An empty function is replaced by one that does nothing, so log_ can be called without a check.
  log_ = log ? log : [](const std::string&) {};
  program_ = BuildProgram(kVertex, kFragment, error);
  if (!program_) return false;
  u_view_proj_ = glGetUniformLocation(program_, "u_view_proj");
  u_camera_ = glGetUniformLocation(program_, "u_camera");
  u_sun_ = glGetUniformLocation(program_, "u_sun");
  u_light_ = glGetUniformLocation(program_, "u_light");
  u_fog_color_ = glGetUniformLocation(program_, "u_fog_color");
  u_fog_density_ = glGetUniformLocation(program_, "u_fog_density");
  u_time_ = glGetUniformLocation(program_, "u_time");
  u_water_ = glGetUniformLocation(program_, "u_water");
  u_textured_ = glGetUniformLocation(program_, "u_textured");
  u_ripple_ = glGetUniformLocation(program_, "u_ripple");
  glUseProgram(program_);
  // The sampler reads texture unit 0, the unit BeginPass makes active.
  glUniform1i(glGetUniformLocation(program_, "u_texture"), 0);

  glGenBuffers(1, &instances_);
  // The kinds are uploaded before anything else, so a kind's number is also its index in meshes_.
  // MeshOf returns the kind directly and depends on this.
  for (int k = 0; k < kShapeKinds; ++k) Upload(MakeMesh(static_cast<engine::ShapeKind>(k)));
  if (!models_folder.empty()) {
    for (auto& [name, model] : LoadModels(models_folder, log_)) {
      // The corners stay in memory beside the GPU mesh because MeshOf blends morphs from them
      // later.
      LoadedModel loaded{std::move(model), -1, {}, {}, {}};
      loaded.mesh = Upload(loaded.model.mesh);
      const auto& corners = loaded.model.mesh.vertices;
      // The first corner can be read without a check, since LoadModel refuses a model that has
      // none.
      loaded.low = loaded.high = {corners[0].position[0], corners[0].position[1], corners[0].position[2]};
      for (const MeshVertex& v : corners) {
        loaded.low = {std::min(loaded.low.x, v.position[0]), std::min(loaded.low.y, v.position[1]),
                      std::min(loaded.low.z, v.position[2])};
        loaded.high = {std::max(loaded.high.x, v.position[0]), std::max(loaded.high.y, v.position[1]),
                       std::max(loaded.high.z, v.position[2])};
      }
      models_.emplace(name, std::move(loaded));
    }
    log_("models: " + std::to_string(models_.size()) + " loaded from " + models_folder.string());
  }
  glBindVertexArray(0);
  return true;
}

std::vector<std::string> SceneRenderer::ModelNames() const {
  std::vector<std::string> names;
  for (const auto& [name, model] : models_) names.push_back(name);
  return names;
}

// Makes a vertex array whose corner attributes read from a new static buffer. The index is
// returned rather than a reference, because meshes_ may move its elements when it grows. The
// vertex array is left bound, so callers unbind it.
int SceneRenderer::Upload(const MeshData& data) {
  GpuMesh gpu;
  gpu.count = static_cast<GLsizei>(data.vertices.size());
  glGenVertexArrays(1, &gpu.vao);
  glGenBuffers(1, &gpu.vbo);
  glBindVertexArray(gpu.vao);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
               data.vertices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
  glEnableVertexAttribArray(8);
  glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<void*>(offsetof(MeshVertex, color)));
  // Attributes 3 to 7 advance once per instance instead of once per corner. They get no buffer
  // here; DrawItems points them at its instance data before each draw.
  for (GLuint a = 3; a <= 7; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  meshes_.push_back(gpu);
  return static_cast<int>(meshes_.size()) - 1;
}

// Chooses among three meshes: the unit mesh of the shape's kind, the model as loaded, or the model
// blended with the shape's weights. May upload a new mesh, so it runs while Draw gathers items and
// not during the pass.
int SceneRenderer::MeshOf(const engine::Shape& shape) {
  const int kind = std::clamp(static_cast<int>(shape.kind), 0, kShapeKinds - 1);
  if (shape.model.empty()) return kind;
  auto it = models_.find(shape.model);
  if (it == models_.end()) {
    // The insert succeeds only the first time a name is seen, which limits the log to one line per
    // missing model.
    if (missing_.insert(shape.model).second) log_("models: no model \"" + shape.model + "\"; drawn as its kind");
    return kind;
  }
  LoadedModel& loaded = it->second;
  if (loaded.model.morph_targets.empty() || shape.blend_weights.empty()) return loaded.mesh;
  std::vector<float> weights;
  bool any = false;
  // A shape's weights run from 0 to 100 while Morphed takes 0 to 1. Both 33.2 and 33.4 become 0.33
  // and so share one mesh.
  for (float w : shape.blend_weights) {
    // Whole percent steps: a morph shown at a steady weight is made once.
    weights.push_back(std::round(std::clamp(w, 0.0f, 100.0f)) / 100.0f);
    any = any || weights.back() > 0;
  }
  // With every weight rounded to zero the loaded mesh already has the right form, so no copy is
  // made.
  if (!any) return loaded.mesh;
  // The rounded weights are the key, and -1 only holds the place until the upload below. Blended
  // meshes are kept until the renderer is destroyed, so a morph in motion adds one for each new
  // set of weights.
  auto [at, made] = loaded.morphed.try_emplace(weights, -1);
  if (made) {
    at->second = Upload(Morphed(loaded.model, weights));
    glBindVertexArray(0);
  }
  return at->second;
}

// A zero program_ means that Init built nothing to free. Otherwise the GL context must still be
// current here.
SceneRenderer::~SceneRenderer() {
  if (!program_) return;
  glDeleteProgram(program_);
  for (const GpuMesh& mesh : meshes_) {
    glDeleteVertexArrays(1, &mesh.vao);
    glDeleteBuffers(1, &mesh.vbo);
  }
  glDeleteBuffers(1, &instances_);
}

// Clears the viewport, sorts the visible shapes into opaque and transparent lists, then draws the
// opaque ones first so that the transparent ones blend over them.
int SceneRenderer::Draw(engine::World& world, Viewport viewport, TextureCache& textures) {
  auto camera = world.FindComponent<engine::Camera>();
  glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
  // glClear ignores the viewport; the scissor box keeps it from wiping the rest of the
  // framebuffer.
  glEnable(GL_SCISSOR_TEST);
  glScissor(viewport.x, viewport.y, viewport.width, viewport.height);
  engine::Color bg = camera ? camera->background : world.GetRender().fog_color;
  glClearColor(bg.r, bg.g, bg.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  // Without a camera the area is still cleared, to the fog colour, and no calls are counted.
  if (!camera) return 0;

  const engine::World::Pose eye = world.WorldPose(camera->Object().Id());
  const float aspect = static_cast<float>(viewport.width) / static_cast<float>(std::max(viewport.height, 1));
  // The projection needs a near plane above zero and a far plane beyond it: near 0.1 with far 0 is
  // drawn as 0.1 to 0.2.
  const float near_plane = std::max(camera->near_plane, 0.001f);
  const float far_plane = std::max(camera->far_plane, near_plane * 2);
  const Mat4 view_proj = Mat4::Perspective(camera->horizontal_fov, aspect, near_plane, far_plane) *
                         Mat4::View(eye.position, eye.rotation);

  opaque_.clear();
  transparent_.clear();
  world.ForEachComponent<engine::Shape>([&](const engine::Shape& shape) {
    if (shape.color.a <= 0) return;
    engine::Obj object = shape.Object();
    const engine::World::Pose pose = world.WorldPose(object.Id());
    Item item{};
    item.mesh = MeshOf(shape);
    item.texture = textures.Get(shape.texture);
    // Only a Plane whose object bears the water's name ripples; another shape with that name is
    // drawn as usual.
    item.water = shape.kind == engine::ShapeKind::Plane && object.Name() == look::kWaterName;
    Mat4 model = Mat4::Pose(pose.position, pose.rotation, engine::Vec3::Scale(pose.scale, shape.size));
    std::memcpy(item.instance.model, model.m.data(), sizeof item.instance.model);
    item.instance.color[0] = shape.color.r;
    item.instance.color[1] = shape.color.g;
    item.instance.color[2] = shape.color.b;
    item.instance.color[3] = std::min(shape.color.a, 1.0f);
    // Alpha of 1 or more counts as opaque, so only shapes that really blend pay for sorting by
    // distance.
    if (shape.color.a < 1) {
      // The distance is to the shape's position, not to its nearest face, so large overlapping
      // transparent shapes are ordered by their centres.
      item.distance = engine::Distance(pose.position, eye.position);
      transparent_.push_back(item);
    } else {
      opaque_.push_back(item);
    }
  });
  // Opaque ones grouped by mesh and texture, so each group is one draw.
  std::sort(opaque_.begin(), opaque_.end(), [](const Item& a, const Item& b) {
    // DrawItems merges neighbours only, so items that agree in mesh, water and texture have to end
    // up side by side. The order of the keys affects only which groups come first.
    if (a.mesh != b.mesh) return a.mesh < b.mesh;
    if (a.water != b.water) return a.water < b.water;
    return a.texture < b.texture;
  });
  // Blending needs the farthest first. The stable sort keeps shapes at equal distance in the order
  // the world listed them.
  std::stable_sort(transparent_.begin(), transparent_.end(),
                   [](const Item& a, const Item& b) { return a.distance > b.distance; });

  BeginPass(view_proj.m.data(), eye.position, world.GetRender(), world.GetTime().time);
  BeginOpaque();
  int calls = DrawItems(opaque_, 0, opaque_.size());
  if (!transparent_.empty()) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Transparent shapes are still hidden by nearer opaque ones but do not write depth, so they
    // cannot hide each other. Depth writes must come back on afterwards, because glClear leaves
    // the depth buffer alone while they are off.
    glDepthMask(GL_FALSE);
    calls += DrawItems(transparent_, 0, transparent_.size());
    glDepthMask(GL_TRUE);
  }
  EndPass();
  return calls;
}

// Makes the program current and sets the uniforms shared by the whole pass. The water and texture
// switches are left to DrawItems, which sets them for each group.
void SceneRenderer::BeginPass(const float* view_proj, engine::Vec3 eye, const engine::RenderSettings& fog,
                              double time) {
  glUseProgram(program_);
  glUniformMatrix4fv(u_view_proj_, 1, GL_FALSE, view_proj);
  glUniform3f(u_camera_, eye.x, eye.y, eye.z);
  engine::Vec3 sun = look::kSunDirection.Normalized();
  glUniform3f(u_sun_, sun.x, sun.y, sun.z);
  glUniform2f(u_light_, look::kAmbient, look::kSun);
  glUniform4f(u_fog_color_, fog.fog_color.r, fog.fog_color.g, fog.fog_color.b, 1);
  // A density of zero is how the shader is told that there is no fog.
  glUniform1f(u_fog_density_, fog.fog ? std::max(fog.fog_density, 0.0f) : 0.0f);
  // Wrapped before it becomes a float: near 10000 a float still resolves about a thousandth of a
  // second, and much larger times would make the ripples move in jerks.
  glUniform1f(u_time_, static_cast<float>(std::fmod(time, 10000.0)));
  glUniform3f(u_ripple_, look::kRippleStrength, look::kRippleDensity, look::kRippleSpeed);
  glActiveTexture(GL_TEXTURE0);
}

void SceneRenderer::BeginOpaque() {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Faces turned away are not drawn. The meshes wind counter-clockwise seen
  // from outside in the world's axes; the view's flip of z makes that
  // clockwise on the screen.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  // Draw leaves blending on after its transparent items, so it is switched off here for the next
  // pass.
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

// Leaves depth testing and culling off for flat drawing that follows. The program stays current
// and blending stays as it was.
void SceneRenderer::EndPass() {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(0);
}

// Frames the model by the sphere around its bounding box, so it fits whatever its proportions, and
// draws it through the same pass as the world. The caller binds the framebuffer, which needs a
// depth buffer for the faces to hide each other properly.
bool SceneRenderer::DrawPicture(const std::string& name, Viewport viewport) {
  auto it = models_.find(name);
  if (it == models_.end()) return false;
  const LoadedModel& loaded = it->second;
  const engine::Vec3 centre = (loaded.low + loaded.high) / 2.0f;
  // The floor keeps the distance and the clipping planes above zero for a model whose corners all
  // coincide.
  const float radius = std::max(engine::Distance(loaded.low, loaded.high) / 2, 0.01f);
  constexpr float kFov = 30;
  const engine::Vec3 towards = engine::Vec3{0.55f, 0.45f, 1.0f}.Normalized();
  // The sphere touches the edges of the view at radius / sin(half the angle), and 2 % is added as
  // a margin. Radius 1 gives 1 / sin(15°) * 1.02, about 3.94; the planes at 0.39 and 11.8 then
  // hold the whole sphere, which reaches from 2.94 to 4.94.
  const float distance = radius / std::sin(kFov * 3.14159265f / 360) * 1.02f;
  const engine::Vec3 eye = centre + towards * distance;
  const engine::Quat facing = engine::Quat::LookRotation(-towards);
  const Mat4 view_proj = Mat4::Perspective(kFov, 1, distance * 0.1f, distance * 3) * Mat4::View(eye, facing);

  glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
  glEnable(GL_SCISSOR_TEST);
  glScissor(viewport.x, viewport.y, viewport.width, viewport.height);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  engine::RenderSettings no_fog;
  no_fog.fog = false;
  BeginPass(view_proj.m.data(), eye, no_fog, 0);
  BeginOpaque();
  // The item starts zeroed, so it has no texture and is not water. Its colour is set to white
  // below, which leaves the model's own colours unchanged.
  std::vector<Item> one(1);
  one[0].mesh = loaded.mesh;
  Mat4 model = Mat4::Pose({0, 0, 0}, engine::Quat::Identity(), {1, 1, 1});
  std::memcpy(one[0].instance.model, model.m.data(), sizeof one[0].instance.model);
  for (float& c : one[0].instance.color) c = 1;
  DrawItems(one, 0, 1);
  EndPass();
  return true;
}

// Uploads the instances of the range in one go, then makes one instanced draw for each run of
// items with equal mesh, texture and water. Items are taken in the order given, so the caller
// decides by sorting how much is merged.
int SceneRenderer::DrawItems(std::vector<Item>& items, std::size_t begin, std::size_t end) {
  if (begin >= end) return 0;
  upload_.clear();
  for (std::size_t i = begin; i < end; ++i) upload_.push_back(items[i].instance);
  // Has to stay bound through the loop: glVertexAttribPointer records the array buffer bound at
  // that moment, and binding a vertex array does not change it.
  glBindBuffer(GL_ARRAY_BUFFER, instances_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(upload_.size() * sizeof(Instance)), upload_.data(),
               GL_STREAM_DRAW);
  int calls = 0;
  std::size_t run = begin;
  while (run < end) {
    // Meshes A A B B B with the same texture give two calls, of 2 and 3 instances.
    std::size_t stop = run + 1;
    while (stop < end && items[stop].mesh == items[run].mesh && items[stop].texture == items[run].texture &&
           items[stop].water == items[run].water)
      ++stop;
    const Item& first = items[run];
    const GpuMesh& mesh = meshes_[static_cast<std::size_t>(first.mesh)];
    glBindVertexArray(mesh.vao);
    // Each run starts at its own byte offset in the shared buffer. An Instance is 20 floats, 80
    // bytes, so a run that begins at the third item starts at byte 160.
    const std::size_t base = (run - begin) * sizeof(Instance);
    for (GLuint col = 0; col < 4; ++col)
      glVertexAttribPointer(3 + col, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            reinterpret_cast<void*>(base + col * 4 * sizeof(float)));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(base + offsetof(Instance, color)));
    glUniform1i(u_water_, first.water ? 1 : 0);
    // Texture 0 turns sampling off in the shader, so whatever is still bound to the unit has no
    // effect.
    glUniform1i(u_textured_, first.texture ? 1 : 0);
    if (first.texture) glBindTexture(GL_TEXTURE_2D, first.texture);
    glDrawArraysInstanced(GL_TRIANGLES, 0, mesh.count,
                          static_cast<GLsizei>(stop - run));
    ++calls;
    run = stop;
  }
  return calls;
}

}  // namespace window
