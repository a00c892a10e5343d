/*
 * Loads a recorded table, either a journal or a table file, into a ReadingTable, builds a
 * RecordingSummary from it, and can narrow that summary to one unit. It then works out the rows to
 * draw and the horizontal axis, and paints the plot into the output picture. It can also print the
 * figures of the drawn rows. complain writes to standard error and returns the code it was given,
 * so a failure is one return statement. A call with ExitCode::Done whose result is dropped acts as
 * a warning, and the run goes on.
 */
#include "PlotCommand.h"

#include "ExitCodes.h"
#include "LogOptions.h"
#include "meter/ReadingValue.h"
#include "plot/PlotPainter.h"
#include "recording/ReadingTable.h"
#include "recording/RecordJournal.h"
#include "recording/TableFiles.h"

#include <QFileInfo>
#include <cstdio>

namespace {

// The message goes out with a "meterlog:" prefix in the local 8-bit encoding. The exit code comes
// back unchanged, so callers can return it directly.
int complain(int exitCode, const QString &message)
{
    std::fprintf(stderr, "meterlog: %s\n", message.toLocal8Bit().constData());
    return exitCode;
}

// The unit as the recording shows it, as people write it or in the file's own characters, in
// any letter case when that names one unit alone.
int findUnit(const QStringList &units, const QString &wanted)
{
    // Three tries in order: the exact text, then the text as ReadingValue::shownUnit renders it,
    // then a letter-case-blind match.
    if (const qsizetype exact = units.indexOf(wanted); exact >= 0)
        return int(exact);
    if (const qsizetype shown = units.indexOf(ReadingValue::shownUnit(wanted, {})); shown >= 0)
        return int(shown);
    int found = -1;
    for (qsizetype i = 0; i < units.size(); ++i) {
        if (units[i].compare(wanted, Qt::CaseInsensitive) == 0) {
            // A second case-blind match makes the name ambiguous. With units "mV" and "MV", the
            // wanted "mv" matches both, and -1 comes back.
            if (found >= 0)
                return -1;
            found = int(i);
        }
    }
    return found;
}

} // namespace

int plotTableFile(const LogOptions &o)
{
    ReadingTable table;
    QString error;
    if (o.convertIn.endsWith(u".journal"_qs)) {
        // A journal cut short by a crash still has its rows before the damage.
        if (!RecordJournal::read(table, o.convertIn, &error)) {
            // The read failed, but the rows before the damage are in the table. With at least one
            // row, only a warning is given and the plot goes on.
            if (table.rowCount() == 0)
                return complain(ExitCode::InputUnreadable, u"Failed to Load File! "_qs + error);
            complain(ExitCode::Done,
                     u"drawing the "_qs + QString::number(table.rowCount())
                         + u" rows before a damaged line: "_qs + error);
        }
    } else if (!TableFiles::load(table, o.convertIn, &error)) {
        return complain(ExitCode::InputUnreadable, u"Failed to Load File! "_qs + error);
    }
    // This check covers both loading paths, including a journal that read cleanly but held no
    // rows.
    if (table.rowCount() == 0)
        return complain(ExitCode::InputUnreadable,
                        u"the table in "_qs + o.convertIn + u" is empty: no plot is drawn"_qs);

    RecordingSummary summary;
    summary.update(table);
    if (!o.plotUnit.isEmpty()) {
        const int unit = findUnit(summary.units(), o.plotUnit);
        if (unit < 0)
            return complain(ExitCode::InputUnreadable,
                            u"no row of "_qs + o.convertIn + u" is in "_qs + o.plotUnit
                                + (summary.units().isEmpty() ? u" (no row has a unit)"_qs
                                                             : u" (its units: "_qs
                                           + summary.units().join(u", "_qs) + u')'));
        summary.setUnit(unit);
    }

    const qsizetype rows = table.rowCount();
    // The first row is 1-based. On a 10-row table, 11 is refused here, while 10 gives index 9
    // below.
    if (o.plotFirstRow > rows)
        return complain(ExitCode::InputUnreadable,
                        u"--rows starts at row "_qs + QString::number(o.plotFirstRow) + u" but "_qs
                            + o.convertIn + u" holds "_qs + QString::number(rows) + u" rows"_qs);
    const qsizetype first = qsizetype(o.plotFirstRow - 1);
    // A last row of 0 means the table's end. Otherwise it is clamped to the row count, and the
    // 1-based inclusive last row equals the 0-based exclusive end. For first 3 and last 5, first
    // is 2 and end is 5, so indexes 2 to 4 are drawn.
    const qsizetype end = o.plotLastRow == 0 ? rows : std::min<qsizetype>(o.plotLastRow, rows);

    PlotView view;
    view.axis = o.plotByTime ? PlotView::Axis::Time : PlotView::Axis::Rows;
    // Without any row times, a time axis has nothing to place rows by, so the plot falls back to
    // row numbers with a warning.
    if (view.axis == PlotView::Axis::Time && !summary.hasTimes()) {
        complain(ExitCode::Done,
                 u"no row of "_qs + o.convertIn
                     + u" has a time of day: the rows are drawn by their numbers"_qs);
        view.axis = PlotView::Axis::Rows;
    }
    if (view.axis == PlotView::Axis::Time) {
        // A row without a time gives NaN, and the view then starts at the summary's first time.
        const double from = summary.seconds(first);
        view.first = std::isnan(from) ? summary.firstSeconds() : from;
        // When the last row's time is NaN, std::max keeps view.first, so the span is at least one
        // second. The +1 also keeps a single instant from giving a zero-width axis.
        view.end = std::max(view.first, summary.seconds(end - 1)) + 1;
    } else {
        view.first = double(first);
        view.end = double(end);
    }

    const QString title = PlotText::title(QFileInfo(o.convertIn).fileName(), summary, first, end);
    const PlotFrame frame(QRectF(0, 0, o.plotWidth, o.plotHeight), summary, view);
    // An empty frame is only reported; the picture is still saved.
    if (!frame.emptyReason().isEmpty())
        complain(ExitCode::Done, o.convertIn + u": "_qs + frame.emptyReason());
    if (!PlotPainter::save(o.convertOut, QSize(o.plotWidth, o.plotHeight), summary, view, {}, title,
                           &error))
        return complain(ExitCode::OutputUnwritable, error);
    if (o.plotStats) {
        const QString text = PlotText::statistics(summary, first, end).join(u'\n') + u'\n';
        std::fputs(text.toLocal8Bit().constData(), stdout);
        // Flushing here brings out a failure of standard output, such as a closed pipe, which
        // fputs alone could leave unseen.
        if (std::fflush(stdout) != 0)
            return complain(ExitCode::OutputUnwritable,
                            u"cannot write the figures to standard output"_qs);
    }
    return ExitCode::Done;
}
