// Tools > Recording plot in the real window: it follows the reading table as rows come, moves
// by wheel, drag and keys, tells the figures of the rows chosen or shown, follows the alarm
// limits, saves its picture, and reads a long recording on a thread while the window goes on.
// Also a recording named on the command line.

#include "plot/PlotCanvas.h"
#include "plot/PlotPainter.h"
#include "plot/RecordingPlotWindow.h"
#include "plot/SummaryFeed.h"
#include "recording/DataFiles.h"
#include "recording/ReadingRecorder.h"
#include "recording/TableFiles.h"
#include "support/TestWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Each slot builds its own TestWindow and fills its table itself, so no rows, window or plot carry
// over from one test to the next.
class TestRecordingPlot : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void opensFromToolsOnlyAndFollowsRows();
    void wheelZoomsAboutThePointer();
    void dragPansAndDoubleClickShowsAll();
    // The two rows are the two ways of choosing rows: a drag with the right button, or a drag with
    // the left button while Shift is held.
    void rightDragChoosesRows_data();
    void rightDragChoosesRows();
    void keysMoveAbout();
    void readoutNamesTheRowUnderThePointer();
    void unitChooserAndGaps();
    void limitsFollowThePanel();
    void savesPictures_data();
    void savesPictures();
    void longRecordingIsReadWhileTheWindowGoesOn();
    void newEmptiesThePlot();
    void fileNamedAtStart_data();
    void fileNamedAtStart();
    void openAsksBeforeReplacingUnsavedRows();
};

namespace {

ReadingTable::Row reading(qsizetype i, const QString &value, const QString &unit = u"V"_qs,
                          const QString &function = u"DCV"_qs)
{
    ReadingTable::Row r;
    r.no = qint32(i + 1);
    const int second = int(43200 + i);
    r.time = QString::asprintf("%02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60);
    r.dcAc = function;
    r.value = value;
    r.unit = unit;
    r.range = u"4V"_qs;
    r.autoText = u"AUTO"_qs;
    // The plot's limits are compared in these counts: a panel limit of 50 lands at 0.05 V for such
    // rows.
    r.nval = qint32(value.toDouble() * 1000);
    return r;
}

// 0.000 V, 0.001 V, ... one row a second from noon.
void addVolts(TestWindow &t, qsizetype rows)
{
    // Numbering starts at the table's current row count, so a second call goes on where the first
    // stopped, with rising numbers and times. The value is (i % 4000) / 1000 written with three
    // decimals: i = 3 gives "0.003", and row 4000 falls back to "0.000".
    ReadingRecorder &recorder = t.window->recorder();
    const qsizetype start = recorder.table().rowCount();
    for (qsizetype i = start; i < start + rows; ++i)
        recorder.appendTestRow(reading(i, QString::number(double(i % 4000) / 1000, 'f', 3)));
}

// The main window is shown first, and each window must be exposed before any test sends it events.
// Returns nullptr if either window never appears, so every caller checks the result with QVERIFY.
// Triggering the item again after a close gives back the same plot window.
RecordingPlotWindow *openPlot(TestWindow &t)
{
    if (!t.window->isVisible()) {
        t.window->show();
        if (!QTest::qWaitForWindowExposed(t.window.get()))
            return nullptr;
    }
    t.find<QAction>(u"RecordingPlotItem"_qs)->trigger();
    auto *plot = t.find<RecordingPlotWindow>(u"RecordingPlot"_qs);
    if (!plot || !QTest::qWaitForWindowExposed(plot))
        return nullptr;
    return plot;
}

// The event carries both the local and the global position. sendEvent delivers it at once, so the
// canvas has handled it before the next line of the test runs.
void sendMouse(QWidget *w, QEvent::Type type, QPointF at, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, at, w->mapToGlobal(at), button, buttons, modifiers);
    QCoreApplication::sendEvent(w, &event);
}

// Sends a press, then four evenly spaced moves, then a release. On each move the changing button
// is NoButton, but the held buttons include the pressed one, as real moves report. A drag from
// share 0.2 to share 0.6 moves through 0.3, 0.4, 0.5 and 0.6.
void drag(QWidget *w, QPointF from, QPointF to, Qt::MouseButton button,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    sendMouse(w, QEvent::MouseButtonPress, from, button, button, modifiers);
    for (int i = 1; i <= 4; ++i)
        sendMouse(w, QEvent::MouseMove, from + (to - from) * i / 4, Qt::NoButton, button,
                  modifiers);
    sendMouse(w, QEvent::MouseButtonRelease, to, button, Qt::NoButton, modifiers);
}

// 120 units of angle delta make one wheel notch. A positive count turns the wheel away from the
// user, which zooms in; a large negative count zooms out until the whole recording is shown.
void wheel(QWidget *w, QPointF at, int notches)
{
    QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &event);
}

