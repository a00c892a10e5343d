#pragma once

#include "meter/Reading.h"

#include <QString>

// The reading as the parts that show or record it see it: the separators of the locale, the
// frame a link completed last and the reading decoded from it.
struct ReadingState
{
    QString DecimalSeparatorText = u"."_qs;
    QString TimeSeparatorText = u":"_qs;

    QString ReadingFrame;
    Reading reading;
};
