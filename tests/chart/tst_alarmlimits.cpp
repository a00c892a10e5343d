/*
 * Drives the real meter window with decoded frames through a TestWindow fixture and checks several
 * things: the alarm limit edits and their switches, the key filter on those edits, the min/max
 * tracker labels, and the red limit band on the analog dial. Each test builds its own Window,
 * which shows the main window and waits until it is exposed before any frame is fed. Frames come
 * from volts() for 4 V-range readings or from literal strings. Results are read back from named
 * child widgets, the beeper's count and the prompts the fixture recorded.
 */
#include "app/MeterDisplay.h"
#include "chart/AlarmLimits.h"
#include "chart/AnalogDial.h"
#include "support/TestWindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

// Alarm limits and the min/max tracker in the real window, driven by decoded frames.
class TestAlarmLimits : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void upperLimitIsStrict();
    void lowerLimitIsStrict();
    void signOrNothingIsZero_data();
    void signOrNothingIsZero();
    void switchesOffNeverAlarm();
    void badLimitTextKeepsTheLimit();
    void keyFilter();
    void trackerRestartsPerUnit();
    void unitChange();
    void trackerComparesAcrossRanges_data();
    void trackerComparesAcrossRanges();
    void bandShowsTheLimitsInRed();
};

namespace {

// A 4 V-range DC reading of the given count (0..3999, sign from the status digit).
QString volts(int count)
{
    // The magnitude is zero-padded to four digits, so volts(-501) and volts(501) share the digits
    // 0501 and only the suffix tells them apart; the 0..3999 range keeps the field at four digits.
    const QString digits = QString::number(qAbs(count)).rightJustified(4, u'0');
    // Only counts below zero take the negative suffix; zero is built as a positive reading.
    return u"A000"_qs + digits + (count < 0 ? u"0410D"_qs : u"0010D"_qs);
}

// Per-test fixture: constructing it shows the window and records a failure unless the window gets
// exposed, so the checks run against a visible window.
struct Window
{
    TestWindow t;
    Window()
    {
        t.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    }
    // A frame counts as accepted only when showFrame returns a false value; any other result is
    // recorded as a failure.
    void show(const QString &frame) { QVERIFY(!t.showFrame(frame)); }
    // The alarm is judged by the visibility of the widget named oltext, separately from the
    // beeper's count.
    bool alarmShown() const { return t.find<QWidget>(u"oltext"_qs)->isVisible(); }
    // Reads the text of the label with that object name; the tests use it for the tracker's value
    // and unit labels.
    QString text(const char16_t *name) const
    {
        return t.find<QLabel>(QString::fromUtf16(name))->text();
    }
};

} // namespace

// The limit text is set before its switch is clicked on. A reading equal to 1000 stays quiet, 1001
// shows the alarm and beeps once, and each further reading above the limit beeps again while the
// alarm stays shown.
void TestAlarmLimits::upperLimitIsStrict()
{
    Window w;
    w.t.find<QLineEdit>(u"Setmax"_qs)->setText(u"1000"_qs);
    w.t.find<QCheckBox>(u"SetMaxB"_qs)->click();
    w.show(volts(1000));
    QVERIFY(!w.alarmShown());
    QCOMPARE(w.t.beeper.beeps, 0);
    w.show(volts(1001));
    QVERIFY(w.alarmShown());
    QCOMPARE(w.t.beeper.beeps, 1);
    w.show(volts(1500)); // every reading beyond the limit beeps again
    QCOMPARE(w.t.beeper.beeps, 2);
    // Falling back under the limit hides the alarm without a further beep, so the count stays at
    // 2.
    w.show(volts(999));
    QVERIFY(!w.alarmShown());
    QCOMPARE(w.t.beeper.beeps, 2);
}

// Mirror of the upper case: -500 equals the lower limit and stays quiet, while -501 lies below it
// and beeps once.
void TestAlarmLimits::lowerLimitIsStrict()
{
    Window w;
    w.t.find<QLineEdit>(u"SetMin"_qs)->setText(u"-500"_qs);
    w.t.find<QCheckBox>(u"SetMinB"_qs)->click();
    w.show(volts(-500));
    QVERIFY(!w.alarmShown());
    w.show(volts(-501));
    QVERIFY(w.alarmShown());
    QCOMPARE(w.t.beeper.beeps, 1);
}

void TestAlarmLimits::signOrNothingIsZero_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("plus") << u"+"_qs;
    QTest::newRow("minus") << u"-"_qs;
}

