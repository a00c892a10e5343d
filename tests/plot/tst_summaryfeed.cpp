// The plot's summary kept up to date: few rows are read at once, many on a thread from a
// snapshot of the table while the table goes on growing, is cleared or the feed goes away.

#include "plot/SummaryFeed.h"
#include "recording/ReadingTable.h"

#include <QSignalSpy>
#include <QtTest>

class TestSummaryFeed : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void snapshotOutlivesClearAndGrowth();
    void fewRowsAreReadAtOnce();
    void manyRowsAreReadOnAThreadWhileTheTableGrows();
    void clearedWhileReadingStartsAfresh();
    void goesAwayWhileReading();
};

namespace {

ReadingTable::Row volts(qsizetype i)
{
    ReadingTable::Row r;
    r.no = qint32(i + 1);
    const int second = int(i % 86400);
    r.time = QString::asprintf("%02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60);
    r.dcAc = u"DCV"_qs;
    r.value = QString::number(double(i % 4000) / 1000, 'f', 3);
    r.unit = u"V"_qs;
    r.nval = qint32(i % 4000);
    return r;
}

void fill(ReadingTable &table, qsizetype rows)
{
    for (qsizetype i = table.rowCount(), end = table.rowCount() + rows; i < end; ++i)
        QVERIFY(table.append(volts(i)));
}

// The feed's summary agrees with one read in one go on this thread.
void compareWithPlainRead(const SummaryFeed &feed, const ReadingTable &table)
{
    RecordingSummary plain;
    plain.update(table);
    const RecordingSummary &got = feed.summary();
    QCOMPARE(got.rowCount(), table.rowCount());
    QCOMPARE(got.units(), plain.units());
    const RecordingSummary::Statistics a = got.statistics(0, got.rowCount());
    const RecordingSummary::Statistics b = plain.statistics(0, plain.rowCount());
    QCOMPARE(a.count, b.count);
    QCOMPARE(a.min, b.min);
    QCOMPARE(a.max, b.max);
    QCOMPARE(a.mean, b.mean);
    QCOMPARE(got.seconds(got.rowCount() - 1), plain.seconds(plain.rowCount() - 1));
}

} // namespace

void TestSummaryFeed::snapshotOutlivesClearAndGrowth()
{
    ReadingTable table;
    fill(table, ReadingTable::ChunkRows + 10);
    const std::shared_ptr<const ReadingTable> snapshot = table.snapshot();
    const ReadingTable::Row last = table.row(table.rowCount() - 1);
    // Growing adds blocks and texts; clearing lets the table's own go; refilling writes anew.
    fill(table, ReadingTable::ChunkRows);
    QCOMPARE(snapshot->rowCount(), ReadingTable::ChunkRows + 10);
    table.clear();
    ReadingTable::Row other = volts(7);
    other.unit = u"mV"_qs;
    for (int i = 0; i < 100; ++i)
        QVERIFY(table.append(other));
    QCOMPARE(snapshot->rowCount(), ReadingTable::ChunkRows + 10);
    QCOMPARE(snapshot->row(snapshot->rowCount() - 1), last);
    QCOMPARE(snapshot->text(0, ReadingTable::Unit), u"V"_qs);
    QCOMPARE(table.text(0, ReadingTable::Unit), u"mV"_qs);
}

void TestSummaryFeed::fewRowsAreReadAtOnce()
{
    ReadingTable table;
    SummaryFeed feed(table);
    QSignalSpy ready(&feed, &SummaryFeed::ready);
    QSignalSpy progress(&feed, &SummaryFeed::progress);
    fill(table, 1000);
    feed.refresh();
    QVERIFY(!feed.busy());
    QCOMPARE(ready.size(), 1);
    QCOMPARE(progress.size(), 0);
    compareWithPlainRead(feed, table);
    fill(table, 5);
    feed.refresh();
    QCOMPARE(feed.summary().rowCount(), 1005);
}

void TestSummaryFeed::manyRowsAreReadOnAThreadWhileTheTableGrows()
{
    ReadingTable table;
    fill(table, 3 * SummaryFeed::ThreadRows);
    SummaryFeed feed(table);
    QSignalSpy ready(&feed, &SummaryFeed::ready);
    QSignalSpy progress(&feed, &SummaryFeed::progress);
    feed.refresh();
    QVERIFY(feed.busy());
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.first().at(1).value<qsizetype>(), table.rowCount());
    // Rows keep coming while the thread reads, new texts among them.
    qsizetype added = 0;
    while (feed.busy() && added < 20000) {
        fill(table, 50);
        ReadingTable::Row amps = volts(table.rowCount());
        amps.unit = u"mA"_qs;
        amps.value = QString::number(added);
        QVERIFY(table.append(amps));
        added += 51;
        feed.refresh();
        QCoreApplication::processEvents();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!feed.busy() && !ready.isEmpty(), 60000);
    compareWithPlainRead(feed, table);
    QCOMPARE(feed.summary().units(), (QStringList {u"V"_qs, u"mA"_qs}));
}

void TestSummaryFeed::clearedWhileReadingStartsAfresh()
{
    ReadingTable table;
    fill(table, 4 * SummaryFeed::ThreadRows);
    SummaryFeed feed(table);
    QSignalSpy ready(&feed, &SummaryFeed::ready);
    feed.refresh();
    QVERIFY(feed.busy());
    // Replaced by fewer rows of another unit, then more than before (a file loaded).
    table.clear();
    ReadingTable::Row hz = volts(0);
    hz.unit = u"Hz"_qs;
    hz.dcAc = u"Hz"_qs;
    for (int i = 0; i < 10; ++i)
        QVERIFY(table.append(hz));
    feed.restart();
    QTRY_VERIFY_WITH_TIMEOUT(!feed.busy() && !ready.isEmpty(), 60000);
    compareWithPlainRead(feed, table);
    QCOMPARE(feed.summary().units(), QStringList {u"Hz"_qs});
}

void TestSummaryFeed::goesAwayWhileReading()
{
    ReadingTable table;
    fill(table, 4 * SummaryFeed::ThreadRows);
    {
        SummaryFeed feed(table);
        feed.refresh();
        QVERIFY(feed.busy());
    }
    // Nothing the thread posted reaches a feed that is gone.
    QCoreApplication::processEvents();
    table.clear();
}

QTEST_GUILESS_MAIN(TestSummaryFeed)
#include "tst_summaryfeed.moc"
