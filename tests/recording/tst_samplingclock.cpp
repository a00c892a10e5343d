/*
 * Drives the real main window through TestWindow: frames go in through showFrame, rows are read
 * from the recorder's table, and edits, check boxes and timers are looked up by object name and
 * changed the way a user would change them. The recall cases check that each reading is stamped
 * with the start time plus one interval per reading, that the start edits are checked on every key
 * release, and that a non-numeric interval fails the whole frame. The sampling cases call
 * TrecordTimer directly in place of the one-second timer and follow RunState's SampleCountdown to
 * see which readings become rows. The last case checks that the test button appends a row without
 * updating the counters used by the recording rules.
 */
#include "app/MeterDisplay.h"
#include "chart/ChartControl.h"
#include "chart/ChartSurface.h"
#include "recording/ReadingRecorder.h"
#include "recording/SamplingClock.h"
#include "support/TestWindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The sampling interval and the recall clock in the real window, fed through the display.
class TestSamplingClock : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void recallStampsRows();
    void recallCheckSetsTheStartEdits();
    void startTimeOutOfRangeIsRefused();
    void recallIntervalThatIsNoNumberEndsTheFrame();
    void uncheckedRecallStampsTheTimeOfDay();
    void samplingTickRunsEverySecondWhileChecked();
    void samplingSpacesRowsByTheInterval();
    void emptiedIntervalTakesEveryReading();
    void testCommandAppendsOutsideTheRules();
};

namespace {

const QString DcVolts = u"A00012340010D"_qs; // 1.234 V DC, auto range

struct Window
{
    TestWindow t;
    // The result tests false when the frame went through; a failure carries a message(), so the
    // tests read it as QVERIFY(!w.show()).
    FrameDecoder::Result show(const QString &frame = DcVolts) { return t.showFrame(frame); }
    ReadingTable &table() { return t.window->recorder().table(); }
    QLineEdit *edit(const char *name) { return t.find<QLineEdit>(QString::fromLatin1(name)); }
    QCheckBox *box(const char *name) { return t.find<QCheckBox>(QString::fromLatin1(name)); }
    SamplingClock &sampling() { return t.window->samplingClock(); }

    // Ticks the recall box and types a start time and interval, as a user would.
    void startRecall(const char *h, const char *m, const char *s, const char *interval)
    {
        box("RecallCheck")->click();
        edit("TimeH")->setText(QString::fromLatin1(h));
        edit("TimeM")->setText(QString::fromLatin1(m));
        edit("TimeS")->setText(QString::fromLatin1(s));
        edit("TimeInt")->setText(QString::fromLatin1(interval));
        // Called after all four edits are filled, so the recall clock takes the typed values
        // together.
        sampling().RecallCheckExit();
    }
};

} // namespace

void TestSamplingClock::recallStampsRows()
{
    Window w;
    // Start 23:59:58 with interval 5: the first reading is stamped one interval later and wraps
    // past midnight to 00:00:03, then each reading adds 5 seconds.
    w.startRecall("23", "59", "58", "5");
    for (int i = 0; i < 3; ++i)
        QVERIFY(!w.show());
    QCOMPARE(w.table().text(0, ReadingTable::Time), u"00:00:03"_qs);
    QCOMPARE(w.table().text(1, ReadingTable::Time), u"00:00:08"_qs);
    QCOMPARE(w.table().text(2, ReadingTable::Time), u"00:00:13"_qs);

    // The clock moves on for readings the record step refuses too.
    w.box("RepeatSet")->setChecked(false);
    QVERIFY(!w.show()); // a repeat: no row, but 00:00:18
    QVERIFY(!w.show(u"A00012350010D"_qs));
    QCOMPARE(w.table().rowCount(), 4);
    QCOMPARE(w.table().text(3, ReadingTable::Time), u"00:00:23"_qs);
}

void TestSamplingClock::recallCheckSetsTheStartEdits()
{
    Window w;
    // Ticking recall sets the start edits to 00:00:00; unticking it sets 23:59:59 in both the
    // edits and the recall state.
    w.box("RecallCheck")->click();
    QCOMPARE(w.edit("TimeH")->text() + w.edit("TimeM")->text() + w.edit("TimeS")->text(),
             u"000000"_qs);
    w.box("RecallCheck")->click();
    QCOMPARE(w.edit("TimeH")->text() + w.edit("TimeM")->text() + w.edit("TimeS")->text(),
             u"235959"_qs);
    const RecallClock &clock = w.t.window->state().recall;
    QCOMPARE(QTime(clock.hour, clock.minute, clock.second), QTime(23, 59, 59));
}

void TestSamplingClock::startTimeOutOfRangeIsRefused()
{
    Window w;
    w.startRecall("05", "06", "07", "1");
    QLineEdit *hour = w.edit("TimeH");
    hour->selectAll();
    // Each key release is checked: after "2" the hour is stored as 2; "24" brings the prompt and
    // puts "00" in the edit.
    QTest::keyClicks(hour, u"24"_qs); // "2" is a valid hour, "24" is not
    QCOMPARE(w.t.prompts.texts(u"information"_qs), QStringList {u"Input error!"_qs});
    QCOMPARE(hour->text(), u"00"_qs);
    QCOMPARE(w.t.window->state().recall.hour, 2); // the value of the last valid release

    QLineEdit *second = w.edit("TimeS");
    // setText causes no key release, so nothing is checked until the key click on the minute edit
    // below.
    second->setText(u"60"_qs);
    QTest::keyClick(w.edit("TimeM"), Qt::Key_End); // any release checks all three
    QCOMPARE(w.t.prompts.texts(u"information"_qs).size(), 2);
    QCOMPARE(second->text(), u"00"_qs);
    QCOMPARE(w.t.window->state().recall.second, 7);
    QCOMPARE(w.t.window->state().recall.hour, 0); // "00" read back on this release
}