// Here the switch is clicked first and the text set afterwards, so the limit must follow edits
// made while it is on. Each row's text converts to 0, so a reading of 0 stays quiet, 1 alarms, and
// no prompt is raised for these partial texts.
void TestAlarmLimits::signOrNothingIsZero()
{
    QFETCH(QString, text);
    Window w;
    w.t.find<QCheckBox>(u"SetMaxB"_qs)->click();
    w.t.find<QLineEdit>(u"Setmax"_qs)->setText(text);
    QCOMPARE(w.t.window->state().limits.UpperLimit, 0.0f);
    w.show(volts(0));
    QVERIFY(!w.alarmShown());
    w.show(volts(1));
    QVERIFY(w.alarmShown());
    QVERIFY(w.t.prompts.shown.isEmpty());
}

// Both limits are set to ±10 but neither switch is clicked. Readings at both ends of the range,
// readings past each limit, and an overload frame must all leave the alarm hidden and the beeper
// silent.
void TestAlarmLimits::switchesOffNeverAlarm()
{
    Window w;
    w.t.find<QLineEdit>(u"Setmax"_qs)->setText(u"10"_qs);
    w.t.find<QLineEdit>(u"SetMin"_qs)->setText(u"-10"_qs);
    for (int count : {3999, -3999, 0, 11, -11})
        w.show(volts(count));
    w.show(u"A00100000100D"_qs); // overload
    QVERIFY(!w.alarmShown());
    QCOMPARE(w.t.beeper.beeps, 0);
}

// Typing after 1200 gives 12004, then 12004-, then 12004-0. The error prompt names 12004- as the
// text that failed. QTRY_COMPARE polls because the prompt may arrive after the key clicks return.
void TestAlarmLimits::badLimitTextKeepsTheLimit()
{
    Window w;
    auto *edit = w.t.find<QLineEdit>(u"Setmax"_qs);
    edit->setText(u"1200"_qs);
    QTest::keyClicks(edit, u"4-0"_qs); // the filter lets signs through anywhere
    QCOMPARE(edit->text(), u"12004-0"_qs);
    QTRY_COMPARE(w.t.prompts.texts(u"applicationError"_qs),
                 QStringList {u"'12004-' is not a valid integer value"_qs});
    QCOMPARE(w.t.window->state().limits.UpperLimit, 12004.0f); // the last text that converted
}

// Only digits and signs pass the filter: from -a1.2 x+ the letter, the dot, the space and the x
// are dropped, leaving -12+. Backspace still edits the text.
void TestAlarmLimits::keyFilter()
{
    Window w;
    auto *edit = w.t.find<QLineEdit>(u"SetMin"_qs);
    edit->clear();
    QTest::keyClicks(edit, u"-a1.2 x+"_qs);
    QCOMPARE(edit->text(), u"-12+"_qs);
    QVERIFY(w.t.prompts.texts(u"warningCancel"_qs).isEmpty()); // dropped without a word
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), u"-12"_qs);
}

void TestAlarmLimits::trackerRestartsPerUnit()
{
    Window w;
    w.show(volts(2000));
    // The first reading restarts the tracker: no texts yet, but the unit.
    QCOMPARE(w.text(u"MaxText"), QString());
    QCOMPARE(w.text(u"MinText"), QString());
    QCOMPARE(w.text(u"MaxTextU"), u"V"_qs);
    QCOMPARE(w.text(u"MinTextU"), u"V"_qs);

    // In a new unit, readings 20, 12, 15, 9: the first only restarts.
    for (const char16_t *frame :
         {u"A11000200000D", u"A11000120000D", u"A11000150000D", u"A11000090000D"})
        w.show(QString::fromUtf16(frame));
    // With 20 only restarting, the tracked readings are 12, 15 and 9, so the maximum is 15 and the
    // minimum 9, each shown as four digits.
    QCOMPARE(w.text(u"MaxText"), u"0015"_qs);
    QCOMPARE(w.text(u"MinText"), u"0009"_qs);
    QCOMPARE(w.text(u"MaxTextU"), u"°C"_qs);
}

// 1000 restarts the tracker, so 1.500 and 0.500 are the extremes of the next two readings. A
// change of unit then restarts the tracker again.
void TestAlarmLimits::unitChange()
{
    Window w;
    w.show(volts(1000));
    w.show(volts(1500));
    w.show(volts(500));
    QCOMPARE(w.text(u"MaxText"), u"1.500"_qs);
    QCOMPARE(w.text(u"MinText"), u"0.500"_qs);
    w.show(u"A20000500010D"_qs); // ohms: the unit labels change at once, the values lag
    QCOMPARE(w.text(u"MaxTextU"), u"Ω"_qs);
    QCOMPARE(w.text(u"MaxText"), u"1.500"_qs);
    // The second ohms reading is the first one tracked in the new unit, so it becomes both the
    // maximum and the minimum.
    w.show(u"A20000600010D"_qs);
    QCOMPARE(w.text(u"MaxText"), u"006.0"_qs);
    QCOMPARE(w.text(u"MinText"), u"006.0"_qs);
}

