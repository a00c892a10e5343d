// Moving about the recording plot: zooming about a point, panning, following new rows, as a
// table of cases over a recording of 1000 rows.

#include "plot/PlotNavigation.h"

#include <QtTest>

using PlotNavigation::Extent;

// Lets PlotView serve as a QTest data column.
Q_DECLARE_METATYPE(PlotView)

class TestPlotNavigation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void zoom_data();
    void zoom();
    void pan_data();
    void pan();
    void follow_data();
    void follow();
    void zoomInAndOutAgainReturnsToWhole();
};

namespace {

// Builds a view from first to end; equal values, as in whole, stand for the whole recording.
PlotView span(double first, double end)
{
    PlotView v;
    v.first = first;
    v.end = end;
    return v;
}

const PlotView whole = span(0, 0);
// Every case navigates rows 0 to 1000.
const Extent rows {0, 1000};

} // namespace

void TestPlotNavigation::zoom_data()
{
    QTest::addColumn<PlotView>("view");
    QTest::addColumn<double>("at");
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("end"); // first == end: the whole view

    // Factor 0.5 at 500 halves the width 1000 to 500 and keeps the point at its fraction: 500 -
    // 0.5 × 500 = 250, end 750.
    QTest::newRow("whole, in about the middle") << whole << 500.0 << 0.5 << 250.0 << 750.0;
    // At 250 the new first is 250 - 0.25 × 500 = 125, and the end is 125 + 500 = 625.
    QTest::newRow("whole, in about a quarter") << whole << 250.0 << 0.5 << 125.0 << 625.0;
    QTest::newRow("in at the left end") << whole << 0.0 << 0.1 << 0.0 << 100.0;
    QTest::newRow("in at the right end") << whole << 1000.0 << 0.1 << 900.0 << 1000.0;
    // The rows axis is held to its narrowest width, 101..109, instead of shrinking to width 1.
    QTest::newRow("in stops at the narrowest") << span(100, 110) << 105.0 << 0.1 << 101.0 << 109.0;
    // A width of 500 × 4 = 2000 exceeds the 1000 rows, so the view becomes whole.
    QTest::newRow("out past whole is whole") << span(100, 600) << 300.0 << 4.0 << 0.0 << 0.0;
    // Width 300 about 950 at fraction 0.5 would be 800..1100, and it is shifted back to 700..1000.
    QTest::newRow("out near an end keeps inside")
        << span(900, 1000) << 950.0 << 3.0 << 700.0 << 1000.0;
    // 5000 is taken as 200, at fraction 1, so the first is 200 - 50 = 150.
    QTest::newRow("point outside the span is taken at its edge")
        << span(100, 200) << 5000.0 << 0.5 << 150.0 << 200.0;
    // A zero factor or a NaN point leaves the view as it was.
    QTest::newRow("no factor leaves it") << span(100, 200) << 150.0 << 0.0 << 100.0 << 200.0;
    QTest::newRow("not a number leaves it") << span(100, 200) << qQNaN() << 0.5 << 100.0 << 200.0;
}

void TestPlotNavigation::zoom()
{
    QFETCH(PlotView, view);
    QFETCH(double, at);
    QFETCH(double, factor);
    QFETCH(double, first);
    QFETCH(double, end);
    PlotNavigation::zoom(view, rows, at, factor, PlotNavigation::minWidth(PlotView::Axis::Rows));
    QCOMPARE(view.first, first);
    QCOMPARE(view.end, end);
}

void TestPlotNavigation::pan_data()
{
    QTest::addColumn<PlotView>("view");
    QTest::addColumn<double>("delta");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("end");

    QTest::newRow("right") << span(100, 200) << 50.0 << 150.0 << 250.0;
    QTest::newRow("left") << span(100, 200) << -50.0 << 50.0 << 150.0;
    // Panning keeps the width of 100 and stops at the recording's edges.
    QTest::newRow("stops at the start") << span(100, 200) << -500.0 << 0.0 << 100.0;
    QTest::newRow("stops at the end") << span(100, 200) << 5000.0 << 900.0 << 1000.0;
    // A whole view has nothing to pan.
    QTest::newRow("whole does not move") << whole << 50.0 << 0.0 << 0.0;
}

void TestPlotNavigation::pan()
{
    QFETCH(PlotView, view);
    QFETCH(double, delta);
    QFETCH(double, first);
    QFETCH(double, end);
    PlotNavigation::pan(view, rows, delta);
    QCOMPARE(view.first, first);
    QCOMPARE(view.end, end);
}

void TestPlotNavigation::follow_data()
{
    QTest::addColumn<PlotView>("view");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("end");

    // The recording grows from 1000 to 1100 rows.
    QTest::newRow("whole stays whole") << whole << 0.0 << 0.0;
    // A view whose end met the old end moves on by the 100 new rows and keeps its width.
    QTest::newRow("at the newest rows moves on") << span(900, 1000) << 1000.0 << 1100.0;
    QTest::newRow("elsewhere stays") << span(100, 200) << 100.0 << 200.0;
    // Ending even one row short of the old end does not count as following.
    QTest::newRow("one row short of the newest stays") << span(899, 999) << 899.0 << 999.0;
}

void TestPlotNavigation::follow()
{
    QFETCH(PlotView, view);
    QFETCH(double, first);
    QFETCH(double, end);
    // follow gets both the old and the new extent, so it can tell whether the view was at the end.
    PlotNavigation::follow(view, rows, Extent {0, 1100});
    QCOMPARE(view.first, first);
    QCOMPARE(view.end, end);
}

// Ten notches in and ten out land on the whole view again, not on a span a hair narrower.
void TestPlotNavigation::zoomInAndOutAgainReturnsToWhole()
{
    PlotView view = whole;
    // 0.8^10 ≈ 0.107, so the view narrows to about 107 rows about row 321.
    for (int i = 0; i < 10; ++i)
        PlotNavigation::zoom(view, rows, 321, 0.8, 8);
    QVERIFY(!PlotNavigation::isWhole(view));
    QVERIFY(view.end - view.first < 120);
    // The reverse factor 1.25, ten times, must land on whole despite rounding.
    for (int i = 0; i < 10; ++i)
        PlotNavigation::zoom(view, rows, 321, 1 / 0.8, 8);
    QVERIFY2(PlotNavigation::isWhole(view),
             qPrintable(QString::number(view.first) + u".."_qs + QString::number(view.end)));
}

QTEST_GUILESS_MAIN(TestPlotNavigation)
#include "tst_plotnavigation.moc"
