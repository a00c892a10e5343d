#pragma once

#include "chart/ScaleState.h"
#include "meter/ReadingState.h"

// What the per-frame sequence reads and writes, shared with the parts that show the reading:
// the reading with the separators it is shown with, and the scale it is shown on. Each part is
// handed the piece it reads.
struct DisplayState : ReadingState, ScaleState
{
};
