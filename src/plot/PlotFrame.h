#pragma once

#include "plot/RecordingSummary.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

// What part of a recording a plot shows. Positions along the X axis are row indexes (row r
// spans [r, r + 1)) or seconds (RecordingSummary::seconds).
struct PlotView
{
    enum class Axis { Rows, Time };
    Axis axis = Axis::Rows;
    // The visible span of positions; first == end shows the whole recording.
    double first = 0;
    double end = 0;
    // Rows [first, end) chosen for their statistics.
    std::optional<std::pair<qsizetype, qsizetype>> selection;
};

// The alarm limits as the plot draws them: display counts, each when switched on.
struct PlotLimits
{
    std::optional<double> upper;
    std::optional<double> lower;
};

// The geometry of one plot: where the data area lies in the picture, how positions and values
// map to it, the ticks and the texts at the axes' ends. Pure arithmetic over the summary, for
// the painter, the window's pointer and the tests alike.
class PlotFrame
{
public:
    struct Tick
    {
        double at; // a position or a value
        QString text;
    };

    PlotFrame(const QRectF &bounds, const RecordingSummary &summary, const PlotView &view,
              const PlotLimits &limits = {});

    // The axis a view asking for `axis` gets (time only where a row has a time), and the whole
    // recording's positions along it: what a frame holds, without working out the rest.
    static PlotView::Axis axisShown(const RecordingSummary &summary, PlotView::Axis axis);
    static std::pair<double, double> wholeSpan(const RecordingSummary &summary,
                                               PlotView::Axis axis);

    const QRectF &area() const { return m_area; }
    PlotView::Axis axis() const { return m_axis; }
    // The visible positions, the whole recording's when the view names none.
    double first() const { return m_first; }
    double end() const { return m_end; }
    // The whole recording's positions.
    double wholeFirst() const { return m_wholeFirst; }
    double wholeEnd() const { return m_wholeEnd; }

    double xOf(double position) const;
    double positionAt(double x) const;
    double yOf(double value) const;
    double valueAt(double y) const;
    double yMin() const { return m_yMin; }
    double yMax() const { return m_yMax; }

    // The rows whose points fall in [x0, x1) along the area.
    std::pair<qsizetype, qsizetype> rowsBetween(double x0, double x1) const;
    // The rows of each of columns pixel columns from the area's left edge: column c holds rows
    // [bounds[c], bounds[c + 1]), as rowsBetween(left + c, left + c + 1) gives them.
    std::vector<qsizetype> columnBounds(int columns) const;
    // The visible rows.
    std::pair<qsizetype, qsizetype> visibleRows() const
    {
        return rowsBetween(m_area.left(), m_area.right());
    }
    // The row whose point lies nearest to x, or -1 for none.
    qsizetype rowNear(double x) const;
    // A row's position on the X axis (its middle for row numbers); NaN without a time.
    double positionOf(qsizetype row) const;

    // The alarm limits in the unit shown, when on and when a row of the unit tells the scale.
    std::optional<double> upperValue() const { return m_upper; }
    std::optional<double> lowerValue() const { return m_lower; }

    const QList<Tick> &xTicks() const { return m_xTicks; }
    const QList<Tick> &yTicks() const { return m_yTicks; }
    // The texts under the X axis's two ends: the first and last visible row numbers, or times.
    const QString &startText() const { return m_startText; }
    const QString &endText() const { return m_endText; }
    // A position as the X axis writes it: a row number from 1, or the time of day.
    QString positionText(double position) const;

    // Nothing to plot, and why, in words; empty when there is something.
    const QString &emptyReason() const { return m_emptyReason; }

    // The margins the axes' texts need around the area.
    static constexpr double LeftMargin = 64;
    static constexpr double RightMargin = 16;
    static constexpr double TopMargin = 28;
    static constexpr double BottomMargin = 40;

private:
    const RecordingSummary &m_summary;
    QRectF m_area;
    PlotView::Axis m_axis;
    double m_first = 0, m_end = 1, m_wholeFirst = 0, m_wholeEnd = 1;
    double m_yMin = 0, m_yMax = 1;
    std::optional<double> m_upper, m_lower;
    QList<Tick> m_xTicks, m_yTicks;
    QString m_startText, m_endText, m_emptyReason;
};

namespace PlotText {
// A value as the plot writes it: up to seven significant digits, "." as the decimal point.
QString number(double value);
// A time of day from seconds since a midnight ("23:59:58"; a later day adds "+1 d").
QString timeOfDay(double seconds);
// A duration in words ("1 h 02 min 05 s").
QString duration(double seconds);
// A plot's title: the recording's name, the unit plotted and the rows drawn ("run.xml · V · rows
// 1–500 of 800").
QString title(const QString &name, const RecordingSummary &summary, qsizetype first, qsizetype end);
// The statistics of rows [first, end) in lines "name: value" (count, minimum, maximum, mean,
// standard deviation, duration).
QStringList statistics(const RecordingSummary &summary, qsizetype first, qsizetype end);
} // namespace PlotText
