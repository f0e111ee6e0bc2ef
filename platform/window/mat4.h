#pragma once
// A 4x4 matrix in GL's column-major order, for the renderer's transforms.

#include <array>
#include <cmath>

#include "platform/engine/math.h"

namespace window {

struct Mat4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float& At(int row, int col) { return m[static_cast<std::size_t>(col * 4 + row)]; }
  float At(int row, int col) const { return m[static_cast<std::size_t>(col * 4 + row)]; }

  friend Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += a.At(i, k) * b.At(k, j);
        r.At(i, j) = s;
      }
    return r;
  }

  // Translation * rotation * scale.
  static Mat4 Pose(engine::Vec3 position, engine::Quat q, engine::Vec3 scale) {
    engine::Vec3 x = q * engine::Vec3{1, 0, 0}, y = q * engine::Vec3{0, 1, 0}, z = q * engine::Vec3{0, 0, 1};
    Mat4 r;
    r.m = {x.x * scale.x, x.y * scale.x, x.z * scale.x, 0, y.x * scale.y, y.y * scale.y, y.z * scale.y, 0,
           z.x * scale.z, z.y * scale.z, z.z * scale.z, 0, position.x,    position.y,    position.z,    1};
    return r;
  }

  // World to camera for a camera at `position` turned by `q` that looks
  // along its +z with +y up; GL's camera looks along -z, so z is flipped.
  static Mat4 View(engine::Vec3 position, engine::Quat q) {
    engine::Vec3 x = q * engine::Vec3{1, 0, 0}, y = q * engine::Vec3{0, 1, 0}, z = q * engine::Vec3{0, 0, 1};
    Mat4 r;
    r.m = {x.x, y.x, -z.x, 0, x.y, y.y, -z.y, 0, x.z, y.z, -z.z, 0,
           -engine::Dot(x, position), -engine::Dot(y, position), engine::Dot(z, position), 1};
    return r;
  }

  // Perspective from the horizontal field of view (degrees) and width / height.
  static Mat4 Perspective(float horizontal_fov, float aspect, float near_plane, float far_plane) {
    float fov = std::clamp(horizontal_fov, 1.0f, 179.0f) * engine::kDegToRad;
    float fx = 1.0f / std::tan(fov / 2), fy = fx * aspect;
    Mat4 r;
    r.m = {fx, 0, 0, 0, 0, fy, 0, 0, 0, 0, (far_plane + near_plane) / (near_plane - far_plane), -1,
           0,  0, 2 * far_plane * near_plane / (near_plane - far_plane), 0};
    return r;
  }

  // Canvas pixels (origin top left, y down) to clip space.
  static Mat4 Ortho(float width, float height) {
    Mat4 r;
    r.m = {2 / width, 0, 0, 0, 0, -2 / height, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
    return r;
  }
};

}  // namespace window
