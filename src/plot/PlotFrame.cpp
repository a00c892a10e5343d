/*
 * Works out a plot's geometry once, in the constructor: the data area inside fixed margins, the
 * visible and whole X spans, a Y range padded around the visible values and the alarm limits, the
 * ticks and the texts at the axis ends. After that, its methods are linear maps between pixels and
 * positions or values, and lookups from positions to rows through the summary. On the Rows axis
 * row index r sits at r + 0.5; on the Time axis at its seconds. PlotText turns numbers, times,
 * durations, titles and statistics into the plot's texts.
 */
#include "plot/PlotFrame.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// 1, 2 or 5 times a power of ten, at least raw.
double niceStep(double raw)
{
    // Zero, negative, NaN or infinite input gives 1, so the tick loops always move on. Example:
    // 3.7 gives magnitude 1, and 1 and 2 fall short, so 5; 0.03 gives 0.05.
    if (!(raw > 0) || !std::isfinite(raw))
        return 1;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double f : {1.0, 2.0, 5.0, 10.0}) {
        // The small tolerance lets a raw value that is a nice step but for rounding pick that
        // step, not the next one up.
        if (f * magnitude >= raw * (1 - 1e-12))
            return f * magnitude;
    }
    return 10 * magnitude;
}

double niceSeconds(double raw)
{
    // Steps that fall on clock units up to a day; beyond, whole days by niceStep. Example: 200000
    // s is about 2.31 days, so 5 days.
    static const double steps[] = {1,   2,   5,    10,   15,   30,    60,    120,   300,
                                   600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
    for (double s : steps) {
        if (s >= raw)
            return s;
    }
    return 86400 * niceStep(raw / 86400);
}

QString twoDigits(int n)
{
    return QString::number(n).rightJustified(2, u'0');
}

} // namespace

PlotFrame::PlotFrame(const QRectF &bounds, const RecordingSummary &summary, const PlotView &view,
                     const PlotLimits &limits)
    : m_summary(summary)
    , m_area(bounds.adjusted(LeftMargin, TopMargin, -RightMargin, -BottomMargin))
    , m_axis(axisShown(summary, view.axis))
{
    // With bounds under 81 px wide or 69 tall the margins leave no area; the whole bounds, at
    // least 1×1, keep the divisions in the maps finite.
    if (m_area.width() < 1 || m_area.height() < 1)
        m_area = QRectF(bounds.topLeft(),
                        QSizeF(std::max(1.0, bounds.width()), std::max(1.0, bounds.height())));
    const qsizetype rows = summary.rowCount();
    std::tie(m_wholeFirst, m_wholeEnd) = wholeSpan(summary, m_axis);
    // An empty or reversed view span shows the whole recording.
    if (view.end > view.first) {
        m_first = view.first;
        m_end = view.end;
    } else {
        m_first = m_wholeFirst;
        m_end = m_wholeEnd;
    }

    const int unit = summary.unit();
    const QString unitName = summary.units().value(unit);
    // The first reason that holds is the one given: no rows, then no unit, then no row with a
    // number.
    if (rows == 0)
        m_emptyReason = u"The table holds no rows."_qs;
    else if (unit < 0)
        m_emptyReason = u"No row has a unit to plot."_qs;
    else if (summary.span(0, rows).count == 0)
        m_emptyReason = u"No row in "_qs + unitName
            + u" holds a number: overloads, open inputs and other units are gaps."_qs;

    const auto [firstRow, endRow] = visibleRows();
    RecordingSummary::Span span = summary.span(firstRow, endRow);
    // Zoomed into a stretch without numbers, the Y range comes from all rows, then 0 to 1 if none
    // has one.
    if (span.count == 0)
        span = summary.span(0, rows);
    double low = span.count > 0 ? span.min : 0;
    double high = span.count > 0 ? span.max : 1;

    // A limit in counts reads in the unit by the decimal point of the unit's newest row.
    const std::optional<double> valuePerCount = summary.valuePerCount();
    // Limits come in display counts; without valuePerCount no limit is drawn and the Y range
    // ignores them.
    if (valuePerCount && limits.upper)
        m_upper = *limits.upper * *valuePerCount;
    if (valuePerCount && limits.lower)
        m_lower = *limits.lower * *valuePerCount;
    // The range widens to take the limits in, so their lines stay in view.
    for (const std::optional<double> &limit : {m_upper, m_lower}) {
        if (limit) {
            low = std::min(low, *limit);
            high = std::max(high, *limit);
        }
    }
    // Flat values get 5% of their size each side, or 1 at zero: all at 2.5 gives [2.375, 2.625].
    // Otherwise 5% of the range: 10 to 20 gives 9.5 to 20.5.
    if (high - low <= std::abs(high) * 1e-12) {
        const double pad = high == 0 ? 1 : std::abs(high) * 0.05;
        low -= pad;
        high += pad;
    } else {
        const double pad = (high - low) * 0.05;
        low -= pad;
        high += pad;
    }
    m_yMin = low;
    m_yMax = high;

    // About one Y tick per 40 px, at least two steps. Example: 400 px over 9.5 to 20.5 gives 1.1,
    // so step 2, ticks 10, 12 … 20.
    const double yStep = niceStep((m_yMax - m_yMin) / std::max(2.0, m_area.height() / 40));
    // A tick within a billionth of a step of zero is placed at exactly 0, away from the sum's
    // rounding noise.
    for (double v = std::ceil(m_yMin / yStep) * yStep; v <= m_yMax; v += yStep)
        m_yTicks.append({std::abs(v) < yStep * 1e-9 ? 0.0 : v, PlotText::number(v)});

    const double span_ = m_end - m_first;
    // About one X tick per 110 px, at least two steps.
    const double wanted = span_ / std::max(2.0, m_area.width() / 110);
    if (m_axis == PlotView::Axis::Time) {
        const double step = niceSeconds(wanted);
        // The ticks tell the time of day and the axis's ends the day, unless the ticks are days
        // apart: then they tell the day too.
        for (double s = std::ceil(m_first / step) * step; s <= m_end; s += step)
            m_xTicks.append({s, PlotText::timeOfDay(step >= 86400 ? s : std::fmod(s, 86400))});
    } else {
        // Row number n lies at position n - 0.5.
        const double step = std::max(1.0, niceStep(wanted));
        // Row number n (index n − 1) sits at n − 0.5. Example: [0, 100) across 1100 px gives step
        // 10, ticks "10" to "100" at 9.5 to 99.5; n below 1 is skipped.
        for (double n = std::ceil((m_first + 0.5) / step) * step; n - 0.5 <= m_end; n += step) {
            if (n >= 1)
                m_xTicks.append({n - 0.5, QString::number(qint64(n))});
        }
    }
    // With no visible row the end texts stay empty.
    if (endRow > firstRow) {
        m_startText = positionText(positionOf(firstRow));
        m_endText = positionText(positionOf(endRow - 1));
    }
}