// Reads the text of the statistics label, which shows the count, mean and duration of the rows
// shown or chosen.
QString figures(RecordingPlotWindow *plot)
{
    return plot->findChild<QLabel *>(u"PlotStatistics"_qs)->text();
}

// The position of the plot's X axis at a share of the data area's width.
QPointF atShare(PlotCanvas &canvas, double share)
{
    // y is the middle of the data area, so every point this returns lies inside the plot and not
    // in its margins. A share of 0.25 gives a point a quarter of the way across.
    const QRectF area = canvas.frame().area();
    return QPointF(area.left() + share * area.width(), area.center().y());
}

} // namespace

void TestRecordingPlot::opensFromToolsOnlyAndFollowsRows()
{
    TestWindow t;
    addVolts(t, 100);
    // In the Tools menu and no other.
    auto *item = t.find<QAction>(u"RecordingPlotItem"_qs);
    QVERIFY(item);
    QCOMPARE(item->text(), u"Recording plot\u2026"_qs);
    // Every menu under the menu bar is checked: it holds the item exactly when its object name is
    // Tools.
    for (const QMenu *menu : t.window->menuBar()->findChildren<QMenu *>())
        QCOMPARE(menu->actions().contains(item), menu->objectName() == u"Tools"_qs);
    QVERIFY(!t.window->recordingPlot()); // nothing is made before it is asked for

    RecordingPlotWindow *plot = openPlot(t);
    QVERIFY(plot);
    // The plot is a window of its own and not modal, so the main window stays enabled behind it.
    QVERIFY(plot->isWindow() && !plot->isModal());
    QVERIFY(t.window->isEnabled());
    QVERIFY(figures(plot).contains(u"count: 100"_qs));
    PlotCanvas &canvas = plot->canvas();
    // The plot opens on the time axis, so the first row's end text is its time, noon.
    QCOMPARE(canvas.frame().startText(), u"12:00:00"_qs);

    // Shown whole, it follows every row; zoomed onto the newest rows, it moves on with them.
    addVolts(t, 50);
    // The feed's summary already holds all 150 rows, while the statistics label catches up later;
    // that is why the next check is a QTRY.
    QCOMPARE(plot->feed().summary().rowCount(), 150);
    // Rows coming fast are shown a few at a time.
    QTRY_VERIFY(figures(plot).contains(u"count: 150"_qs));
    // The last of 150 rows is i = 149, that is noon plus 149 seconds.
    QCOMPARE(canvas.frame().endText(), u"12:02:29"_qs);
    // Two zoom steps narrow the view, and End slides it onto the newest rows. From there, new rows
    // move the view on while keeping its width.
    QTest::keyClick(&canvas, Qt::Key_Plus);
    QTest::keyClick(&canvas, Qt::Key_Plus);
    QTest::keyClick(&canvas, Qt::Key_End);
    const double width = canvas.view().end - canvas.view().first;
    QVERIFY(width < 150);
    // 30 more rows take the last one to i = 179, that is 12:02:59, and the view's span stays
    // exactly as it was.
    addVolts(t, 30);
    QCOMPARE(canvas.frame().endText(), u"12:02:59"_qs);
    QCOMPARE(canvas.view().end - canvas.view().first, width);
    // Looking at older rows, it stays there.
    QTest::keyClick(&canvas, Qt::Key_Home);
    const PlotView before = canvas.view();
    addVolts(t, 30);
    QCOMPARE(canvas.view().first, before.first);
    QCOMPARE(canvas.frame().startText(), u"12:00:00"_qs);

    // Closed, it opens again where it was, as it was.
    plot->move(plot->pos() + QPoint(13, 7));
    const QPoint place = plot->pos();
    plot->close();
    QVERIFY(!plot->isVisible());
    QCOMPARE(openPlot(t), plot);
    QCOMPARE(plot->pos(), place);
    QCOMPARE(canvas.view().first, before.first);
}

