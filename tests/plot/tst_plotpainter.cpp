#include "plot/PlotPainter.h"
#include "recording/ReadingTable.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace {

// A recording of `rows` rows across midnight: volts in the first third, a stretch of kilohms (a
// gap in volts) in the middle fifth, one overload, and one row beyond the upper limit of 3500
// counts; the rest stays below 3000.
struct Fixture
{
    ReadingTable table;
    RecordingSummary summary;
    qsizetype gapFirst, gapEnd, alarmRow, overloadRow;

    explicit Fixture(qsizetype rows)
    {
        gapFirst = rows * 2 / 5;
        gapEnd = rows * 3 / 5;
        alarmRow = rows * 4 / 5;
        overloadRow = rows / 6;
        for (qsizetype i = 0; i < rows; ++i) {
            ReadingTable::Row r;
            const qint64 s = (86400 - 60 + i) % 86400;
            r.time = u"%1:%2:%3"_qs.arg(s / 3600, 2, 10, QChar(u'0'))
                         .arg(s / 60 % 60, 2, 10, QChar(u'0'))
                         .arg(s % 60, 2, 10, QChar(u'0'));
            const bool ohms = i >= gapFirst && i < gapEnd;
            const int counts = i == alarmRow ? 3900 : 1000 + int(1000 * std::sin(double(i) / 7));
            r.dcAc = ohms ? u"OHM"_qs : u"DCV"_qs;
            r.unit = ohms ? u"K *"_qs : u"V"_qs;
            r.value = i == overloadRow
                ? u"0.@"_qs
                : u"%1.%2"_qs.arg(counts / 1000).arg(counts % 1000, 3, 10, QChar(u'0'));
            r.nval = counts;
            table.append(r);
        }
        summary.update(table);
        summary.setUnit(int(summary.units().indexOf(u"V"_qs)));
    }
};

const PlotLimits limits {3500.0, std::nullopt};

QImage render(const RecordingSummary &summary, const PlotView &view, const QSize &size = {800, 400})
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    PlotPainter::paint(p, QRectF(QPointF(0, 0), QSizeF(size)), summary, view, limits, u"test"_qs);
    return image;
}

// Columns [x0, x1) of the area that hold a pixel of the colour.
int columnsWith(const QImage &image, const QRectF &area, int x0, int x1, const QColor &colour)
{
    int found = 0;
    for (int x = std::max(x0, int(area.left()) + 1); x < std::min(x1, int(area.right())); ++x) {
        for (int y = int(area.top()) + 1; y < int(area.bottom()); ++y) {
            if (image.pixelColor(x, y) == colour) {
                ++found;
                break;
            }
        }
    }
    return found;
}

} // namespace

class TestPlotPainter : public QObject
{
    Q_OBJECT

private slots:
    void axisEnds();
    void showsGapsAndAlarms_data();
    void showsGapsAndAlarms();
    void nothingToPlot_data();
    void nothingToPlot();
    void equalValuesAreALine();
    void ticksDaysApartTellTheDay();
    void columnBoundsAreRowsBetween_data();
    void columnBoundsAreRowsBetween();
    void savesPictures();
};

// The texts under the axis's ends name the first and last rows shown, by number or by time; a
// recording past midnight goes on to the right.
void TestPlotPainter::axisEnds()
{
    Fixture f(300);
    const QRectF bounds(0, 0, 800, 400);
    const PlotFrame whole(bounds, f.summary, {});
    QCOMPARE(whole.startText(), u"row 1"_qs);
    QCOMPARE(whole.endText(), u"row 300"_qs);
    PlotView zoomed;
    zoomed.first = 100;
    zoomed.end = 200;
    const PlotFrame part(bounds, f.summary, zoomed);
    QCOMPARE(part.startText(), u"row 101"_qs);
    QCOMPARE(part.endText(), u"row 200"_qs);
    QCOMPARE(part.rowNear(part.xOf(150.5)), 150);

    PlotView time;
    time.axis = PlotView::Axis::Time;
    const PlotFrame timed(bounds, f.summary, time);
    QCOMPARE(timed.startText(), u"23:59:00"_qs);
    QCOMPARE(timed.endText(), u"00:03:59 +1 d"_qs);
    QVERIFY(timed.xOf(f.summary.seconds(299)) > timed.xOf(f.summary.seconds(0)));
    // Ticks grow from left to right across midnight.
    for (qsizetype i = 1; i < timed.xTicks().size(); ++i)
        QVERIFY(timed.xTicks()[i].at > timed.xTicks()[i - 1].at);
}