// While the meter changes range the tracker compares values in the unit, not display counts:
// 148.0 kHz is more than 3.552 kHz, 0481 V more than 345.4 V. An overload or an open input is
// not tracked. The panel shows the unit as people write it.
void TestAlarmLimits::trackerComparesAcrossRanges_data()
{
    QTest::addColumn<QStringList>("frames"); // the first restarts the tracker
    QTest::addColumn<QString>("max");
    QTest::addColumn<QString>("min");
    QTest::addColumn<QString>("unit");

    // In every row the expected max and min come from the frames after the first. In the engine
    // speed row the second frame changes unit and restarts again, leaving only the third tracked.
    QTest::newRow("kilohertz") << QStringList {u"A8FF35522000D"_qs, u"A8FF14804000D"_qs,
                                               u"A8FF35522000D"_qs}
                               << u"148.0"_qs << u"3.552"_qs << u"kHz"_qs;
    QTest::newRow("volts") << QStringList {u"A00304810000D"_qs, u"A00234540000D"_qs,
                                           u"A00304810000D"_qs}
                           << u"0481"_qs << u"345.4"_qs << u"V"_qs;
    QTest::newRow("negative volts")
        << QStringList {u"A00304810000D"_qs, u"A00112340400D"_qs, u"A00012340400D"_qs}
        << u"-1.234"_qs << u"-12.34"_qs << u"V"_qs;
    QTest::newRow("overload and open input not tracked")
        << QStringList {u"A00012340000D"_qs, u"A00012340000D"_qs, u"A00012340100D"_qs,
                        u"A00012340001D"_qs}
        << u"1.234"_qs << u"1.234"_qs << u"V"_qs;
    QTest::newRow("kilohms") << QStringList {u"A20112340000D"_qs, u"A20112340000D"_qs,
                                             u"A20300990000D"_qs}
                             << u"009.9"_qs << u"1.234"_qs << u"kΩ"_qs;
    QTest::newRow("engine speed after volts")
        << QStringList {u"A00012340000D"_qs, u"A70008500000D"_qs, u"A70001200000D"_qs} << u"0120"_qs
        << u"0120"_qs << u"rpm"_qs;
}

// Feeds the row's frames in order, then checks both value labels and that both unit labels show
// the same unit text.
void TestAlarmLimits::trackerComparesAcrossRanges()
{
    QFETCH(QStringList, frames);
    QFETCH(QString, max);
    QFETCH(QString, min);
    QFETCH(QString, unit);

    Window w;
    for (const QString &frame : frames)
        w.show(frame);
    QCOMPARE(w.text(u"MaxText"), max);
    QCOMPARE(w.text(u"MinText"), min);
    QCOMPARE(w.text(u"MaxTextU"), unit);
    QCOMPARE(w.text(u"MinTextU"), unit);
}

// Counts pure red pixels on the dial named KD1. The baseline already holds the red major dots, so
// each limit switched on must add red band pixels, and switching both off must return exactly to
// the baseline count.
void TestAlarmLimits::bandShowsTheLimitsInRed()
{
    Window w;
    const auto redPixels = [&] {
        const QImage &image = w.t.find<AnalogDial>(u"KD1"_qs)->image();
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == qRgb(255, 0, 0))
                    ++red;
        return red;
    };
    const int majorDots = redPixels(); // the scale's major dots are red too
    w.t.find<QLineEdit>(u"Setmax"_qs)->setText(u"1000"_qs);
    w.t.find<QCheckBox>(u"SetMaxB"_qs)->click(); // the band is redrawn at once
    const int upperOnly = redPixels();
    QVERIFY(upperOnly > majorDots);
    w.t.find<QLineEdit>(u"SetMin"_qs)->setText(u"-1000"_qs);
    w.t.find<QCheckBox>(u"SetMinB"_qs)->click();
    QVERIFY(redPixels() > upperOnly);
    // Clicking a checked switch turns it off again.
    w.t.find<QCheckBox>(u"SetMaxB"_qs)->click();
    w.t.find<QCheckBox>(u"SetMinB"_qs)->click();
    QCOMPARE(redPixels(), majorDots);
}

QTEST_MAIN(TestAlarmLimits)
#include "tst_alarmlimits.moc"