void TestRecordingPlot::wheelZoomsAboutThePointer()
{
    TestWindow t;
    addVolts(t, 1000);
    RecordingPlotWindow *plot = openPlot(t);
    QVERIFY(plot);
    PlotCanvas &canvas = plot->canvas();
    // under is the axis position beneath the pointer before the zoom. The wheel must zoom about
    // that point, leaving it beneath the pointer to within 1e-6.
    const QPointF at = atShare(canvas, 0.25);
    const double under = canvas.frame().positionAt(at.x());
    wheel(&canvas, at, 3);
    const PlotFrame zoomed = canvas.frame();
    // 1000 rows at one a second span about 1000 seconds. Three notches must cut that to less than
    // 600.
    QVERIFY(zoomed.end() - zoomed.first() < 0.6 * 1000);
    QVERIFY(qAbs(zoomed.positionAt(at.x()) - under) < 1e-6);
    wheel(&canvas, at, -30);
    QVERIFY(PlotNavigation::isWhole(canvas.view()));
}

void TestRecordingPlot::dragPansAndDoubleClickShowsAll()
{
    TestWindow t;
    addVolts(t, 1000);
    RecordingPlotWindow *plot = openPlot(t);
    QVERIFY(plot);
    PlotCanvas &canvas = plot->canvas();
    QTest::keyClick(&canvas, Qt::Key_Plus);
    QTest::keyClick(&canvas, Qt::Key_Plus);
    // Two zoom steps first, so there is room to pan. A fully shown recording has nowhere to move.
    const PlotFrame before = canvas.frame();
    // Dragging the plot to the left shows later seconds: a tenth of the area's width.
    drag(&canvas, atShare(canvas, 0.5), atShare(canvas, 0.4), Qt::LeftButton);
    const PlotFrame after = canvas.frame();
    const double moved = after.first() - before.first();
    QVERIFY2(qAbs(moved - 0.1 * (before.end() - before.first())) < 1e-6,
             qPrintable(QString::number(moved)));
    QVERIFY(!canvas.view().selection);
    sendMouse(&canvas, QEvent::MouseButtonDblClick, atShare(canvas, 0.5), Qt::LeftButton,
              Qt::LeftButton);
    QVERIFY(PlotNavigation::isWhole(canvas.view()));
}

void TestRecordingPlot::rightDragChoosesRows_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("right button") << Qt::RightButton << Qt::KeyboardModifiers();
    QTest::newRow("shift") << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier);
}

void TestRecordingPlot::rightDragChoosesRows()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    TestWindow t;
    addVolts(t, 1000);
    RecordingPlotWindow *plot = openPlot(t);
    QVERIFY(plot);
    PlotCanvas &canvas = plot->canvas();
    QVERIFY(figures(plot).contains(u"Visible rows"_qs));
    // On 1000 rows a drag from share 0.2 to share 0.6 should choose about rows [200, 600). The
    // check allows 2 rows either way for rounding to pixels.
    drag(&canvas, atShare(canvas, 0.2), atShare(canvas, 0.6), button, modifiers);
    QVERIFY(canvas.view().selection);
    const auto [first, end] = *canvas.view().selection;
    QVERIFY(qAbs(first - 200) <= 2 && qAbs(end - 600) <= 2);
    const QString shown = figures(plot);
    QVERIFY(shown.contains(u"Chosen rows"_qs));
    // The end of the selection is exclusive, so the count is end - first.
    QVERIFY(shown.contains(u"count: "_qs + QString::number(end - first)));
    // Rows i hold i / 1000 V: the mean of the chosen rows is the middle of their values.
    QVERIFY2(shown.contains(u"mean: "_qs + PlotText::number((first + end - 1) / 2000.0) + u" V"_qs),
             qPrintable(shown));
    // The duration is the time from the first chosen row to the last; one row a second gives end -
    // first - 1 seconds.
    QVERIFY(shown.contains(u"duration: "_qs + PlotText::duration(double(end - first - 1))));
    // The view does not move while rows are chosen.
    QVERIFY(PlotNavigation::isWhole(canvas.view()));
    // A click of the right button, or Escape, lets them go.
    if (button == Qt::RightButton) {
        // A press and release of the right button at the same spot, with no move between them, is
        // a click and not a drag.
        sendMouse(&canvas, QEvent::MouseButtonPress, atShare(canvas, 0.3), button, button);
        sendMouse(&canvas, QEvent::MouseButtonRelease, atShare(canvas, 0.3), button, Qt::NoButton);
    } else {
        QTest::keyClick(&canvas, Qt::Key_Escape);
    }
    QVERIFY(!canvas.view().selection);
    QVERIFY(figures(plot).contains(u"Visible rows"_qs));
}