void TestPlotPainter::showsGapsAndAlarms_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("axis");
    QTest::newRow("few rows, by row") << 300 << int(PlotView::Axis::Rows);
    QTest::newRow("few rows, by time") << 300 << int(PlotView::Axis::Time);
    QTest::newRow("many rows, by row") << 200000 << int(PlotView::Axis::Rows);
    QTest::newRow("many rows, by time") << 200000 << int(PlotView::Axis::Time);
}

// The line runs where volts are, not across the stretch of kilohms; the row beyond the limit is
// marked in red at its place and nowhere else; the limit is drawn as a line.
void TestPlotPainter::showsGapsAndAlarms()
{
    QFETCH(int, rows);
    QFETCH(int, axis);
    Fixture f(rows);
    PlotView view;
    view.axis = PlotView::Axis(axis);
    const QImage image = render(f.summary, view);
    const PlotFrame frame(QRectF(0, 0, 800, 400), f.summary, view, limits);
    const QRectF &area = frame.area();
    const int gapLeft = int(frame.xOf(frame.positionOf(f.gapFirst))) + 3;
    const int gapRight = int(frame.xOf(frame.positionOf(f.gapEnd - 1))) - 3;
    const int beforeLeft = int(area.left()) + 5;
    const int beforeRight = gapLeft - 10;
    QVERIFY(gapRight - gapLeft > 50);
    QCOMPARE(columnsWith(image, area, gapLeft, gapRight, PlotPainter::LineColor), 0);
    // Before the stretch the line is unbroken but for the overload: a gap of its own where each
    // row has its point, lost among its neighbours where a column holds many rows.
    const int overloadLeft = int(frame.xOf(frame.positionOf(f.overloadRow - 1))) + 2;
    const int overloadRight = int(frame.xOf(frame.positionOf(f.overloadRow + 1))) - 1;
    if (rows < area.width() / 2) {
        QCOMPARE(columnsWith(image, area, beforeLeft, overloadLeft - 1, PlotPainter::LineColor),
                 overloadLeft - 1 - beforeLeft);
        QCOMPARE(columnsWith(image, area, overloadLeft, overloadRight, PlotPainter::LineColor), 0);
        QCOMPARE(columnsWith(image, area, overloadRight + 1, beforeRight, PlotPainter::LineColor),
                 beforeRight - overloadRight - 1);
    } else {
        QCOMPARE(columnsWith(image, area, beforeLeft, beforeRight, PlotPainter::LineColor),
                 beforeRight - beforeLeft);
    }

    const int alarmX = int(frame.xOf(frame.positionOf(f.alarmRow)));
    QVERIFY(columnsWith(image, area, alarmX - 5, alarmX + 6, PlotPainter::AlarmColor) > 0);
    QCOMPARE(columnsWith(image, area, int(area.left()), alarmX - 6, PlotPainter::AlarmColor), 0);
    QCOMPARE(columnsWith(image, area, alarmX + 7, int(area.right()), PlotPainter::AlarmColor), 0);
    // The red mark stands in the strip along the top, where nothing else is drawn.
    bool inStrip = false;
    for (int x = alarmX - 5; x <= alarmX + 5; ++x)
        inStrip |= image.pixelColor(x, int(area.top()) + 3) == PlotPainter::AlarmColor;
    QVERIFY(inStrip);

    QVERIFY(frame.upperValue());
    QCOMPARE(*frame.upperValue(), 3.5);
    const int limitY = int(std::lround(frame.yOf(3.5)));
    int limitPixels = 0;
    for (int x = int(area.left()) + 1; x < int(area.right()); ++x) {
        for (int dy = -1; dy <= 1; ++dy)
            limitPixels += image.pixelColor(x, limitY + dy) == PlotPainter::LimitColor;
    }
    QVERIFY(limitPixels > area.width() / 3); // a dashed line across
}

