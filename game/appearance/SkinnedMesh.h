#pragma once
// A skinned mesh's blend shapes: one weight (0 to 100) per shape, as
// presentation state for the renderer (the object's Shape shows its model
// blended by them). The body morphs between its male (shape 1 at 0) and
// female (shape 1 at 100) form this way.

#include <vector>

#include "platform/engine/engine.h"

class SkinnedMesh : public engine::Component {
 public:
  std::vector<float> blend_shape_weights;  // by blend shape index

  // Sets the weight of blend shape `index` (the list grows to hold it).
  void SetBlendShapeWeight(int index, float weight);
  // The weight of blend shape `index`, 0 for a shape never set.
  float GetBlendShapeWeight(int index) const;
};
