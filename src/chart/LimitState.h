#pragma once

#include <QString>

// The alarm limits, in display counts, and the min/max tracker.
struct LimitState
{
    float UpperLimit = 4000.0f;
    float LowerLimit = -4000.0f;
    // Mirrors of the limit switches SetMaxB and SetMinB, kept by their handlers.
    bool upperLimitOn = false;
    bool lowerLimitOn = false;
    // The tracker's extremes as values in the tracked unit (see ReadingValue).
    double RunningMax = 0.0;
    double RunningMin = 0.0;
    QString MaxValueText;
    QString MinValueText;
    // The unit the tracker follows, as people write it; a reading of another unit starts it
    // afresh.
    QString TrackedUnit = u"113"_qs;
};