void TestPlotPainter::nothingToPlot_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty table") << QStringList() << u"V"_qs << u"no rows"_qs;
    QTest::newRow("only overloads")
        << QStringList {u"0.@"_qs, u"-0.@"_qs} << u"V"_qs << u"holds a number"_qs;
    QTest::newRow("no unit") << QStringList {u"1.0"_qs} << QString() << u"has a unit"_qs;
}

// A picture that says why there is nothing to see, drawn without a crash.
void TestPlotPainter::nothingToPlot()
{
    QFETCH(QStringList, values);
    QFETCH(QString, unit);
    QFETCH(QString, reason);
    ReadingTable table;
    for (const QString &v : values) {
        ReadingTable::Row r;
        r.value = v;
        r.unit = unit;
        r.dcAc = u"DCV"_qs;
        table.append(r);
    }
    RecordingSummary summary;
    summary.update(table);
    const PlotFrame frame(QRectF(0, 0, 640, 320), summary, {});
    QVERIFY2(frame.emptyReason().contains(reason, Qt::CaseInsensitive),
             qPrintable(frame.emptyReason()));
    const QImage image = render(summary, {}, {640, 320});
    QCOMPARE(columnsWith(image, frame.area(), 0, 640, PlotPainter::LineColor), 0);
}

// One row, or a long run of one value: a flat line in the middle, the value among the ticks.
void TestPlotPainter::equalValuesAreALine()
{
    for (int rows : {1, 50000}) {
        ReadingTable table;
        for (int i = 0; i < rows; ++i) {
            ReadingTable::Row r;
            r.value = u"2.500"_qs;
            r.unit = u"V"_qs;
            r.dcAc = u"DCV"_qs;
            table.append(r);
        }
        RecordingSummary summary;
        summary.update(table);
        const PlotFrame frame(QRectF(0, 0, 800, 400), summary, {});
        QVERIFY(frame.emptyReason().isEmpty());
        QVERIFY(frame.yMin() < 2.5 && frame.yMax() > 2.5);
        const QImage image = render(summary, {});
        const int y = int(std::lround(frame.yOf(2.5)));
        int onLine = 0;
        for (int dy = -1; dy <= 1; ++dy)
            onLine += image.pixelColor(int(frame.area().center().x()), y + dy)
                == PlotPainter::LineColor;
        QVERIFY2(onLine > 0 || rows == 1, qPrintable(QString::number(rows)));
    }
}

// Each format as other programs read it; an unknown name is refused and writes nothing.
void TestPlotPainter::savesPictures()
{
    Fixture f(500);
    QTemporaryDir dir;
    const QSize size(640, 360);
    QString error;
    const QString png = dir.filePath(u"plot.PNG"_qs);
    QVERIFY2(PlotPainter::save(png, size, f.summary, {}, limits, u"t"_qs, &error),
             qPrintable(error));
    QImage read(png);
    QCOMPARE(read.size(), size);
    QVERIFY(columnsWith(read, PlotFrame(QRectF(QPointF(), QSizeF(size)), f.summary, {}).area(), 0,
                        size.width(), PlotPainter::LineColor)
            > 100);

    const QString svg = dir.filePath(u"plot.svg"_qs);
    QVERIFY2(PlotPainter::save(svg, size, f.summary, {}, limits, u"t"_qs, &error),
             qPrintable(error));
    QFile svgFile(svg);
    QVERIFY(svgFile.open(QIODevice::ReadOnly));
    const QByteArray svgText = svgFile.readAll();
    QVERIFY(svgText.startsWith("<?xml") && svgText.contains("<svg"));

    const QString pdf = dir.filePath(u"plot.pdf"_qs);
    QVERIFY2(PlotPainter::save(pdf, size, f.summary, {}, limits, u"t"_qs, &error),
             qPrintable(error));
    QFile pdfFile(pdf);
    QVERIFY(pdfFile.open(QIODevice::ReadOnly));
    QVERIFY(pdfFile.readAll().startsWith("%PDF"));

    const QString other = dir.filePath(u"plot.bmp"_qs);
    QVERIFY(!PlotPainter::save(other, size, f.summary, {}, limits, u"t"_qs, &error));
    QVERIFY(error.contains(u".png, .svg or .pdf"_qs));
    QVERIFY(!QFile::exists(other));
    QVERIFY(!PlotPainter::save(u"/nonexistent-folder/x.png"_qs, size, f.summary, {}, limits,
                               u"t"_qs, &error));
    QVERIFY(error.contains(u"nonexistent-folder"_qs));
}

