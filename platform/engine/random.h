#pragma once
// The world's random source: a seedable PCG32 generator with its own range
// mapping, so a seeded run replays exactly on every machine.

#include <cstdint>
#include <random>

namespace engine {

// A value from the system's entropy (getrandom): for seeds of runs that are
// not replayed on purpose, and for values other devices must not share.
inline std::uint64_t EntropyValue() {
  static std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) | device();
}

// An integer in [min, max) from the system's entropy, unbiased.
inline int EntropyRange(int min, int max) {
  if (max <= min) return min;
  static std::random_device device;
  return std::uniform_int_distribution<int>(min, max - 1)(device);
}

class Random {
 public:
  explicit Random(std::uint64_t seed = 0x853c49e6748fea9bULL) { Seed(seed); }

  // Restarts the sequence from `seed`.
  void Seed(std::uint64_t seed) {
    state_ = 0;
    inc_ = (seed << 1u) | 1u;
    Next();
    state_ += seed;
    Next();
  }
  // Uniform 32-bit value.
  std::uint32_t Next() {
    std::uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<std::uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
  }
  // Integer in [min, max); min when max <= min.
  int Range(int min, int max) {
    if (max <= min) return min;
    auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(max) - min);
    // Lemire's unbiased bounded draw.
    std::uint64_t m = static_cast<std::uint64_t>(Next()) * span;
    auto low = static_cast<std::uint32_t>(m);
    if (low < span) {
      std::uint32_t threshold = (-span) % span;
      while (low < threshold) {
        m = static_cast<std::uint64_t>(Next()) * span;
        low = static_cast<std::uint32_t>(m);
      }
    }
    return static_cast<int>(min + static_cast<std::int64_t>(m >> 32));
  }
  // Float in [min, max], both ends included.
  float Range(float min, float max) { return min + (max - min) * Value(); }
  // Float in [0, 1], both ends included.
  float Value() { return static_cast<float>(Next() >> 8) / static_cast<float>((1u << 24) - 1); }

 private:
  std::uint64_t state_ = 0, inc_ = 0;
};

}  // namespace engine
