#pragma once
// The river segment templates. Each is laid along z from its origin at
// x = 0, y = 0 and is 31.1 long, the distance at which the next segment is
// created; its water and banks reach 3 units back under the previous one so
// the river never shows a gap.

#include <vector>

#include "platform/engine/engine.h"

namespace scenes::run {

// The calm water the boat starts on: banks and scenery, nothing to hit or take.
engine::Template StartSegment();
// The segments a run is made of, drawn at random.
std::vector<engine::Template> SegmentTemplates();

}  // namespace scenes::run
