/*
 * Keeps one growing list of weights and copies the whole list to the object's Shape after a set.
 */
#include "game/appearance/SkinnedMesh.h"

#include <stdexcept>

void SkinnedMesh::SetBlendShapeWeight(int index, float weight) {
  if (index < 0 || index > 64) throw std::out_of_range("blend shape index");
  // On an empty list, index 3 makes four entries, the first three 0.
  if (static_cast<std::size_t>(index) >= blend_shape_weights.size()) blend_shape_weights.resize(index + 1, 0.0f);
  blend_shape_weights[index] = weight;
  // The shape on the same object shows the model blended so.
  if (engine::Shape* shape = Object().GetComponent<engine::Shape>().Get()) shape->blend_weights = blend_shape_weights;
}

float SkinnedMesh::GetBlendShapeWeight(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= blend_shape_weights.size()) return 0;
  return blend_shape_weights[index];
}
