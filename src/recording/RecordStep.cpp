/*
 * Decides whether a decoded reading becomes a recorded row and builds that row, and keeps the
 * sampling countdown that spaces rows apart. take() checks the record limit, the countdown and a
 * repeat of the last reading's key, in that order, then reloads the countdown from the interval
 * text and fills the row. tick() runs down the same countdown once per timer tick, so take()
 * records again only when the countdown reaches zero. RecallClock::advance moves a typed hour,
 * minute and second on by an interval in seconds.
 */
#include "recording/RecordStep.h"

#include "meter/Reading.h"
#include "support/LocaleTexts.h"
#include "support/StrictInt.h"

#include <limits>

namespace RecordStep {

std::optional<ConversionError> reloadCountdown(const QString &intervalText, qint32 &countdown)
{
    // No interval, or a lone sign, means no waiting between rows: the countdown is 0, so the next
    // reading may be recorded at once.
    if (intervalText.isEmpty() || intervalText == u"-" || intervalText == u"+") {
        countdown = 0;
        return std::nullopt;
    }
    const std::optional<qint32> value = strictToInt(intervalText);
    // The countdown is left as it was, and the text goes back in the error so it can be shown.
    if (!value)
        return ConversionError {intervalText};
    countdown = *value;
    return std::nullopt;
}

Outcome take(const Reading &r, const RecordSwitches &switches, RecordCounters &c, qint32 &countdown,
             const QTime &recordTime, const QString &timeSeparator)
{
    if (c.RecordedCount >= c.RecordLimit)
        return {};
    // Only the sampling switch makes the countdown matter; with it off, a countdown still set from
    // an earlier interval is ignored.
    if (switches.samplingInterval && countdown != 0)
        return {};
    QString key = r.readingKey();
    if (!switches.repeat && key == c.LastRecordKey)
        return {};
    c.LastRecordKey = std::move(key);
    // The row is neither counted nor built when the interval text is not a number.
    if (std::optional<ConversionError> failure = reloadCountdown(switches.intervalText, countdown))
        return {std::nullopt, failure};
    ++c.RecordedCount;

    ReadingTable::Row row;
    row.value = r.valueText;
    row.nval = qint32(r.numericValue);
    row.time = LocaleTexts::recordTimeText(recordTime, timeSeparator);
    row.no = c.RecordNo;
    row.dcAc = r.functionText;
    row.unit = r.unitText;
    row.autoText = r.autoText;
    row.range = r.recordedRange();
    // The last number the No field holds is given again rather than wrapping to negatives.
    if (c.RecordNo < std::numeric_limits<qint32>::max())
        ++c.RecordNo;
    return {std::move(row), std::nullopt};
}

void tick(bool samplingInterval, qint32 &countdown)
{
    // The countdown stops at zero and does not go below it.
    if (samplingInterval && countdown > 0)
        --countdown;
}

} // namespace RecordStep

void RecallClock::advance(qint32 interval)
{
    // Carrying one minute at a time, as a loop would, but in whole steps: a large interval
    // must not keep the display waiting.
    qint64 s = qint64(second) + interval;
    if (s <= 59) {
        second = qint32(s);
        return;
    }
    // For example second 50 with interval 75 gives s 125, carries (125 - 60) / 60 + 1 = 2, and
    // second 5.
    const qint64 carries = (s - 60) / 60 + 1;
    second = qint32(s - carries * 60);
    qint64 hours = 0;
    qint64 m = minute;
    qint64 left = carries;
    if (m > 59) {
        // A minute typed beyond 59 wraps on the first carry.
        m = m + 1 - 60;
        hours = 1;
        --left;
    }
    m += left;
    hours += m / 60;
    m %= 60;
    minute = qint32(m);
    // For example hour 23 with one carried hour becomes 24, which wraps to 0.
    if (hours > 0) {
        qint64 h = hour;
        if (h > 23) {
            h = 0;
            --hours;
        } else {
            h += 1;
            --hours;
            if (h > 23)
                h = 0;
        }
        h = (h + hours) % 24;
        hour = qint32(h);
    }
}