// A month of rows: ticks days apart say which day, not "00:00:00" again and again.
void TestPlotPainter::ticksDaysApartTellTheDay()
{
    ReadingTable table;
    for (int i = 0; i < 60; ++i) {
        ReadingTable::Row r;
        r.time = i % 2 ? u"06:00:00"_qs : u"12:00:00"_qs; // each 06:00 is a day later
        r.dcAc = u"DCV"_qs;
        r.unit = u"V"_qs;
        r.value = u"1.000"_qs;
        r.nval = 1000;
        table.append(r);
    }
    RecordingSummary summary;
    summary.update(table);
    PlotView view;
    view.axis = PlotView::Axis::Time;
    const PlotFrame frame(QRectF(0, 0, 800, 400), summary, view);
    QVERIFY(frame.xTicks().size() >= 2);
    QStringList texts;
    for (const PlotFrame::Tick &tick : frame.xTicks())
        texts << tick.text;
    QCOMPARE(texts.removeDuplicates(), 0);
    QVERIFY2(texts.last().endsWith(u" d"_qs), qPrintable(texts.join(u", "_qs)));
}

void TestPlotPainter::columnBoundsAreRowsBetween_data()
{
    QTest::addColumn<bool>("time");
    QTest::addColumn<double>("first"); // a share of the recording; first == end: the whole
    QTest::addColumn<double>("end");
    QTest::addColumn<int>("width");
    QTest::newRow("rows, whole") << false << 0.0 << 0.0 << 800;
    QTest::newRow("rows, a part") << false << 0.3 << 0.31 << 640;
    QTest::newRow("time, whole") << true << 0.0 << 0.0 << 800;
    QTest::newRow("time, across midnight") << true << 0.001 << 0.02 << 800;
    QTest::newRow("time, fewer rows than columns") << true << 0.5 << 0.5005 << 1000;
    QTest::newRow("time, narrow") << true << 0.0 << 0.0 << 90;
}

// The painter takes its columns' rows in one pass; they are the rows the pointer finds there.
void TestPlotPainter::columnBoundsAreRowsBetween()
{
    QFETCH(bool, time);
    QFETCH(double, first);
    QFETCH(double, end);
    QFETCH(int, width);
    static const Fixture f(20000);
    PlotView view;
    view.axis = time ? PlotView::Axis::Time : PlotView::Axis::Rows;
    const double whole = time
        ? f.summary.seconds(f.summary.rowCount() - 1) + 1 - f.summary.firstSeconds()
        : double(f.summary.rowCount());
    const double start = time ? f.summary.firstSeconds() : 0;
    view.first = start + first * whole;
    view.end = start + end * whole;
    const PlotFrame frame(QRectF(0, 0, width, 300), f.summary, view);
    const int columns = int(std::ceil(frame.area().width()));
    const std::vector<qsizetype> bounds = frame.columnBounds(columns);
    QCOMPARE(bounds.size(), size_t(columns + 1));
    for (int c = 0; c < columns; ++c) {
        const double x0 = frame.area().left() + c;
        const auto [a, b] = frame.rowsBetween(x0, x0 + 1);
        QCOMPARE(bounds[size_t(c)], a);
        QCOMPARE(bounds[size_t(c) + 1], b);
    }
}

QTEST_MAIN(TestPlotPainter)
#include "tst_plotpainter.moc"
