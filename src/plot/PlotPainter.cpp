/*
 * Draws a plot with QPainter and saves it as a file. paint builds a PlotFrame from the bounds,
 * summary, view and limits. It then draws the background, axes and title, and after them either
 * the frame's empty reason or the selection, the limit lines and the data. The data goes through
 * paintColumns when more rows are visible than half the area's pixel width, and through paintRows
 * otherwise. save picks a device by the file extension, paints into it through a SafeFileWriter,
 * and commits the file only when both painting and writing succeed.
 */
#include "plot/PlotPainter.h"

#include "support/SafeFileWriter.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>

namespace PlotPainter {

namespace {

// Checks a column's lowest and highest counts against each limit that is set. For example, upper
// 500 with countMax 501 is beyond. A single row passes its one count as both.
bool beyond(const PlotLimits &limits, qint32 countMin, qint32 countMax)
{
    return (limits.upper && countMax > *limits.upper) || (limits.lower && countMin < *limits.lower);
}

// Grid lines are drawn first, so ticks, labels and the border lie over them. Y labels are
// right-aligned in the margin and end 6 px left of the area.
void paintAxes(QPainter &p, const QRectF &bounds, const PlotFrame &frame, const QString &unit)
{
    const QRectF &area = frame.area();
    const QFontMetricsF metrics(p.font());
    p.setPen(QColor(0xe2, 0xe2, 0xe2));
    for (const PlotFrame::Tick &t : frame.yTicks())
        p.drawLine(QPointF(area.left(), frame.yOf(t.at)), QPointF(area.right(), frame.yOf(t.at)));
    for (const PlotFrame::Tick &t : frame.xTicks())
        p.drawLine(QPointF(frame.xOf(t.at), area.top()), QPointF(frame.xOf(t.at), area.bottom()));

    p.setPen(Qt::black);
    const double h = metrics.height();
    for (const PlotFrame::Tick &t : frame.yTicks()) {
        const double y = frame.yOf(t.at);
        p.drawLine(QPointF(area.left() - 4, y), QPointF(area.left(), y));
        p.drawText(QRectF(0, y - h / 2, area.left() - 6, h), Qt::AlignRight | Qt::AlignVCenter,
                   t.text);
    }
    for (const PlotFrame::Tick &t : frame.xTicks()) {
        const double x = frame.xOf(t.at);
        p.drawLine(QPointF(x, area.bottom()), QPointF(x, area.bottom() + 4));
        // A label at the picture's edge stays whole inside it.
        const double w = metrics.horizontalAdvance(t.text) + 2;
        // For example, with bounds 0..400 and a 40 px label at x = 390, left becomes 360.
        const double left = std::clamp(x - w / 2, bounds.left(), bounds.right() - w);
        p.drawText(QRectF(left, area.bottom() + 4, w, h), Qt::AlignHCenter | Qt::AlignTop, t.text);
    }
    // The ends of the X axis, under its ticks: the first and last rows shown.
    const QRectF ends(area.left(), area.bottom() + 4 + h, area.width(), h);
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.drawText(ends, Qt::AlignLeft | Qt::AlignTop, frame.startText());
    p.drawText(ends, Qt::AlignRight | Qt::AlignTop, frame.endText());
    p.setPen(Qt::black);
    if (!unit.isEmpty())
        p.drawText(QRectF(0, area.top() - h - 2, area.left() - 6, h),
                   Qt::AlignRight | Qt::AlignBottom, unit);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.setBrush(Qt::NoBrush);
    // The border is drawn last so it covers the ends of the grid lines.
    p.drawRect(area);
}

// Many rows to a pixel column: each column's extremes as a vertical stroke, joined to the next
// column's; a column whose rows hold no value of the unit breaks the line.
void paintColumns(QPainter &p, const PlotFrame &frame, const RecordingSummary &summary,
                  const PlotLimits &limits)
{
    const QRectF &area = frame.area();
    QVector<QLineF> lines;
    QVector<QLineF> alarms;
    std::optional<QPointF> previous;
    // There is one column per pixel, rounded up so a fractional width gets a last partial column.
    // The loop reads bounds[c + 1], so columnBounds must return columns + 1 entries.
    const int columns = int(std::ceil(area.width()));
    lines.reserve(columns * 2);
    const std::vector<qsizetype> bounds = frame.columnBounds(columns);
    for (int c = 0; c < columns; ++c) {
        const double x0 = area.left() + c;
        const qsizetype a = bounds[size_t(c)];
        const qsizetype b = bounds[size_t(c) + 1];
        if (a >= b)
            continue; // no row falls here: the line goes on across
        const RecordingSummary::Span s = summary.span(a, b);
        // Rows fall in this column but none has a value: resetting previous breaks the line.
        if (s.count == 0) {
            previous.reset();
            continue;
        }
        const double x = x0 + 0.5;
        // The connecting line enters at the column's first row and leaves from its last row, so it
        // joins real neighbouring values. An end row with no value falls back to the midpoint of
        // the column's extremes.
        const double yFirst = frame.yOf(summary.value(a).value_or((s.min + s.max) / 2));
        const double yLast = frame.yOf(summary.value(b - 1).value_or((s.min + s.max) / 2));
        if (previous)
            lines.append(QLineF(*previous, QPointF(x, yFirst)));
        const QLineF stroke(QPointF(x, frame.yOf(s.min)), QPointF(x, frame.yOf(s.max)));
        lines.append(stroke);
        previous = QPointF(x, yLast);
        // The stroke is added again in the alarm colour, with a mark in the strip at the top.
        if (beyond(limits, s.countMin, s.countMax)) {
            alarms.append(stroke);
            alarms.append(QLineF(QPointF(x, area.top()), QPointF(x, area.top() + AlarmStrip)));
        }
    }
    // One drawLines call per colour. Alarms are drawn second, so they cover the normal stroke.
    p.setPen(QPen(LineColor, 1));
    p.drawLines(lines);
    p.setPen(QPen(AlarmColor, 1));
    p.drawLines(alarms);
}

// Few rows: each row's point, joined to the row before it when that one has a value too.
void paintRows(QPainter &p, const PlotFrame &frame, const RecordingSummary &summary,
               const PlotLimits &limits, qsizetype first, qsizetype end)
{
    const QRectF &area = frame.area();
    // Gives pixels per row. The max with 1 avoids dividing by zero when first == end.
    const double spacing = area.width() / std::max<double>(1, double(end - first));
    QVector<QLineF> lines;
    QVector<QPointF> points;
    QVector<QPointF> alarms;
    std::optional<QPointF> previous;
    // The loop starts one row early and ends one row late, clamped to the table, so the lines to
    // the neighbours just off-screen are drawn and then cut by paint's clip.
    for (qsizetype row = std::max<qsizetype>(0, first - 1);
         row < std::min(summary.rowCount(), end + 1); ++row) {
        const std::optional<double> v = summary.value(row);
        const double position = frame.positionOf(row);
        // A row with no value, or with no position on this axis, breaks the line.
        if (!v || std::isnan(position)) {
            previous.reset();
            continue;
        }
        const QPointF point(frame.xOf(position), frame.yOf(*v));
        if (previous)
            lines.append(QLineF(*previous, point));
        previous = point;
        points.append(point);
        const std::optional<qint32> count = summary.count(row);
        if (count && beyond(limits, *count, *count))
            alarms.append(point);
    }
    p.setPen(QPen(LineColor, 1));
    p.drawLines(lines);
    // Dots are drawn only when rows lie at least 4 px apart. For example, 400 px for 50 rows gives
    // 8 px, so dots are drawn.
    if (spacing >= 4) {
        p.setBrush(LineColor);
        for (const QPointF &pt : points)
            p.drawEllipse(pt, 2, 2);
    }
    p.setPen(QPen(AlarmColor, 1.5));
    p.setBrush(Qt::NoBrush);
    for (const QPointF &pt : alarms) {
        p.drawEllipse(pt, 4, 4);
        p.drawLine(QPointF(pt.x(), area.top()), QPointF(pt.x(), area.top() + AlarmStrip));
    }
}

} // namespace

void paint(QPainter &p, const QRectF &bounds, const RecordingSummary &summary, const PlotView &view,
           const PlotLimits &limits, const QString &title)
{
    // save and restore are paired on both return paths, so the caller's painter state comes back
    // unchanged.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(bounds, BackgroundColor);
    const PlotFrame frame(bounds, summary, view, limits);
    const QRectF &area = frame.area();
    p.fillRect(area, AreaColor);
    const QString unit = summary.units().value(summary.unit());
    paintAxes(p, bounds, frame, unit);

    const QFontMetricsF metrics(p.font());
    p.setPen(Qt::black);
    p.drawText(QRectF(area.left(), bounds.top() + 4, area.width(), metrics.height()),
               Qt::AlignLeft | Qt::AlignTop, title);

    // With an empty reason, its text replaces the data. The axes and title are already drawn.
    if (!frame.emptyReason().isEmpty()) {
        p.setPen(QColor(0x60, 0x60, 0x60));
        p.drawText(area.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                   frame.emptyReason());
        p.restore();
        return;
    }

    // Clipping keeps the selection, the limit lines and the lines to off-screen neighbours inside
    // the area.
    p.setClipRect(area);
    // The selection is the half-open range of rows [first, end), and an empty range draws nothing.
    // On the row axis it widens by half a row on each side so a single row fills its slot. It is
    // always at least 1 px wide.
    if (view.selection && view.selection->second > view.selection->first) {
        const auto [a, b] = *view.selection;
        double x0
            = frame.xOf(frame.positionOf(a) - (frame.axis() == PlotView::Axis::Rows ? 0.5 : 0));
        double x1
            = frame.xOf(frame.positionOf(b - 1) + (frame.axis() == PlotView::Axis::Rows ? 0.5 : 0));
        if (x1 - x0 < 1)
            x1 = x0 + 1;
        p.fillRect(QRectF(QPointF(x0, area.top()), QPointF(x1, area.bottom())), SelectionColor);
    }
    // Each limit that is set gets a dashed line across the area, with its name right-aligned just
    // above it.
    for (const auto &[value, name] : {std::pair {frame.upperValue(), u"upper limit"_qs},
                                      std::pair {frame.lowerValue(), u"lower limit"_qs}}) {
        if (!value)
            continue;
        const double y = frame.yOf(*value);
        p.setPen(QPen(LimitColor, 1, Qt::DashLine));
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        p.drawText(
            QRectF(area.left() + 4, y - metrics.height() - 1, area.width() - 8, metrics.height()),
            Qt::AlignRight | Qt::AlignBottom, name);
    }

    const auto [first, end] = frame.visibleRows();
    // For example, a 600 px area showing 1000 rows draws columns (1000 > 300), while 200 rows are
    // drawn as rows.
    if (end - first > area.width() / 2)
        paintColumns(p, frame, summary, limits);
    else
        paintRows(p, frame, summary, limits, first, end);
    p.restore();
}

// Matches only the suffix, in any letter case, so "plot.PNG" is Png and "plot.jpg" is Unknown.
Format formatOf(const QString &path)
{
    if (path.endsWith(u".png"_qs, Qt::CaseInsensitive))
        return Format::Png;
    if (path.endsWith(u".svg"_qs, Qt::CaseInsensitive))
        return Format::Svg;
    if (path.endsWith(u".pdf"_qs, Qt::CaseInsensitive))
        return Format::Pdf;
    return Format::Unknown;
}

bool save(const QString &path, const QSize &size, const RecordingSummary &summary,
          const PlotView &view, const PlotLimits &limits, const QString &title, QString *error)
{
    // Stores the reason only when the caller passed error, and returns false, so each failure ends
    // in a single return.
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    const Format format = formatOf(path);
    if (format == Format::Unknown)
        return fail(u"cannot tell the picture's format from "_qs + path
                    + u": give a name ending in .png, .svg or .pdf"_qs);
    const QRectF bounds(QPointF(0, 0), QSizeF(size));
    // The file is opened before anything is drawn, so a path that cannot be written fails without
    // painting.
    SafeFileWriter file(path);
    if (!file.open())
        return fail(file.errorString());
    bool painted = false;
    if (format == Format::Png) {
        QImage image(size, QImage::Format_RGB32);
        {
            QPainter p(&image);
            paint(p, bounds, summary, view, limits, title);
        }
        painted = image.save(&file.device(), "PNG");
    } else if (format == Format::Svg) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file.device());
        svg.setSize(size);
        svg.setViewBox(bounds);
        svg.setTitle(title);
        QPainter p;
        // begin can fail on the generator, and end reports whether the output was written, so both
        // feed painted.
        painted = p.begin(&svg);
        if (painted) {
            paint(p, bounds, summary, view, limits, title);
            painted = p.end();
        }
    } else {
        QPdfWriter pdf(&file.device());
        pdf.setTitle(title);
        pdf.setCreator(u"MeterLink"_qs);
        // At 72 dots per inch one painter unit is one point, so the page size given in points
        // matches bounds.
        pdf.setResolution(72);
        pdf.setPageSize(QPageSize(QSizeF(size), QPageSize::Point));
        pdf.setPageMargins(QMarginsF());
        QPainter p;
        painted = p.begin(&pdf);
        if (painted) {
            paint(p, bounds, summary, view, limits, title);
            painted = p.end();
        }
    }
    // On failure the writer is abandoned instead of committed, and its error string becomes the
    // reason.
    if (!painted) {
        file.abandon(u"the picture could not be drawn"_qs);
        return fail(file.errorString());
    }
    // The commit itself can fail, and then the save fails as well.
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace PlotPainter
