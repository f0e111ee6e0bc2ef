#pragma once
// Drawing an image stretched over a target of another size, as a renderer
// draws a texture over a whole render target: the aspect ratio is not kept.

#include "platform/engine/presentation.h"

namespace media {

// `source` (RGB or RGBA) drawn over a width x height RGB target with bilinear
// filtering, sampling at pixel centres; an empty source gives a black target.
engine::Texture StretchBilinear(const engine::Texture& source, int width, int height);

}  // namespace media
