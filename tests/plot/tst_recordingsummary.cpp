#include "meter/ReadingValue.h"
#include "plot/RecordingSummary.h"
#include "recording/ReadingTable.h"

#include <QRandomGenerator>
#include <QtTest>
#include <cmath>

namespace {

ReadingTable::Row makeRow(const QString &time, const QString &value, const QString &unit,
                          const QString &function = u"DCV"_qs, std::optional<qint32> nval = {})
{
    ReadingTable::Row r;
    r.time = time;
    r.value = value;
    r.unit = unit;
    r.dcAc = function;
    r.nval = nval;
    return r;
}

// The plain computation the summary must agree with: every row of the span, read again.
struct Scan
{
    qsizetype count = 0;
    double min = NAN, max = NAN, mean = NAN, stddev = NAN;
};

Scan scan(const ReadingTable &table, const QString &unit, qsizetype first, qsizetype end)
{
    std::vector<double> values;
    for (qsizetype row = first; row < end; ++row) {
        const ReadingValue::Value v = ReadingValue::of(table.text(row, ReadingTable::Value),
                                                       table.text(row, ReadingTable::Unit),
                                                       table.text(row, ReadingTable::DcAc));
        if (v.isNumber() && v.unit.shown == unit)
            values.push_back(v.inUnit());
    }
    Scan s;
    s.count = qsizetype(values.size());
    if (values.empty())
        return s;
    s.min = *std::min_element(values.begin(), values.end());
    s.max = *std::max_element(values.begin(), values.end());
    double sum = 0;
    for (double v : values)
        sum += v;
    s.mean = sum / double(values.size());
    if (values.size() > 1) {
        double squares = 0;
        for (double v : values)
            squares += (v - s.mean) * (v - s.mean);
        s.stddev = std::sqrt(squares / double(values.size() - 1));
    }
    return s;
}

bool near(double got, double want, double scale)
{
    if (std::isnan(want))
        return std::isnan(got);
    return std::abs(got - want) <= 1e-9 * std::max(std::abs(want), scale);
}

// Checks the span against a scan, with the message naming it.
void compareSpan(const RecordingSummary &summary, const ReadingTable &table, qsizetype first,
                 qsizetype end)
{
    const QString unit = summary.units().value(summary.unit());
    const Scan want = scan(table, unit, first, end);
    const RecordingSummary::Span span = summary.span(first, end);
    const RecordingSummary::Statistics st = summary.statistics(first, end);
    const QByteArray where
        = QStringLiteral("rows %1-%2, unit %3").arg(first).arg(end).arg(unit).toUtf8();
    QVERIFY2(span.count == want.count && st.count == want.count, where);
    if (want.count == 0) {
        QVERIFY2(std::isnan(span.min) && std::isnan(st.mean), where);
        return;
    }
    // Extremes are the rows' own values: equal, not near.
    QVERIFY2(span.min == want.min && span.max == want.max, where);
    QVERIFY2(st.min == want.min && st.max == want.max, where);
    const double scale = std::max(std::abs(want.min), std::abs(want.max));
    const QByteArray mean = where + " mean " + QByteArray::number(st.mean, 'g', 17) + " want "
        + QByteArray::number(want.mean, 'g', 17);
    QVERIFY2(near(st.mean, want.mean, 0), mean.constData());
    // A spread of nothing is 0 exactly here; the two passes may leave a rounding error.
    const QByteArray stddev = where + " stddev " + QByteArray::number(st.stddev, 'g', 17) + " want "
        + QByteArray::number(want.stddev, 'g', 17);
    QVERIFY2(near(st.stddev, want.stddev, scale * 1e-6), stddev.constData());
}

QString randomValue(QRandomGenerator &rng)
{
    const int kind = rng.bounded(100);
    if (kind < 4)
        return rng.bounded(2) ? u"0.@"_qs : u"-0@"_qs;
    if (kind < 6)
        return u"o.pen"_qs;
    // Four digits with the point anywhere, as the ranges put it.
    QString digits = QString::number(rng.bounded(4000)).rightJustified(4, u'0');
    const int point = rng.bounded(4);
    if (point > 0)
        digits.insert(point, u'.');
    return rng.bounded(5) == 0 ? u'-' + digits : digits;
}

} // namespace

class TestRecordingSummary : public QObject
{
    Q_OBJECT

private slots:
    void agreesWithAScan();
    void badInput_data();
    void badInput();
    void aLongRunOfEqualValues();
    void aFinerOrLargerValueLater();
    void unitsAndTheirChoice();
    void timesPassMidnight();
    void aClearedTableStartsAfresh();
};