PlotView::Axis PlotFrame::axisShown(const RecordingSummary &summary, PlotView::Axis axis)
{
    return axis == PlotView::Axis::Time && summary.hasTimes() ? PlotView::Axis::Time
                                                              : PlotView::Axis::Rows;
}

std::pair<double, double> PlotFrame::wholeSpan(const RecordingSummary &summary, PlotView::Axis axis)
{
    const qsizetype rows = summary.rowCount();
    // The time span ends a second after the last row's time, so that row has width; the rows span
    // is at least [0, 1), even with no rows.
    if (axisShown(summary, axis) == PlotView::Axis::Time)
        return {summary.firstSeconds(), summary.seconds(rows - 1) + 1};
    return {0, double(std::max<qsizetype>(rows, 1))};
}

double PlotFrame::xOf(double position) const
{
    return m_area.left() + (position - m_first) / (m_end - m_first) * m_area.width();
}

double PlotFrame::positionAt(double x) const
{
    return m_first + (x - m_area.left()) / m_area.width() * (m_end - m_first);
}

double PlotFrame::yOf(double value) const
{
    return m_area.bottom() - (value - m_yMin) / (m_yMax - m_yMin) * m_area.height();
}

double PlotFrame::valueAt(double y) const
{
    return m_yMin + (m_area.bottom() - y) / m_area.height() * (m_yMax - m_yMin);
}

double PlotFrame::positionOf(qsizetype row) const
{
    return m_axis == PlotView::Axis::Time ? m_summary.seconds(row) : double(row) + 0.5;
}

std::pair<qsizetype, qsizetype> PlotFrame::rowsBetween(double x0, double x1) const
{
    const qsizetype rows = m_summary.rowCount();
    const double p0 = positionAt(x0);
    const double p1 = positionAt(x1);
    if (m_axis == PlotView::Axis::Time)
        return {m_summary.rowAtSeconds(p0), m_summary.rowAtSeconds(p1)};
    auto rowAt = [rows](double p) {
        // ceil(p − 0.5) is the first row whose point is at or right of p, clamped to [0, rows].
        // Example: p 3.2 gives row 3, at 3.5.
        return qsizetype(std::clamp(std::ceil(p - 0.5), 0.0, double(rows)));
    };
    return {rowAt(p0), rowAt(p1)};
}

std::vector<qsizetype> PlotFrame::columnBounds(int columns) const
{
    // One more bound than columns, each bound a pixel edge; negative columns gives a single bound.
    std::vector<qsizetype> bounds(size_t(std::max(columns, 0) + 1));
    if (m_axis == PlotView::Axis::Time) {
        std::vector<double> positions(bounds.size());
        for (size_t c = 0; c < positions.size(); ++c)
            positions[c] = positionAt(m_area.left() + double(c));
        m_summary.rowsAtSeconds(positions.data(), qsizetype(positions.size()), bounds.data());
    } else {
        for (size_t c = 0; c < bounds.size(); ++c)
            bounds[c] = rowsBetween(m_area.left() + double(c), m_area.left() + double(c)).first;
    }
    return bounds;
}