void TestSamplingClock::recallIntervalThatIsNoNumberEndsTheFrame()
{
    Window w;
    w.startRecall("10", "00", "00", "1");
    w.edit("TimeInt")->clear();
    // Counted before the frame, so the comparison shows that the failed frame added no chart
    // point.
    const qsizetype points = w.t.window->chartControl().Chart().pointCount(0);
    const FrameDecoder::Result failure = w.show();
    QVERIFY(failure);
    QCOMPARE(failure->message(), u"'' is not a valid integer value"_qs);
    QCOMPARE(w.table().rowCount(), 0);
    QCOMPARE(w.t.window->chartControl().Chart().pointCount(0), points);
}

void TestSamplingClock::uncheckedRecallStampsTheTimeOfDay()
{
    Window w;
    // With recall off, the row's time comes from this fake clock's time of day.
    w.t.clock.current = QDateTime(QDate(2026, 5, 4), QTime(14, 15, 16));
    QVERIFY(!w.show());
    QCOMPARE(w.table().text(0, ReadingTable::Time), u"14:15:16"_qs);
}

void TestSamplingClock::samplingTickRunsEverySecondWhileChecked()
{
    Window w;
    auto *tick = w.t.find<QTimer>(u"Trecord"_qs);
    QVERIFY(!tick->isActive());
    w.box("RecordSI")->click();
    QVERIFY(tick->isActive());
    QCOMPARE(tick->interval(), 1000);
    w.box("RecordSI")->click();
    QVERIFY(!tick->isActive());
}

void TestSamplingClock::samplingSpacesRowsByTheInterval()
{
    Window w;
    w.edit("RecordSITime")->setText(u"3"_qs); // the change reloads the countdown: 3
    w.box("RecordSI")->click();
    // Checking the box loads the countdown from the 3 typed above; the loop below runs it down to
    // 0 with three ticks, and none of those readings is taken.
    QCOMPARE(w.t.window->state().SampleCountdown, 3);
    for (int second = 0; second < 3; ++second) {
        QVERIFY(!w.show());
        w.sampling().TrecordTimer();
    }
    QCOMPARE(w.table().rowCount(), 0);
    QVERIFY(!w.show()); // run down: taken, and reloaded to 3
    QCOMPARE(w.t.window->state().SampleCountdown, 3);
    for (int second = 0; second < 3; ++second) {
        QVERIFY(!w.show());
        QCOMPARE(w.table().rowCount(), 1);
        w.sampling().TrecordTimer();
    }
    QVERIFY(!w.show());
    QCOMPARE(w.table().rowCount(), 2);
    // The second row taken is numbered 2, even though seven readings were shown before it.
    QCOMPARE(w.table().integer(1, ReadingTable::No), std::optional<qint32>(2));

    // Unchecked, the tick leaves the countdown alone and every reading is taken.
    w.box("RecordSI")->click();
    w.sampling().TrecordTimer();
    QCOMPARE(w.t.window->state().SampleCountdown, 3);
    QVERIFY(!w.show());
    QCOMPARE(w.table().rowCount(), 3);
    // None of the sampling steps above raised a prompt.
    QVERIFY(w.t.prompts.shown.isEmpty());
}

void TestSamplingClock::emptiedIntervalTakesEveryReading()
{
    Window w;
    w.box("RecordSI")->click();
    QVERIFY(!w.show());
    // One reading has been taken while checked, so the count ends at 1 taken plus the 3 below, 4
    // rows, once a cleared interval reloads the countdown to 0.
    QCOMPARE(w.t.window->state().SampleCountdown, 1);
    w.edit("RecordSITime")->clear(); // the change handler reloads at once
    QCOMPARE(w.t.window->state().SampleCountdown, 0);
    for (int i = 0; i < 3; ++i)
        QVERIFY(!w.show());
    QCOMPARE(w.table().rowCount(), 4);
}

void TestSamplingClock::testCommandAppendsOutsideTheRules()
{
    Window w;
    QVERIFY(!w.show());
    RunState &s = w.t.window->state();
    // Saved before the test row is added, to show that the test row leaves it unchanged.
    const QString key = s.counters.LastRecordKey;
    w.box("RecallCheck")->click(); // 00:00:00, interval 1
    w.t.find<QPushButton>(u"RecallDataTest"_qs)->click();
    QCOMPARE(w.table().rowCount(), 2);
    const ReadingTable::Row row = w.table().row(1);
    QCOMPARE(row.no, std::optional<qint32>(2));
    // Recall start 00:00:00 plus the interval of 1; value and unit come from the last frame shown.
    QCOMPARE(row.time, u"00:00:01"_qs);
    QCOMPARE(row.value, u"1.234"_qs);
    QCOMPARE(row.unit, u"V"_qs);
    QVERIFY(row.range.isEmpty());
    // RecordNo moves on to 3 after the two rows, while RecordedCount and the last record key still
    // describe only the first, recorded row.
    QCOMPARE(s.counters.RecordNo, 3);
    QCOMPARE(s.counters.RecordedCount, 1);
    QCOMPARE(s.counters.LastRecordKey, key);
}

QTEST_MAIN(TestSamplingClock)
#include "tst_samplingclock.moc"