// Rows of three units, overloads, open inputs and rows without a unit, read in batches of
// random size (rows appended to a summary that has a unit) and in one go; every span of a few
// hundred random ones, and those at the edges of blocks, against a plain scan.
void TestRecordingSummary::agreesWithAScan()
{
    QRandomGenerator rng(29);
    ReadingTable table;
    const QString units[] = {u"V"_qs, u"mV"_qs, u"K *"_qs, QString()};
    const int rows = 30000;
    RecordingSummary grown;
    int unit = 0;
    for (int i = 0; i < rows; ++i) {
        // Long stretches of one unit, as a meter's recording has them.
        if (rng.bounded(500) == 0)
            unit = rng.bounded(4);
        const QString value = randomValue(rng);
        table.append(makeRow(u"10:00:00"_qs, value, units[unit], unit == 2 ? u"OHM"_qs : u"DCV"_qs,
                             qint32(rng.bounded(8000)) - 4000));
        if (rng.bounded(300) == 0)
            grown.update(table);
    }
    grown.update(table);
    RecordingSummary whole;
    whole.update(table);
    QCOMPARE(whole.rowCount(), rows);
    QCOMPARE(grown.units(), whole.units());

    const qsizetype b = RecordingSummary::BlockRows;
    for (int u = 0; u < whole.units().size(); ++u) {
        grown.setUnit(u);
        whole.setUnit(u);
        QList<std::pair<qsizetype, qsizetype>> spans {
            {0, rows},  {0, 0},        {5, 6},         {0, b},           {b - 1, b + 1},
            {b, 2 * b}, {1, rows - 1}, {3 * b, 7 * b}, {rows - 1, rows}, {rows - b - 3, rows}};
        for (int i = 0; i < 150; ++i) {
            const qsizetype first = rng.bounded(rows);
            const qsizetype length = rng.bounded(i % 3 == 0 ? 200 : rows - first) + 1;
            spans.append({first, std::min<qsizetype>(first + length, rows)});
        }
        for (const auto &[first, end] : spans) {
            compareSpan(whole, table, first, end);
            compareSpan(grown, table, first, end);
            if (QTest::currentTestFailed())
                return;
        }
    }
}

void TestRecordingSummary::badInput_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("rowUnits");
    QTest::addColumn<int>("unitCount");
    QTest::addColumn<int>("numbers");

    QTest::newRow("empty table") << QStringList() << QStringList() << 0 << 0;
    QTest::newRow("one row") << QStringList {u"1.234"_qs} << QStringList {u"V"_qs} << 1 << 1;
    QTest::newRow("all overloads")
        << QStringList {u"0.@"_qs, u"-0.@"_qs, u"0@"_qs} << QStringList(3, u"V"_qs) << 1 << 0;
    QTest::newRow("no unit at all")
        << QStringList {u"1.0"_qs, u"2.0"_qs} << QStringList(2, {}) << 0 << 0;
    QTest::newRow("not numbers") << QStringList {u"abc"_qs, QString()} << QStringList(2, u"V"_qs)
                                 << 1 << 0;
}

// Nothing to draw is a summary that says so: no rows, no number, NaN figures, no crash.
void TestRecordingSummary::badInput()
{
    QFETCH(QStringList, values);
    QFETCH(QStringList, rowUnits);
    QFETCH(int, unitCount);
    QFETCH(int, numbers);
    ReadingTable table;
    for (qsizetype i = 0; i < values.size(); ++i)
        table.append(makeRow(u"10:00:00"_qs, values[i], rowUnits[i]));
    RecordingSummary summary;
    summary.update(table);
    QCOMPARE(summary.units().size(), unitCount);
    QCOMPARE(summary.unit(), unitCount > 0 ? 0 : -1);
    const RecordingSummary::Statistics st = summary.statistics(0, summary.rowCount());
    QCOMPARE(st.count, numbers);
    QCOMPARE(std::isnan(st.mean), numbers == 0);
    QVERIFY(std::isnan(st.stddev)); // never two numbers here
    QCOMPARE(summary.span(-5, 1000).count, numbers);
    QVERIFY(!summary.value(-1) && !summary.value(values.size()));
}

// A long run of one value has no spread at all, and its mean is that value exactly (a sum of
// squares in doubles would leave a little of both).
void TestRecordingSummary::aLongRunOfEqualValues()
{
    ReadingTable table;
    for (int i = 0; i < 100000; ++i)
        table.append(makeRow(u"10:00:00"_qs, u"3.999"_qs, u"V"_qs));
    RecordingSummary summary;
    summary.update(table);
    for (const auto &[first, end] : {std::pair<qsizetype, qsizetype> {0, 100000}, {7, 99999}}) {
        const RecordingSummary::Statistics st = summary.statistics(first, end);
        QCOMPARE(st.count, end - first);
        QCOMPARE(st.mean, 3.999);
        QCOMPARE(st.stddev, 0.0);
        QCOMPARE(st.min, 3.999);
        QCOMPARE(st.max, 3.999);
    }
}

