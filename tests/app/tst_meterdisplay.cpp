/*
 * Drives the meter window through TestWindow by feeding it frame strings and checks what each
 * frame leaves behind: the run state, the BarGraph widget, the panel labels and, last, the pixels
 * on screen. Shown wraps one TestWindow. Its show() returns the decoder result, which is empty on
 * success, so a good frame is asserted with QVERIFY(!...) and a bad one with QVERIFY(...). Every
 * test builds its own Shown. Several tests first show a known good frame, so that the later checks
 * can tell what a second frame changed and what it left alone.
 */
#include "app/MeterDisplay.h"
#include "meter/BarGraph.h"
#include "meter/LcdPanel.h"
#include "support/TestWindow.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

// The per-frame sequence in the real window: what each frame leaves on the panel, the scale and
// the bar graph.
class TestMeterDisplay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scaleAndBar_data();
    void scaleAndBar();
    void clockAndEcho();
    void invalidMarkersStillShowDigits();
    void failureLeavesWhatEarlierStepsSet_data();
    void failureLeavesWhatEarlierStepsSet();
    void panelIsRebuiltEveryFrame();
    void screenMatchesAWholeRepaint();
};

namespace {

// Test helper holding one window. It reads the panel's four digit labels and checks widget
// visibility without the window having to be on screen.
struct Shown
{
    TestWindow t;
    FrameDecoder::Result show(const QString &frame) { return t.showFrame(frame); }
    QString digits() const
    {
        // Joins the labels LcdDa to LcdDd, each followed by '|', so a panel showing 1234 reads
        // "1|2|3|4|" and an empty label still takes a slot.
        QString text;
        for (const char16_t *name : {u"LcdDa", u"LcdDb", u"LcdDc", u"LcdDd"})
            text += t.find<QLabel>(QString::fromUtf16(name))->text() + u'|';
        return text;
    }
    bool visible(const char16_t *name) const
    {
        // isVisibleTo asks whether the widget would show if the window were shown. Most tests
        // never show the window, so plain isVisible would be false for every widget.
        return t.find<QWidget>(QString::fromUtf16(name))->isVisibleTo(t.window.get());
    }
};

} // namespace

// Each row gives a frame and the expected scale code, DialScale, bar maximum, bar position and
// signed numeric value. The rows pin the bar's edge cases: a nonzero value as small as 5 still
// lights one segment, 3999 on a 40-segment bar gives 39, not a full bar, a negative value gives
// the same bar as its positive, and an overload of either sign fills the bar to its maximum.
void TestMeterDisplay::scaleAndBar_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("scaleCode");
    QTest::addColumn<DialScale>("scale");
    QTest::addColumn<int>("barMaximum");
    QTest::addColumn<int>("bar");
    QTest::addColumn<float>("numericValue");

    // The two scales the rows expect, compared whole with operator== in the test.
    const DialScale four {4000, 400, 40, 80};
    const DialScale thousand {1000, 1000, 100, 200};
    QTest::newRow("volts 1.234") << u"A00012340010D"_qs << u"4"_qs << four << 40 << 12 << 1234.f;
    QTest::newRow("0.005 lights one segment")
        << u"A00000050010D"_qs << u"4"_qs << four << 40 << 1 << 5.f;
    QTest::newRow("39.99") << u"A00139990010D"_qs << u"4"_qs << four << 40 << 39 << 3999.f;
    QTest::newRow("negative: the bar ignores the sign")
        << u"A00012340410D"_qs << u"4"_qs << four << 40 << 12 << -1234.f;
    QTest::newRow("overload fills the bar")
        << u"A00100000100D"_qs << u"4"_qs << four << 40 << 40 << 4001.f;
    QTest::newRow("negative overload fills it too")
        << u"A00100000500D"_qs << u"4"_qs << four << 40 << 40 << -4001.f;
    QTest::newRow("temperature 25")
        << u"A11000250000D"_qs << u"13"_qs << thousand << 10 << 1 << 25.f;
    QTest::newRow("temperature open")
        << u"A11000250001D"_qs << u"13"_qs << thousand << 10 << 0 << 0.f;
    QTest::newRow("capacitance overload: scale of 1000")
        << u"A22400000100D"_qs << u"10"_qs << thousand << 100 << 100 << 1001.f;
    QTest::newRow("capacitance microfarads")
        << u"A22302500000D"_qs << u"10"_qs << thousand << 100 << 2 << 250.f;
    QTest::newRow("fahrenheit overload")
        << u"A12000000100D"_qs << u"13"_qs << thousand << 10 << 100 << 1001.f;
    QTest::newRow("open volts") << u"A00000000001D"_qs << u"4"_qs << four << 40 << 0 << 0.f;
}

