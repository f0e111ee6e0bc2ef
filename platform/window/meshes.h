#pragma once
// Low-poly meshes of the engine's shape kinds: one unit mesh per kind
// (extent 1 along each axis, centred on the origin), flat-shaded: every
// triangle has its own three vertices carrying the face's normal. Models
// read from files (models.h) share the vertex layout.

#include <vector>

#include "platform/engine/presentation.h"

namespace window {

struct MeshVertex {
  float position[3];
  float normal[3];
  float uv[2];
  float color[4] = {1, 1, 1, 1};  // the corner's own colour (white on the shape kinds)
};

struct MeshData {
  std::vector<MeshVertex> vertices;  // three per triangle
};

// The unit mesh of `kind`. Planes lie in x/z facing +y; round shapes stand
// along y (a cylinder's caps at y = +-0.5, a cone's apex at +0.5).
MeshData MakeMesh(engine::ShapeKind kind);

inline constexpr int kShapeKinds = 6;

}  // namespace window
