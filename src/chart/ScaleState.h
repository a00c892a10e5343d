#pragma once

#include "chart/DialScale.h"

#include <QString>

// The scale the reading is shown on: its code and the dial's scale. The dial and the alarm
// limits read it; the frame sequence writes it for every reading.
struct ScaleState
{
    QString scaleCode = u"4"_qs;
    DialScale dialScale;
};