qsizetype PlotFrame::rowNear(double x) const
{
    const qsizetype rows = m_summary.rowCount();
    if (rows == 0)
        return -1;
    const double p = positionAt(x);
    if (m_axis == PlotView::Axis::Rows)
        return qsizetype(std::clamp(std::floor(p), 0.0, double(rows - 1)));
    const qsizetype after = std::min(m_summary.rowAtSeconds(p), rows - 1);
    // The row found at p and the one before it compete; the closer time wins, a tie goes to the
    // later row.
    if (after > 0 && p - m_summary.seconds(after - 1) < m_summary.seconds(after) - p)
        return after - 1;
    return after;
}

QString PlotFrame::positionText(double position) const
{
    if (m_axis == PlotView::Axis::Time)
        return PlotText::timeOfDay(position);
    // Row numbers count from 1: position 9.5 reads "row 10".
    return u"row "_qs + QString::number(qint64(std::floor(position)) + 1);
}

namespace PlotText {

QString number(double value)
{
    if (std::isnan(value))
        return u"—"_qs;
    // Tiny magnitudes read as 0; the C locale keeps "." as the decimal point whatever the system's
    // locale.
    if (std::abs(value) < 1e-300)
        value = 0;
    return QLocale::c().toString(value, 'g', 7);
}

QString timeOfDay(double seconds)
{
    if (std::isnan(seconds))
        return u"—"_qs;
    // Days come from whole seconds past 86400: 90061 gives day 1 and 3661 s, "01:01:01 +1 d".
    const qint64 whole = qint64(std::floor(seconds));
    const qint64 day = whole / 86400;
    const int ofDay = int(whole % 86400);
    QString text = twoDigits(ofDay / 3600) + u':' + twoDigits(ofDay / 60 % 60) + u':'
        + twoDigits(ofDay % 60);
    if (day > 0)
        text += u" +"_qs + QString::number(day) + u" d"_qs;
    return text;
}

QString duration(double seconds)
{
    if (std::isnan(seconds))
        return u"—"_qs;
    // Rounded to whole seconds: 3725 gives "1 h 02 min 05 s".
    const qint64 s = qint64(std::llround(seconds));
    if (s < 60)
        return QString::number(s) + u" s"_qs;
    if (s < 3600)
        return QString::number(s / 60) + u" min "_qs + twoDigits(int(s % 60)) + u" s"_qs;
    return QString::number(s / 3600) + u" h "_qs + twoDigits(int(s / 60 % 60)) + u" min "_qs
        + twoDigits(int(s % 60)) + u" s"_qs;
}

QString title(const QString &name, const RecordingSummary &summary, qsizetype first, qsizetype end)
{
    const QString unit = summary.units().value(summary.unit());
    QString text = name;
    if (!unit.isEmpty())
        text += u" · "_qs + unit;
    // Row indexes are shown from 1, the end as it stands: rows [0, 500) read "1–500".
    if (end > first)
        text += u" · rows "_qs + QString::number(first + 1) + u"–"_qs + QString::number(end)
            + u" of "_qs + QString::number(summary.rowCount());
    return text;
}

QStringList statistics(const RecordingSummary &summary, qsizetype first, qsizetype end)
{
    // Clamped to [0, rowCount] with end at least first, so a reversed or outside range gives
    // "none".
    first = std::clamp<qsizetype>(first, 0, summary.rowCount());
    end = std::clamp<qsizetype>(end, first, summary.rowCount());
    const QString unit = summary.units().value(summary.unit());
    // The unit follows a value only when the rows held a number, so "—" never carries a unit.
    const QString suffix = unit.isEmpty() ? QString() : u' ' + unit;
    const RecordingSummary::Statistics st = summary.statistics(first, end);
    // The duration runs from the first chosen row's time to the last's; with no rows it is NaN and
    // reads "—".
    const double span = end > first ? summary.seconds(end - 1) - summary.seconds(first) : NAN;
    QStringList lines;
    lines << u"rows: "_qs
            + (end > first ? QString::number(first + 1) + u"–"_qs + QString::number(end)
                           : u"none"_qs)
          << u"unit: "_qs + (unit.isEmpty() ? u"—"_qs : unit)
          << u"count: "_qs + QString::number(st.count)
          << u"minimum: "_qs + number(st.min) + (st.count > 0 ? suffix : QString())
          << u"maximum: "_qs + number(st.max) + (st.count > 0 ? suffix : QString())
          << u"mean: "_qs + number(st.mean) + (st.count > 0 ? suffix : QString())
          << u"standard deviation: "_qs + number(st.stddev)
            + (std::isnan(st.stddev) ? QString() : suffix)
          << u"duration: "_qs + duration(span);
    return lines;
}

} // namespace PlotText