void TestRecordingPlot::keysMoveAbout()
{
    TestWindow t;
    addVolts(t, 1000);
    RecordingPlotWindow *plot = openPlot(t);
    QVERIFY(plot);
    PlotCanvas &canvas = plot->canvas();
    // Row numbers along the X axis: positions are rows.
    auto *axis = plot->findChild<QComboBox *>(u"PlotAxis"_qs);
    // Index 1 of the axis chooser is row numbers. activated is emitted by hand because
    // setCurrentIndex alone does not emit it.
    axis->setCurrentIndex(1);
    emit axis->activated(1);
    QCOMPARE(canvas.frame().axis(), PlotView::Axis::Rows);
    // One zoom step keeps the centre and shrinks the span to 0.8 of itself: 1000 rows become [100,
    // 900). Left then moves the view by a tenth of that span, 80 rows, to 20; Right moves it back.
    QTest::keyClick(&canvas, Qt::Key_Plus);
    QCOMPARE(canvas.view().first, 100.0);
    QCOMPARE(canvas.view().end, 900.0);
    QTest::keyClick(&canvas, Qt::Key_Left);
    QCOMPARE(canvas.view().first, 20.0);
    QTest::keyClick(&canvas, Qt::Key_Right);
    QCOMPARE(canvas.view().first, 100.0);
    QTest::keyClick(&canvas, Qt::Key_Home);
    QCOMPARE(canvas.view().first, 0.0);
    // After Home the view is [0, 800); End makes it [200, 1000). Minus multiplies the 800-row span
    // by 1.25, giving 1000 again, which is the whole recording.
    QTest::keyClick(&canvas, Qt::Key_End);
    QCOMPARE(canvas.view().end, 1000.0);
    QTest::keyClick(&canvas, Qt::Key_Minus);
    QVERIFY(PlotNavigation::isWhole(canvas.view()));
    // Back to time, the rows shown stay shown.
    QTest::keyClick(&canvas, Qt::Key_Plus);
    QTest::keyClick(&canvas, Qt::Key_Plus);
    // The rows in view are kept across the change of axis, even though the view's positions change
    // from row numbers to seconds.
    const auto rows = canvas.frame().visibleRows();
    axis->setCurrentIndex(0);
    emit axis->activated(0);
    QCOMPARE(canvas.frame().axis(), PlotView::Axis::Time);
    QCOMPARE(canvas.frame().visibleRows(), rows);
}

void TestRecordingPlot::readoutNamesTheRowUnderThePointer()
{
    TestWindow t;
    addVolts(t, 10);
    RecordingPlotWindow *plot = openPlot(t);
    QVERIFY(plot);
    PlotCanvas &canvas = plot->canvas();
    auto *readout = plot->findChild<QLabel *>(u"PlotReadout"_qs);
    const PlotFrame f = canvas.frame();
    // Index 3 is the fourth row, at noon plus 3 seconds, holding 0.003 V; the readout joins the
    // number, the time and the value.
    sendMouse(&canvas, QEvent::MouseMove, QPointF(f.xOf(f.positionOf(3)), f.area().center().y()),
              Qt::NoButton, Qt::NoButton);
    QCOMPARE(readout->text(), u"row 4 · 12:00:03 · 0.003 V"_qs);
    // Leaving the canvas empties the readout.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&canvas, &leave);
    QVERIFY(readout->text().isEmpty());
}