void TestMeterDisplay::scaleAndBar()
{
    QFETCH(QString, frame);
    QFETCH(QString, scaleCode);
    QFETCH(DialScale, scale);
    QFETCH(int, barMaximum);
    QFETCH(int, bar);
    QFETCH(float, numericValue);

    Shown s;
    // Start from another scale so that every value is really written by the frame.
    QVERIFY(!s.show(u"A22112340000D"_qs));
    QVERIFY(!s.show(frame));
    const RunState &state = s.t.window->state();
    QCOMPARE(state.scaleCode, scaleCode);
    QVERIFY(state.dialScale == scale);
    // PBar2 is the bar graph widget. The test reads the position both from the display object and
    // from the widget, so the two must agree.
    auto *pbar = s.t.find<BarGraph>(u"PBar2"_qs);
    QCOMPARE(pbar->maximum(), barMaximum);
    QCOMPARE(s.t.window->display().barPosition(), bar);
    QCOMPARE(pbar->value(), bar);
    // Unlike the bar, the numeric value keeps its sign, as the negative rows expect.
    QCOMPARE(state.reading.numericValue, numericValue);
}

// Before any frame, the send indicator is hidden and conokn shows. One frame must stamp the test
// clock's time into d_t as "hh : mm : ss     MM - dd - yyyy", echo the raw frame into USBtxt and
// swap conokn for conok.
void TestMeterDisplay::clockAndEcho()
{
    Shown s;
    QVERIFY(!s.visible(u"LCDsend"));
    QVERIFY(s.visible(u"conokn"));
    // The fake clock is set before the frame is shown, so the frame picks up this time.
    s.t.clock.current = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58));
    QVERIFY(!s.show(u"A00012340010D"_qs));
    QCOMPARE(s.t.find<QLabel>(u"d_t"_qs)->text(), u"23 : 59 : 58     12 - 31 - 2026"_qs);
    QCOMPARE(s.t.find<QLabel>(u"USBtxt"_qs)->text(), u"A00012340010D"_qs);
    QVERIFY(s.visible(u"LCDsend"));
    QVERIFY(s.visible(u"conok"));
    QVERIFY(!s.visible(u"conokn"));
    QVERIFY(!s.visible(u"d_t")); // the clock label stays out of sight
}

void TestMeterDisplay::invalidMarkersStillShowDigits()
{
    Shown s;
    // The good volts frame sets LcdV and a valueText of "1.234", so the second frame can be shown
    // to clear one and keep the other.
    QVERIFY(!s.show(u"A00012340010D"_qs));
    QVERIFY(s.visible(u"LcdV"));
    // Character 13 is not "D": no function, but digits, flags, bar and value are still decoded.
    QVERIFY(!s.show(u"A0001999041AE"_qs));
    QVERIFY(!s.visible(u"LcdV"));
    QVERIFY(!s.visible(u"LcdDc1"));
    QVERIFY(s.visible(u"LcdFH"));
    QCOMPARE(s.digits(), u"1|9|9|9|"_qs);
    const Reading &r = s.t.window->state().reading;
    QVERIFY(r.functionText.isEmpty());
    QVERIFY(r.unitText.isEmpty());
    QCOMPARE(r.valueText, u"1.234"_qs); // kept from the frame before
    QCOMPARE(r.numericValue, -1999.f);
    // The bar still follows the decoded digits, even though no function was recognised.
    QCOMPARE(s.t.window->display().barPosition(), 19);
}

// Rows give a failing frame, the decoder's message, whether the unit and flag indicators are still
// lit, and the digits left on the panel. Together they show how far decoding got before it
// stopped.
void TestMeterDisplay::failureLeavesWhatEarlierStepsSet_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("shown"); // the steps that show units and flags had run
    QTest::addColumn<QString>("digits");

    QTest::newRow("not hexadecimal: nothing happens to the panel")
        << u"A000123400G0D"_qs << u"'G' is not a valid integer value"_qs << true << u"1|2|3|4|"_qs;
    QTest::newRow("function code A: blanked panel with the previous digits")
        << u"AA0056780010D"_qs << u"'A' is not a valid integer value"_qs << false << u"1|2|3|4|"_qs;
    QTest::newRow("digits that are no number: panel rebuilt, bar untouched")
        << u"A00056B80010D"_qs << u"'56B8' is not a valid integer value"_qs << true
        << u"5|6|B|8|"_qs;
}