// The unit's values are counted in a scale chosen for those seen so far; a value finer than it
// or too large for it later still gives figures equal to a scan.
void TestRecordingSummary::aFinerOrLargerValueLater()
{
    ReadingTable table;
    RecordingSummary summary;
    const QStringList values {u"400.0"_qs, u"12.5"_qs,           u"0.0000001"_qs,   u"-3.25"_qs,
                              u"1.5"_qs,   u"98765432109876"_qs, u"0.000000001"_qs, u"7"_qs};
    for (int round = 0; round < 30; ++round) {
        for (const QString &v : values) {
            table.append(makeRow(u"10:00:00"_qs, v, u"V"_qs));
            summary.update(table);
        }
    }
    compareSpan(summary, table, 0, table.rowCount());
    compareSpan(summary, table, 0, 8);
    compareSpan(summary, table, 3, 70);
}

void TestRecordingSummary::unitsAndTheirChoice()
{
    ReadingTable table;
    table.append(makeRow(u"10:00:00"_qs, u"1.000"_qs, u"V"_qs));
    table.append(makeRow(u"10:00:01"_qs, u"12.34"_qs, u"K *"_qs, u"OHM"_qs));
    table.append(makeRow(u"10:00:02"_qs, u"23"_qs, u"#"_qs, u"TMP"_qs));
    RecordingSummary summary;
    summary.update(table);
    QCOMPARE(summary.units(), (QStringList {u"V"_qs, u"kΩ"_qs, u"°C"_qs}));
    QCOMPARE(summary.unit(), 2); // the newest row's
    QCOMPARE(summary.unitOfRow(1), 1);
    QCOMPARE(summary.value(2), 23.0);
    QVERIFY(!summary.value(0)); // another unit: a gap

    // Not chosen, the unit follows the newest row; chosen, it stays.
    table.append(makeRow(u"10:00:03"_qs, u"2.000"_qs, u"V"_qs));
    summary.update(table);
    QCOMPARE(summary.unit(), 0);
    QCOMPARE(summary.statistics(0, 4).count, 2);
    summary.setUnit(1);
    table.append(makeRow(u"10:00:04"_qs, u"3.000"_qs, u"V"_qs));
    summary.update(table);
    QCOMPARE(summary.unit(), 1);
    QCOMPARE(summary.newestUnit(), 0);
    QCOMPARE(summary.span(0, 5).max, 12.34);
}

// Times only grow: past midnight they go on from 24:00:00; a row without a time stamp keeps the
// time before it.
void TestRecordingSummary::timesPassMidnight()
{
    ReadingTable table;
    const QStringList times {u"junk"_qs,     u"23:59:58"_qs, u"23:59:59"_qs, u"23:59:59"_qs,
                             u"00:00:00"_qs, QString(),      u"00:00:02"_qs, u"7.05.09"_qs};
    for (const QString &t : times)
        table.append(makeRow(t, u"1"_qs, u"V"_qs));
    RecordingSummary summary;
    summary.update(table);
    QVERIFY(std::isnan(summary.seconds(0)));
    QCOMPARE(summary.seconds(1), 86398.0);
    QCOMPARE(summary.seconds(3), 86399.0);
    QCOMPARE(summary.seconds(4), 86400.0);
    QCOMPARE(summary.seconds(5), 86400.0);
    QCOMPARE(summary.seconds(6), 86402.0);
    QCOMPARE(summary.seconds(7), 86400.0 + 7 * 3600 + 5 * 60 + 9);
    QCOMPARE(summary.rowAtSeconds(0), 0);
    QCOMPARE(summary.rowAtSeconds(86399), 2);
    QCOMPARE(summary.rowAtSeconds(86401), 6);
    QCOMPARE(summary.rowAtSeconds(1e9), 8);

    // The batched search agrees with the single one over ascending seconds, near and far apart.
    std::vector<double> seconds;
    for (double s = -5; s < 86400 + 8 * 3600; s += s < 86410 ? 0.25 : 977)
        seconds.push_back(s);
    std::vector<qsizetype> rows(seconds.size());
    summary.rowsAtSeconds(seconds.data(), qsizetype(seconds.size()), rows.data());
    for (size_t i = 0; i < seconds.size(); ++i)
        QCOMPARE(rows[i], summary.rowAtSeconds(seconds[i]));
}

void TestRecordingSummary::aClearedTableStartsAfresh()
{
    ReadingTable table;
    for (int i = 0; i < 100; ++i)
        table.append(makeRow(u"10:00:00"_qs, u"5.0"_qs, u"V"_qs));
    RecordingSummary summary;
    summary.update(table);
    table.clear();
    table.append(makeRow(u"11:00:00"_qs, u"2.0"_qs, u"mV"_qs));
    summary.update(table);
    QCOMPARE(summary.rowCount(), 1);
    QCOMPARE(summary.units(), QStringList {u"mV"_qs});
    QCOMPARE(summary.statistics(0, 1).mean, 2.0);
    QCOMPARE(summary.seconds(0), 11 * 3600.0);
}

QTEST_APPLESS_MAIN(TestRecordingSummary)
#include "tst_recordingsummary.moc"