void TestRecordingPlot::unitChooserAndGaps()
{
    TestWindow t;
    ReadingRecorder &recorder = t.window->recorder();
    // 20 rows of volts, 5 of milliamps, 10 of volts, 3 overloads: the newest unit is V.
    for (qsizetype i = 0; i < 38; ++i) {
        if (i >= 20 && i < 25)
            recorder.appendTestRow(reading(i, u"12.5"_qs, u"mA"_qs, u"DCmA"_qs));
        else if (i >= 35)
            recorder.appendTestRow(reading(i, u" 0.L"_qs));
        else
            recorder.appendTestRow(reading(i, u"1.000"_qs));
    }
    RecordingPlotWindow *plot = openPlot(t);
    QVERIFY(plot);
    auto *unit = plot->findChild<QComboBox *>(u"PlotUnit"_qs);
    QCOMPARE(unit->count(), 2);
    QCOMPARE(unit->currentText(), u"V"_qs);
    QVERIFY(figures(plot).contains(u"count: 30"_qs));
    // The chooser lists units in the order shown, so index 1 is mA; its 5 rows of 12.5 give a mean
    // of 12.5 mA.
    unit->setCurrentIndex(1);
    emit unit->activated(1);
    QCOMPARE(unit->currentText(), u"mA"_qs);
    QVERIFY(figures(plot).contains(u"count: 5"_qs));
    QVERIFY(figures(plot).contains(u"mean: 12.5 mA"_qs));
    // The unit chosen stays chosen while rows of another come.
    addVolts(t, 5);
    QCOMPARE(unit->currentText(), u"mA"_qs);
    // An overload under the pointer reads as the table shows it.
    const PlotFrame f = plot->canvas().frame();
    sendMouse(&plot->canvas(), QEvent::MouseMove,
              QPointF(f.xOf(f.positionOf(36)), f.area().center().y()), Qt::NoButton, Qt::NoButton);
    // The readout shows the overload as " 0.L" without its leading space, followed by the row's
    // own unit.
    QCOMPARE(plot->findChild<QLabel *>(u"PlotReadout"_qs)->text(), u"row 37 · 12:00:36 · 0.L V"_qs);
}

void TestRecordingPlot::limitsFollowThePanel()
{
    TestWindow t;
    addVolts(t, 100);
    RecordingPlotWindow *plot = openPlot(t);
    QVERIFY(plot);
    PlotCanvas &canvas = plot->canvas();
    // Both limits start unset because the panel's check boxes start unchecked.
    QVERIFY(!canvas.limits().upper && !canvas.limits().lower);
    // The text is set before the box is checked. Checking the box reads the text, and unchecking
    // it clears the limit, while the text stays for the next check.
    t.find<QLineEdit>(u"Setmax"_qs)->setText(u"50"_qs);
    t.find<QCheckBox>(u"SetMaxB"_qs)->setChecked(true);
    QCOMPARE(canvas.limits().upper, std::optional<double>(50));
    QCOMPARE(canvas.frame().upperValue(), std::optional<double>(0.05));
    t.find<QLineEdit>(u"SetMin"_qs)->setText(u"-20"_qs);
    t.find<QCheckBox>(u"SetMinB"_qs)->setChecked(true);
    QCOMPARE(canvas.limits().lower, std::optional<double>(-20));
    t.find<QCheckBox>(u"SetMaxB"_qs)->setChecked(false);
    QVERIFY(!canvas.limits().upper);
    // The marks of rows beyond a limit stand in the strip along the area's top.
    t.find<QCheckBox>(u"SetMaxB"_qs)->setChecked(true);
    const QImage picture = canvas.grab().toImage();
    const PlotFrame f = canvas.frame();
    // Row 80 holds 0.080 V, that is 80 counts, above the 50-count limit. Its column must hold the
    // alarm colour within the strip at the top of the area.
    const int x = int(f.xOf(f.positionOf(80)));
    bool marked = false;
    for (int y = int(f.area().top()); y < int(f.area().top() + PlotPainter::AlarmStrip); ++y)
        marked = marked || picture.pixelColor(x, y) == PlotPainter::AlarmColor;
    QVERIFY(marked);
}

void TestRecordingPlot::savesPictures_data()
{
    QTest::addColumn<QString>("name");
    // A name with no extension is saved with .png added. Case is ignored in the extension, as
    // plot.PDF shows. bmp is refused, and so is a folder that does not exist.
    QTest::addColumn<QByteArray>("start"); // empty: not saved
    QTest::newRow("png") << u"plot.png"_qs << QByteArray("\x89PNG");
    QTest::newRow("svg") << u"plot.svg"_qs << QByteArray("<?xml");
    QTest::newRow("pdf") << u"plot.PDF"_qs << QByteArray("%PDF");
    QTest::newRow("no extension takes png") << u"plot"_qs << QByteArray("\x89PNG");
    QTest::newRow("other picture") << u"plot.bmp"_qs << QByteArray();
    QTest::newRow("folder missing") << u"missing/plot.png"_qs << QByteArray();
}