void TestMeterDisplay::failureLeavesWhatEarlierStepsSet()
{
    QFETCH(QString, frame);
    QFETCH(QString, message);
    QFETCH(bool, shown);
    QFETCH(QString, digits);

    Shown s;
    QVERIFY(!s.show(u"A00012340010D"_qs));
    // The bar position after the good frame is saved, so that no failing row can be seen to move
    // it.
    const int bar = s.t.window->display().barPosition();
    const FrameDecoder::Result failure = s.show(frame);
    // A failure is a non-empty result that carries a message.
    QVERIFY(failure);
    QCOMPARE(failure->message(), message);
    QCOMPARE(s.digits(), digits);
    QCOMPARE(s.visible(u"LcdAuto"), shown);
    QCOMPARE(s.visible(u"LcdV"), shown);
    QCOMPARE(s.visible(u"LcdP1"), shown);
    QCOMPARE(s.t.window->display().barPosition(), bar);
    QVERIFY(s.t.prompts.shown.isEmpty()); // reporting is the link's business
}

// One frame lights every indicator, then a plain volts frame must turn each of them off again.
// Indicators are therefore reset on every frame, not only switched on as flags appear.
void TestMeterDisplay::panelIsRebuiltEveryFrame()
{
    Shown s;
    QVERIFY(!s.show(u"A20500120EE8D"_qs)); // 4 M ohms, every flag
    for (const char16_t *name : {u"LCDohm", u"LCDMM", u"LcdManu", u"LCDHold", u"LCDBATT", u"LcdFH",
                                 u"WEI", u"Labmax", u"Labmin", u"LcdP2"})
        QVERIFY2(s.visible(name), qPrintable(QString::fromUtf16(name)));
    QVERIFY(!s.show(u"A00012340000D"_qs)); // plain volts, 4 V range
    for (const char16_t *name : {u"LCDohm", u"LCDMM", u"LcdManu", u"LCDHold", u"LCDBATT", u"LcdFH",
                                 u"WEI", u"Labmax", u"Labmin", u"LcdP2", u"LcdAuto", u"LcdManu"})
        QVERIFY2(!s.visible(name), qPrintable(QString::fromUtf16(name)));
    QVERIFY(s.visible(u"LcdV"));
    QVERIFY(s.visible(u"LcdP1"));
    // The function label is rewritten too, here to "DCV" for the volts frame.
    QCOMPARE(s.t.find<QLabel>(u"LcdDc1"_qs)->text(), u"DCV"_qs);
}

void TestMeterDisplay::screenMatchesAWholeRepaint()
{
    // Readings as a meter sends them, the event loop run once after each as when streaming:
    // what the window system was given, partial repaints and all, is what a repaint of the
    // whole window draws. Steady, moving and jumping values, other functions and ranges, signs,
    // overload and the bar's ends.
    const QStringList frames = {
        u"A00012340010D"_qs, u"A00012340010D"_qs, u"A00012350010D"_qs, u"A00039990010D"_qs,
        u"A00000010010D"_qs, u"A00100000100D"_qs, u"A01101230010D"_qs, u"A20300990010D"_qs,
        u"A11000250000D"_qs, u"A22112340000D"_qs, u"A40019990410D"_qs, u"A71104500000D"_qs,
        u"A80039990028D"_qs, u"A20100000100D"_qs, u"A11000000001D"_qs, u"A30005670010D"_qs,
        u"A61100120090D"_qs, u"A00020000010D"_qs, u"A00020010010D"_qs, u"A00000000010D"_qs,
    };
    Shown s;
    // Grabbing from the screen needs a real, exposed native window, unlike the other tests.
    s.t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.t.window.get()));
    // The list is repeated so that, after the first round, each frame starts from the state the
    // previous round left, not from a fresh window.
    for (int round = 0; round < 3; ++round) {
        for (qsizetype i = 0; i < frames.size(); ++i) {
            // Moving the clock 250 ms per frame makes the time label change as it does when
            // streaming.
            s.t.clock.current = s.t.clock.current.addMSecs(250);
            s.show(frames[i]);
            QApplication::processEvents();
            // The window system's copy of the window, including any partial repaints, converted to
            // a common format so it can be compared pixel for pixel.
            const QImage screen = s.t.window->screen()
                                      ->grabWindow(s.t.window->winId())
                                      .toImage()
                                      .convertToFormat(QImage::Format_RGB32);
            // grab() renders the whole widget afresh. Any difference from the screen copy means a
            // partial repaint left stale pixels.
            const QImage whole = s.t.window->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QVERIFY2(
                screen == whole,
                qPrintable(u"after "_qs + frames[i] + u" in round "_qs + QString::number(round)));
        }
    }
}

// QTEST_MAIN makes a QApplication, which the widget tests need. The moc include is required
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestMeterDisplay)
#include "tst_meterdisplay.moc"
