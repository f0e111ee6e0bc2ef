/*
 * Builds the triangle list of a unit shape from its kind, with flat normals and no shared
 * vertices. MakeMesh fills a Builder directly or through Box, Revolve and Cap, and all of them end
 * in Triangle, which settles winding and normal. Corners can therefore come in either turning
 * order, as long as the outward vector points out of the shape.
 */
#include "platform/window/meshes.h"

#include <cmath>

#include "platform/engine/math.h"

namespace window {

namespace {

using engine::Vec3;

constexpr int kSides = 10;  // around round shapes
constexpr int kRings = 6;   // from pole to pole of a sphere
constexpr float kPi = 3.14159265358979f;

struct Builder {
  MeshData mesh;
  // Adds a triangle with its face normal, turned to face away from the origin
  // side given by `outward` (so every face is seen from outside).
  void Triangle(Vec3 a, Vec3 b, Vec3 c, Vec3 outward, float ua = 0, float va = 0, float ub = 1, float vb = 0,
                float uc = 1, float vc = 1) {
    Vec3 n = engine::Cross(b - a, c - a).Normalized();
    // A normal pointing against `outward` means the corners turn the wrong way. Two of them swap
    // together with their texture coordinates, so that winding, normal and picture stay in
    // agreement.
    if (engine::Dot(n, outward) < 0) {
      std::swap(b, c);
      std::swap(ub, uc);
      std::swap(vb, vc);
      n = -n;
    }
    if (n.Length() == 0) return;  // degenerate (a pole's sliver)
    Add(a, n, ua, va);
    Add(b, n, ub, vb);
    Add(c, n, uc, vc);
  }
  void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 outward) {
    Triangle(a, b, c, outward, 0, 0, 1, 0, 1, 1);
    Triangle(a, c, d, outward, 0, 0, 1, 1, 0, 1);
  }
  void Add(Vec3 p, Vec3 n, float u, float v) {
    mesh.vertices.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, {u, v}, {1, 1, 1, 1}});
  }
};

Vec3 Centroid(Vec3 a, Vec3 b, Vec3 c) { return (a + b + c) / 3.0f; }

void Box(Builder& b) {
  const float h = 0.5f;
  for (int axis = 0; axis < 3; ++axis) {
    for (int sign = -1; sign <= 1; sign += 2) {
      // Puts s and t on the two axes after the fixed one: on the y faces, s runs along z and t
      // along x.
      auto corner = [&](float s, float t) {
        float v[3];
        v[axis] = sign * h;
        v[(axis + 1) % 3] = s;
        v[(axis + 2) % 3] = t;
        return Vec3{v[0], v[1], v[2]};
      };
      Vec3 out{};
      (axis == 0 ? out.x : axis == 1 ? out.y : out.z) = static_cast<float>(sign);
      b.Quad(corner(-h, -h), corner(h, -h), corner(h, h), corner(-h, h), out);
    }
  }
}

// Point i of kSides around the y axis; i = kSides comes back to point 0, up to rounding, which
// closes the surface.
Vec3 Ring(int i, float radius, float y) {
  float a = 2 * kPi * i / kSides;
  return {radius * std::cos(a), y, radius * std::sin(a)};
}

// A ring-by-ring surface of revolution: `profile` gives (radius, y) from the
// bottom to the top.
void Revolve(Builder& b, const std::vector<std::pair<float, float>>& profile) {
  for (std::size_t r = 0; r + 1 < profile.size(); ++r) {
    auto [r0, y0] = profile[r];
    auto [r1, y1] = profile[r + 1];
    for (int i = 0; i < kSides; ++i) {
      Vec3 a = Ring(i, r0, y0), c = Ring(i + 1, r0, y0), d = Ring(i, r1, y1), e = Ring(i + 1, r1, y1);
      Vec3 mid{0, (y0 + y1) / 2, 0};
      // Where a ring has shrunk to a pole, two corners coincide and one triangle per side is left.
      // The direction from the band's middle on the axis to the centroid serves as outward.
      if (r0 > 0) b.Triangle(a, c, e, Centroid(a, c, e) - mid);
      if (r1 > 0) b.Triangle(a, e, d, Centroid(a, e, d) - mid);
    }
  }
}

void Cap(Builder& b, float radius, float y, float facing) {
  for (int i = 0; i < kSides; ++i) b.Triangle({0, y, 0}, Ring(i, radius, y), Ring(i + 1, radius, y), {0, facing, 0});
}

}  // namespace

MeshData MakeMesh(engine::ShapeKind kind) {
  Builder b;
  switch (kind) {
    case engine::ShapeKind::Box:
      Box(b);
      break;
    case engine::ShapeKind::Plane:
      b.Quad({-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}, {0, 1, 0});
      break;
    case engine::ShapeKind::Sphere: {
      std::vector<std::pair<float, float>> profile;
      for (int r = 0; r <= kRings; ++r) {
        // Latitude from -90 to 90 degrees in steps of 30: r = 1 is -60 degrees, with radius 0.25
        // and y about -0.433.
        float a = -kPi / 2 + kPi * r / kRings;
        profile.emplace_back(0.5f * std::cos(a), 0.5f * std::sin(a));
      }
      // The cosine at a pole comes out as a tiny value, not exactly 0, and Revolve's radius tests
      // need exact zeros.
      profile.front().first = profile.back().first = 0;
      Revolve(b, profile);
      break;
    }
    case engine::ShapeKind::Cylinder:
      Revolve(b, {{0.5f, -0.5f}, {0.5f, 0.5f}});
      Cap(b, 0.5f, -0.5f, -1);
      Cap(b, 0.5f, 0.5f, 1);
      break;
    case engine::ShapeKind::Capsule: {
      // Half-sphere ends of a quarter of the height each around a straight middle.
      std::vector<std::pair<float, float>> profile;
      for (int r = 0; r <= kRings / 2; ++r) {
        float a = -kPi / 2 + (kPi / 2) * r / (kRings / 2);
        profile.emplace_back(0.5f * std::cos(a), -0.25f + 0.25f * std::sin(a));
      }
      // The lower half ends at (0.5, -0.25) and this one starts at (0.5, 0.25); Revolve joins the
      // two points into the straight side.
      for (int r = 0; r <= kRings / 2; ++r) {
        float a = (kPi / 2) * r / (kRings / 2);
        profile.emplace_back(0.5f * std::cos(a), 0.25f + 0.25f * std::sin(a));
      }
      profile.front().first = profile.back().first = 0;
      Revolve(b, profile);
      break;
    }
    case engine::ShapeKind::Cone:
      Revolve(b, {{0.5f, -0.5f}, {0, 0.5f}});
      Cap(b, 0.5f, -0.5f, -1);
      break;
  }
  return std::move(b.mesh);
}

}  // namespace window