void TestRecordingPlot::savesPictures()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, start);
    QTemporaryDir dir;
    TestWindow t;
    addVolts(t, 500);
    RecordingPlotWindow *plot = openPlot(t);
    QVERIFY(plot);
    // This file name is queued as the answer to the save dialog that the button opens.
    t.prompts.fileAnswers << dir.filePath(name);
    plot->findChild<QPushButton *>(u"PlotSave"_qs)->click();
    // This is where the file is expected: the name as given, or with .png added when it has no
    // extension.
    const QString path
        = QFileInfo(name).suffix().isEmpty() ? dir.filePath(name + u".png"_qs) : dir.filePath(name);
    QFile file(path);
    if (start.isEmpty()) {
        QVERIFY(!file.exists());
        const QStringList errors = t.prompts.texts(u"error"_qs);
        // A refused save shows exactly one error. It starts with a fixed line and goes on with
        // more text, which the length check requires.
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.first().startsWith(u"The picture was not saved.\n"_qs));
        QVERIFY(errors.first().size() > 30);
        return;
    }
    QVERIFY(t.prompts.texts(u"error"_qs).isEmpty());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(start.size()) == start);
    // The PNG is drawn at the canvas's own size in pixels.
    if (start.startsWith("\x89PNG"))
        QCOMPARE(QImage(path).size(), plot->canvas().size());
}

void TestRecordingPlot::longRecordingIsReadWhileTheWindowGoesOn()
{
    TestWindow t;
    addVolts(t, 10);
    RecordingPlotWindow *plot = openPlot(t);
    QVERIFY(plot);
    // A long file's rows arrive at once, as loading one adds them.
    ReadingRecorder &recorder = t.window->recorder();
    ReadingTable &table = recorder.table();
    // Four times ThreadRows rows make the feed read the summary on a thread. Appending straight to
    // the table and then calling rowsAppended once brings them in as one batch, as loading a file
    // does.
    const qsizetype rows = 4 * SummaryFeed::ThreadRows;
    for (qsizetype i = table.rowCount(); i < rows; ++i)
        QVERIFY(table.append(reading(i, QString::number(double(i % 4000) / 1000, 'f', 3))));
    recorder.model().rowsAppended();
    auto *progress = plot->findChild<QProgressBar *>(u"PlotProgress"_qs);
    QVERIFY(plot->feed().busy());
    QVERIFY(progress->isVisible());
    // While the thread reads, a progress bar is shown and saving is off.
    QVERIFY(!plot->findChild<QPushButton *>(u"PlotSave"_qs)->isEnabled());
    // The window goes on meanwhile: its timers fire, it paints, rows are added.
    int ticks = 0;
    // The timer fires every millisecond. ticks counts how often the event loop ran it while the
    // test waited for the read to finish.
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(1);
    plot->canvas().repaint();
    // These rows come while the read is still going on. The summary must hold them as well as the
    // batch, rows + 3 in all.
    addVolts(t, 3);
    QTRY_VERIFY_WITH_TIMEOUT(!plot->feed().busy(), 60000);
    QVERIFY(ticks > 0);
    QVERIFY(!progress->isVisible());
    QCOMPARE(plot->feed().summary().rowCount(), rows + 3);
    QTRY_VERIFY(figures(plot).contains(u"count: "_qs + QString::number(rows + 3)));
}

void TestRecordingPlot::newEmptiesThePlot()
{
    TestWindow t;
    addVolts(t, 100);
    RecordingPlotWindow *plot = openPlot(t);
    QVERIFY(plot);
    // Zooming first lets the check below prove that New sets the view back to the whole.
    QTest::keyClick(&plot->canvas(), Qt::Key_Plus);
    // The answer is queued so that New's question is answered yes and the table is emptied.
    t.prompts.questionAnswers << true;
    t.window->recorder().RecordNewClick();
    QCOMPARE(t.window->recorder().table().rowCount(), 0);
    QCOMPARE(plot->feed().summary().rowCount(), 0);
    QCOMPARE(plot->canvas().frame().emptyReason(), u"The table holds no rows."_qs);
    QVERIFY(PlotNavigation::isWhole(plot->canvas().view()));
    addVolts(t, 5);
    QTRY_VERIFY(figures(plot).contains(u"count: 5"_qs));
}

