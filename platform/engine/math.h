/*
 * Does the geometry for positions and orientations, with small types passed by value. A rotation
 * is built from an axis and angle, from Euler angles or from a viewing direction; `*` combines two
 * rotations or turns a vector, and EulerAngles() leads back to degrees. Turning, inverting and
 * reading angles all assume a unit quaternion. Long chains of products drift from unit length
 * through rounding, and Normalized() restores it.
 */
#pragma once
// Small vector and rotation types: positions in world units, rotations as
// unit quaternions, Euler angles in degrees applied z, then x, then y.

#include <algorithm>
#include <cmath>

namespace engine {

inline constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
inline constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;

struct Vec2 {
  float x = 0, y = 0;
  friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
  friend bool operator==(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }
  float Length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
  friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
  friend Vec3 operator*(float s, Vec3 a) { return a * s; }
  friend Vec3 operator/(Vec3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
  Vec3& operator+=(Vec3 b) { return *this = *this + b; }
  Vec3& operator-=(Vec3 b) { return *this = *this - b; }
  friend bool operator==(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  Vec3 Normalized() const {
    float l = Length();
    // A vector too short to have a direction gives zero instead of a division by almost nothing.
    return l > 1e-12f ? *this / l : Vec3{};
  }
  static Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
};

inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Order matters: x cross y is +z, y cross x is -z.
inline Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  static Quat Identity() { return {}; }
  // Rotation by `degrees` about the unit `axis`.
  static Quat AngleAxis(float degrees, Vec3 axis) {
    Vec3 a = axis.Normalized();
    // Quaternions hold half the angle: 90 degrees about y gives roughly (0, 0.707, 0, 0.707).
    float h = degrees * kDegToRad * 0.5f, s = std::sin(h);
    return {a.x * s, a.y * s, a.z * s, std::cos(h)};
  }
  // Euler angles in degrees: about z, then x, then y (world axes).
  static Quat Euler(Vec3 d) {
    // The rightmost factor acts first, hence z, x, y reads backwards here.
    return AngleAxis(d.y, {0, 1, 0}) * AngleAxis(d.x, {1, 0, 0}) * AngleAxis(d.z, {0, 0, 1});
  }
  static Quat Euler(float x, float y, float z) { return Euler(Vec3{x, y, z}); }
  // The rotation whose forward (+z) looks along `forward` with +y kept up.
  static Quat LookRotation(Vec3 forward, Vec3 up = {0, 1, 0});

  // Euler angles in degrees (each in [0, 360)), the inverse of Euler().
  Vec3 EulerAngles() const;

  friend Quat operator*(Quat a, Quat b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
  }
  friend Vec3 operator*(Quat q, Vec3 v) {
    Vec3 u{q.x, q.y, q.z};
    // Gives the same result as q * v * inverse(q) with fewer multiplications. For 90 degrees about
    // y and v = (0, 0, 1), t is (1.414, 0, 0) and the sum is (1, 0, 0).
    Vec3 t = 2.0f * Cross(u, v);
    return v + q.w * t + Cross(u, t);
  }
  // Compares components exactly, so q and its negation differ although they are the same rotation.
  friend bool operator==(Quat a, Quat b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
  // Flipping the vector part inverts only a unit quaternion, as there is no division by the
  // squared length.
  Quat Inverse() const { return {-x, -y, -z, w}; }
  Quat Normalized() const {
    float l = std::sqrt(x * x + y * y + z * z + w * w);
    return l > 1e-12f ? Quat{x / l, y / l, z / l, w / l} : Quat{};
  }
};

inline Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = forward.Normalized();
  if (f.Length() < 1e-6f) return {};
  Vec3 r = Cross(up, f);
  // Looking straight along `up` leaves no sideways direction, so the x axis stands in for `up`.
  if (r.Length() < 1e-6f) r = Cross(Vec3{1, 0, 0}, f);
  r = r.Normalized();
  Vec3 u = Cross(f, r);
  // Rotation matrix with columns r, u, f to quaternion.
  float m00 = r.x, m01 = u.x, m02 = f.x, m10 = r.y, m11 = u.y, m12 = f.y, m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quat q;
  if (trace > 0) {
    // Here s is 4w. Forward (1, 0, 0) has trace 1, so s is 2.828 and both y and w come out as
    // 0.707.
    float s = std::sqrt(trace + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    // With a trace of zero or less, the largest diagonal entry picks the divisor, keeping it away
    // from zero. Forward (0, 0, -1) lands here with s = 4 and y = 1, a half turn.
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.Normalized();
}

inline Vec3 Quat::EulerAngles() const {
  // Inverse of y * x * z: pitch from the rotated up/forward vectors.
  float sinx = 2.0f * (w * x - y * z);
  // Rounding can push the value just past 1, where asin would return NaN.
  sinx = std::clamp(sinx, -1.0f, 1.0f);
  float ex = std::asin(sinx);
  float ey, ez;
  // Near 90 degrees of pitch, y and z turn about almost the same axis, so the other branch sets z
  // to 0 and gives the whole turn to y.
  if (std::fabs(sinx) < 0.9999f) {
    ey = std::atan2(2.0f * (w * y + x * z), 1.0f - 2.0f * (x * x + y * y));
    ez = std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (x * x + z * z));
  } else {
    ey = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));
    ez = 0;
  }
  auto wrap = [](float rad) {
    float d = rad * kRadToDeg;
    d = std::fmod(d, 360.0f);
    // fmod keeps the sign, so -90 becomes 270. Angles may differ from those given to Euler() yet
    // mean the same rotation: (120, 0, 0) reads back as about (60, 180, 180).
    if (d < 0) d += 360.0f;
    return d;
  };
  return {wrap(ex), wrap(ey), wrap(ez)};
}

struct Color {
  // Defaults to white with `a` at 1; nothing here clamps the channels.
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
};

}  // namespace engine
