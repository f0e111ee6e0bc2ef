#pragma once
// The whole engine layer in one include.

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/input.h"
#include "platform/engine/math.h"
#include "platform/engine/presentation.h"
#include "platform/engine/routine.h"
#include "platform/engine/widgets.h"
#include "platform/engine/world.h"