void TestRecordingPlot::fileNamedAtStart_data()
{
    QTest::addColumn<QString>("name");
    // An empty bytes value means 25 rows are saved through TableFiles. "-" means no file is
    // written at all. Any other bytes are written to the file as they are.
    QTest::addColumn<QByteArray>("bytes"); // empty: a recording of 25 rows is saved there
    QTest::addColumn<bool>("plot");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("reason"); // in the error shown; empty: none

    QTest::newRow("xml") << u"run.xml"_qs << QByteArray() << false << 25 << QString();
    QTest::newRow("text, with the plot")
        << u"run.xls"_qs << QByteArray() << true << 25 << QString();
    QTest::newRow("csv, with the plot") << u"run.csv"_qs << QByteArray() << true << 25 << QString();
    QTest::newRow("missing") << u"gone.xml"_qs << QByteArray("-") << true << 0 << u"gone.xml"_qs;
    QTest::newRow("not a recording") << u"notes.xml"_qs << QByteArray("hello, world\n") << false
                                     << 0 << u"text outside of a tag"_qs;
}

void TestRecordingPlot::fileNamedAtStart()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, plot);
    QFETCH(int, rows);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    // Each row's name gives the extension, and so the file format that TableFiles saves.
    if (bytes.isEmpty()) {
        ReadingTable table;
        for (qsizetype i = 0; i < 25; ++i)
            table.append(reading(i, u"1.250"_qs));
        QVERIFY(TableFiles::save(table, path));
    } else if (bytes != "-") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    TestWindow t;
    // The file and the plot flag are given before the window is shown. The loading may finish
    // later, so the checks that follow are QTRY.
    t.window->openAtStart(path, plot);
    t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    QTRY_COMPARE(t.window->recorder().table().rowCount(), rows);
    QTRY_COMPARE(t.window->recordingPlot() && t.window->recordingPlot()->isVisible(), plot);
    const QStringList errors = t.prompts.texts(u"error"_qs);
    if (reason.isEmpty()) {
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        // Rows loaded from a file count as saved.
        QVERIFY(!t.window->recorder().hasUnsavedRows());
    } else {
        QTRY_COMPARE(t.prompts.texts(u"error"_qs).size(), 1);
        const QString shown = t.prompts.texts(u"error"_qs).first();
        // A failed load shows one error: a fixed first line, then the reason, which is either the
        // file's name or the text of the parse error.
        QVERIFY(shown.startsWith(u"Failed to Load File!\n"_qs));
        QVERIFY2(shown.contains(reason), qPrintable(shown));
    }
    // The window works on: rows are recorded and reach the plot when it is open.
    addVolts(t, 3);
    QCOMPARE(t.window->recorder().table().rowCount(), rows + 3);
    if (plot)
        QCOMPARE(t.window->recordingPlot()->feed().summary().rowCount(), rows + 3);
}

void TestRecordingPlot::openAsksBeforeReplacingUnsavedRows()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"other.xml"_qs);
    ReadingTable saved;
    for (qsizetype i = 0; i < 7; ++i)
        saved.append(reading(i, u"2.000"_qs));
    QVERIFY(TableFiles::save(saved, path));

    TestWindow t;
    addVolts(t, 4);
    // No answer is queued, so the question about replacing rows is answered no. openFile then
    // returns false and leaves the 4 unsaved rows in place.
    QVERIFY(!t.window->dataFiles().openFile(path)); // No: the rows stay
    QCOMPARE(t.prompts.texts(u"question"_qs), QStringList {DataFiles::replaceQuestion()});
    QCOMPARE(t.window->recorder().table().rowCount(), 4);
    // With yes queued, the file's 7 rows replace the 4.
    t.prompts.questionAnswers << true;
    QVERIFY(t.window->dataFiles().openFile(path));
    QCOMPARE(t.window->recorder().table().rowCount(), 7);
}

// QTEST_MAIN makes the application and runs every private slot. The moc file is included because
// the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestRecordingPlot)
#include "tst_recordingplot.moc"
