#pragma once
// Bounds on images read from outside (gallery files, stored photos), so a
// hostile header cannot make the game allocate without limit.

#include <cstddef>
#include <cstdint>

namespace media {

// Largest image accepted, in pixels (a 48-megapixel camera photo fits).
inline constexpr std::uint64_t kMaxPixels = 50'000'000;
// Largest side accepted, in pixels.
inline constexpr int kMaxSide = 20'000;
// Largest image file read, in bytes.
inline constexpr std::size_t kMaxFileBytes = 256u * 1024u * 1024u;

// True when a width x height image is within the bounds above.
inline bool SizeAccepted(std::uint64_t width, std::uint64_t height) {
  return width > 0 && height > 0 && width <= static_cast<std::uint64_t>(kMaxSide) &&
         height <= static_cast<std::uint64_t>(kMaxSide) && width * height <= kMaxPixels;
}

}  // namespace media
