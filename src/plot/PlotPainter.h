#pragma once

#include "plot/PlotFrame.h"

#include <QColor>
#include <QSize>
#include <QString>

class QPainter;

// Draws a recording plot: the values of one unit along rows or time as an envelope of each
// pixel column's extremes (the rows themselves when few are shown), gaps where rows of other
// units or without a number lie, the alarm limits as lines and the rows beyond them marked, a
// chosen span shaded. One routine for the window, the saved pictures and meterlog.
namespace PlotPainter {

inline const QColor LineColor {0x1f, 0x4e, 0x9a};
inline const QColor AlarmColor {0xd0, 0x10, 0x10};
inline const QColor LimitColor {0xe0, 0x80, 0x00};
inline const QColor SelectionColor {0xcc, 0xdd, 0xf5};
inline const QColor AreaColor {0xff, 0xff, 0xff};
inline const QColor BackgroundColor {0xf4, 0xf4, 0xf4};
// Alarm marks stand in a strip this high along the area's top edge.
constexpr double AlarmStrip = 6;

void paint(QPainter &painter, const QRectF &bounds, const RecordingSummary &summary,
           const PlotView &view, const PlotLimits &limits, const QString &title);

// Files a plot can be saved as, by the name's extension in any letter case.
enum class Format { Png, Svg, Pdf, Unknown };
Format formatOf(const QString &path);
// Draws the plot at the size given (pixels; points for a PDF) into a PNG, SVG or PDF file by
// the name's extension. False with a reason when the name has none of them or the file cannot
// be written; an earlier file of the name stays then. Needs a QGuiApplication.
bool save(const QString &path, const QSize &size, const RecordingSummary &summary,
          const PlotView &view, const PlotLimits &limits, const QString &title,
          QString *error = nullptr);

} // namespace PlotPainter
