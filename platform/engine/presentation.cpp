/*
 * Averages the stored magnitudes into the requested number of bands of near-equal width.
 */
#include "platform/engine/presentation.h"

#include <algorithm>

namespace engine {

std::vector<float> Audio::Spectrum(std::size_t bands) const {
  if (spectrum_.empty() || bands == 0) return std::vector<float>(bands, output_level_);
  std::vector<float> out(bands, 0);
  const std::size_t n = spectrum_.size();
  for (std::size_t b = 0; b < bands; ++b) {
    // With more bands than magnitudes, max keeps ranges one wide: four bands over two magnitudes
    // read indices 0, 0, 1, 1.
    std::size_t from = b * n / bands, to = std::max(from + 1, (b + 1) * n / bands);
    float sum = 0;
    for (std::size_t i = from; i < to && i < n; ++i) sum += spectrum_[i];
    out[b] = sum / static_cast<float>(to - from);
  }
  return out;
}

}  // namespace engine
