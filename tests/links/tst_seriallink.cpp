/*
 * Drives the application's main window through a TestWindow against a real pseudo-terminal. The
 * tests check that the serial link opens and closes its port, locks and unlocks the port controls,
 * and turns bytes written to the terminal into digits, bar positions and recorded rows. Each test
 * makes its own Pty and TestWindow and points port number 1 at the terminal's slave path with
 * portNames.setOverride. It then clicks or triggers controls and waits with qWaitFor, because
 * bytes reach the window only through the event loop. Other tests call the link's receive handlers
 * directly with byte buffers, or build a LinkWatchdog and LinkSet from bare parts.
 */
#include "Pty.h"
#include "app/MeterDisplay.h"
#include "links/CableLink.h"
#include "links/HidCableLink.h"
#include "links/LinkWatchdog.h"
#include "links/SerialLink.h"
#include "meter/BarGraph.h"
#include "recording/ReadingRecorder.h"
#include "recording/ReadingTable.h"
#include "support/ErrorReport.h"
#include "support/MeterBytes.h"
#include "support/TestWindow.h"
#include "support/WindowProbe.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

// The serial link in the real window, fed through a real pseudo-terminal.
class TestSerialLink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void connectAndDisconnect();
    void hiddenConnectCommands();
    void readingsReachTheDisplay_data();
    void readingsReachTheDisplay();
    void framesOfOneReadAreRecordedTogether();
    void unopenablePortIsReported();
    void watchdogShowsSilence();
    void vanishedDeviceIsReopenedByItself();
    void conversionFailureIsReportedOnceAndTheNextFrameDecodes();
    void otherProfilesInstallTheirHandlers();
    void anotherLinksStartStopsTheRunningLink_data();
    void anotherLinksStartStopsTheRunningLink();
    void watchdogAsksTheRunningLinkOnSilence();
};

namespace {

// Every whole frame these tests send is built here from its character string. The data rows then
// compare the display with the digits the tests expect.
QByteArray reading(const char *nibbles)
{
    return meterReading(nibbles);
}

// A link that only says whether it runs and counts what the watchdog asks of it.
class CountingLink : public CableLink
{
public:
    // Set by the test itself to choose which link LinkSet and the watchdog see as running.
    bool running = false;
    // Counts silenceTick calls, so the test can see which link the watchdog asked.
    int silenceTicks = 0;
    // Counts stop calls, including stops that LinkSet makes on its own.
    int stops = 0;
    bool isRunning() const override { return running; }
    // Clears running as well as counting it. After one stop the link looks idle, so the test must
    // set running again before takeDownAll can stop it a second time.
    void stop() override
    {
        running = false;
        ++stops;
    }
    void silenceTick() override { ++silenceTicks; }
};

} // namespace

// The first click on COMCon opens the port and locks every port choice; the second click closes it
// and unlocks them again.
void TestSerialLink::connectAndDisconnect()
{
    Pty pty;
    TestWindow t;
    t.portNames.setOverride(1, pty.slavePath());
    t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    auto *con = t.find<QPushButton>(u"COMCon"_qs);
    // Held across both clicks: the same driver object reports open and then closed.
    SerialPortDriver &driver = t.window->serialLink().COMM2();

    QTest::mouseClick(con, Qt::LeftButton);
    QVERIFY(con->isChecked());
    QVERIFY(driver.IsOpen());
    // A reachable terminal opens without any prompt box.
    QVERIFY(t.prompts.shown.isEmpty());
    QVERIFY(!t.find<QWidget>(u"BtCOM1"_qs)->isEnabled());
    QVERIFY(!t.find<QMenu>(u"ComSetup1"_qs)->isEnabled());
    QVERIFY(t.find<QAction>(u"START1"_qs)->isChecked());
    QVERIFY(!t.find<QAction>(u"START1"_qs)->isEnabled());
    QVERIFY(t.find<QAction>(u"STOP1"_qs)->isEnabled());
    // While connected, BtDiscon takes the place of BTCon, which comes back after the port closes.
    QVERIFY(t.find<QWidget>(u"BtDiscon"_qs)->isVisibleTo(t.window->centralWidget()));
    // The port cannot change while open.
    t.find<QAction>(u"COM31"_qs)->trigger();
    // The COM3 request made while open is dropped, so the driver stays on PortCOM1.
    QCOMPARE(driver.Port(), SerialPortDriver::PortCOM1);
    t.find<QAction>(u"COM11"_qs)->setChecked(true);

    QTest::mouseClick(con, Qt::LeftButton);
    QVERIFY(!con->isChecked());
    QVERIFY(!driver.IsOpen());
    QVERIFY(t.find<QWidget>(u"BtCOM1"_qs)->isEnabled());
    QVERIFY(t.find<QMenu>(u"ComSetup1"_qs)->isEnabled());
    QVERIFY(!t.find<QAction>(u"START1"_qs)->isChecked());
    QVERIFY(!t.find<QAction>(u"STOP1"_qs)->isEnabled());
    QVERIFY(t.find<QWidget>(u"BTCon"_qs)->isVisibleTo(t.window->centralWidget()));
    // The dropped COM3 request is not applied on close either, so the port number is still 1.
    QCOMPARE(t.window->serialLink().portNumber(), 1);
}

// The START1 and STOP1 actions do what a click on COMCon does, with the window never shown.
void TestSerialLink::hiddenConnectCommands()
{
    Pty pty;
    TestWindow t;
    t.portNames.setOverride(1, pty.slavePath());
    auto *con = t.find<QPushButton>(u"COMCon"_qs);
    auto *usb = t.find<QPushButton>(u"USB"_qs);
    // USB is pressed first to prove that starting the serial link releases the other toggle of its
    // group.
    usb->setChecked(true);
    t.find<QAction>(u"START1"_qs)->trigger();
    QVERIFY(con->isChecked());
    QVERIFY(!usb->isChecked()); // one toggle of the group down at a time
    QVERIFY(t.window->serialLink().COMM2().IsOpen());
    t.find<QAction>(u"STOP1"_qs)->trigger();
    QVERIFY(!con->isChecked());
    QVERIFY(!t.window->serialLink().COMM2().IsOpen());
}

void TestSerialLink::readingsReachTheDisplay_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("digits");
    QTest::addColumn<int>("bar");
    QTest::addColumn<int>("barMaximum");
    QTest::addColumn<QString>("valueText");

    // The stream starts mid-reading: the first, partial frame is dropped.
    QTest::newRow("DC volts") << QByteArray("340010\r\n") + reading("00012340010") << u"1234"_qs
                              << 12 << 40 << u"1.234"_qs;
    // An overload row expects the bar full at 40 of 40 and '@' in both the digits and the value
    // text.
    QTest::newRow("ohms, overload")
        << reading("20100000100") << u"  0@  "_qs << 40 << 40 << u"0.@"_qs;
    // Two frames are written. The wait ends once the digits read 0025, and the bar is then checked
    // at 1 of 10.
    QTest::newRow("temperature") << reading("11000250001") + reading("11000250000") << u"0025"_qs
                                 << 1 << 10 << u"0025"_qs;
    QTest::newRow("capacitance") << reading("22112340000") << u"1234"_qs << 12 << 100
                                 << u"123.4"_qs;
    // A null valueText means the value text is not compared for this row.
    QTest::newRow("open input") << reading("11000000001") << u"open"_qs << 0 << 10 << QString();
}

void TestSerialLink::readingsReachTheDisplay()
{
    QFETCH(QByteArray, stream);
    QFETCH(QString, digits);
    QFETCH(int, bar);
    QFETCH(int, barMaximum);
    QFETCH(QString, valueText);

    Pty pty;
    TestWindow t;
    t.portNames.setOverride(1, pty.slavePath());
    QTest::mouseClick(t.find<QPushButton>(u"COMCon"_qs), Qt::LeftButton);
    QVERIFY(pty.write("\n" + stream));
    // The free function is called through :: because the fetched QString named digits hides it
    // inside this method.
    QVERIFY(QTest::qWaitFor([&] { return ::digits(t) == digits; }, 5000));
    QCOMPARE(t.window->display().barPosition(), bar);
    // The maximum is checked apart from the position because the rows move it among 40, 10 and
    // 100.
    QCOMPARE(t.find<BarGraph>(u"PBar2"_qs)->maximum(), barMaximum);
    if (!valueText.isNull())
        QCOMPARE(t.window->state().reading.valueText, valueText);
    QVERIFY(t.prompts.shown.isEmpty());
}

void TestSerialLink::framesOfOneReadAreRecordedTogether()
{
    // Frames that one read of the port brings all become rows, and the grid ends on the newest,
    // as when they come one by one.
    Pty pty;
    TestWindow t;
    t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    t.portNames.setOverride(1, pty.slavePath());
    QTest::mouseClick(t.find<QPushButton>(u"COMCon"_qs), Qt::LeftButton);
    auto *grid = t.find<QTableView>(u"DBGrid1"_qs);
    const ReadingTable &table = t.window->recorder().table();
    // True only when the grid shows as many rows as the table, its current index is the last row,
    // that row lies inside the viewport, and the scroll bar is at its bottom.
    const auto newestShown = [&] {
        const QModelIndex newest = grid->model()->index(grid->model()->rowCount() - 1, 0);
        return grid->model()->rowCount() == table.rowCount() && grid->currentIndex() == newest
            && grid->viewport()->rect().contains(grid->visualRect(newest))
            && grid->verticalScrollBar()->value() == grid->verticalScrollBar()->maximum();
    };
    // All 30 frames go out in one write, alternating two readings. The last one, i = 29, is odd,
    // so row 29 must hold 1.234.
    QByteArray frames = "\n";
    for (int i = 0; i < 30; ++i)
        frames += reading(i % 2 ? "00012340010" : "00043210010");
    QVERIFY(pty.write(frames));
    QVERIFY(QTest::qWaitFor([&] { return table.rowCount() == 30; }, 5000));
    QVERIFY(newestShown());
    QCOMPARE(table.row(29).value, u"1.234"_qs);
    // One more frame alone must leave the same end state, now with 31 rows.
    QVERIFY(pty.write(reading("00043210010")));
    QVERIFY(QTest::qWaitFor([&] { return table.rowCount() == 31; }, 5000));
    QVERIFY(newestShown());
    QVERIFY(t.prompts.shown.isEmpty());
}

void TestSerialLink::unopenablePortIsReported()
{
    TestWindow t;
    // A path that does not exist, so the open fails.
    t.portNames.setOverride(1, u"/dev/ttyMeterLinkGone"_qs);
    auto *con = t.find<QPushButton>(u"COMCon"_qs);
    QTest::mouseClick(con, Qt::LeftButton);
    // Exactly one information box names both the port number and the path.
    const QStringList boxes = t.prompts.texts(u"information"_qs);
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes[0].contains(u"COM 1"_qs));
    QVERIFY(boxes[0].contains(u"/dev/ttyMeterLinkGone"_qs));
    QVERIFY(!con->isChecked());
    QVERIFY(t.find<QWidget>(u"BtCOM1"_qs)->isEnabled());
    QVERIFY(t.find<QMenu>(u"ComSetup1"_qs)->isEnabled());
    // A failed open does not leave the link waiting for the device, unlike a device that vanishes
    // while open.
    QVERIFY(!t.window->serialLink().waitingForDevice());
}

void TestSerialLink::watchdogShowsSilence()
{
    TestWindow t;
    LinkWatchdog &watchdog = t.window->watchdog();
    t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    // With the timer stopped, the test fires the deadline itself by calling ConTimerTimer.
    t.find<QTimer>(u"ConTimer"_qs)->stop(); // the test ticks it
    QVERIFY(visible(t, u"conokn"_qs));

    auto *deadline = t.find<QTimer>(u"ConTimer"_qs);
    QVERIFY(!deadline->isActive()); // nothing ticks while no frame comes

    // Each frame shown here must leave showFrame returning false.
    QVERIFY(!t.showFrame(u"A00012340010D"_qs));
    QVERIFY(visible(t, u"conok"_qs));
    QVERIFY(!visible(t, u"conokn"_qs));
    QVERIFY(deadline->isActive());
    QVERIFY(deadline->isSingleShot());
    QCOMPARE(deadline->interval(), 300); // three of the meter's display updates
    // Calling the slot stands for the deadline passing: the labels flip back and nothing restarts
    // the timer.
    watchdog.ConTimerTimer(); // the deadline
    QVERIFY(!visible(t, u"conok"_qs));
    QVERIFY(visible(t, u"conokn"_qs));
    QVERIFY(!deadline->isActive());

    // Every frame moves the deadline on, and the picture stays.
    for (int i = 0; i < 10; ++i) {
        QVERIFY(!t.showFrame(u"A00012340010D"_qs));
        QVERIFY(visible(t, u"conok"_qs));
        // More than 200 of the 300 ms left proves each frame restarted the single-shot timer
        // rather than letting it run down.
        QVERIFY(deadline->remainingTime() > 200);
    }
    // Left alone, the deadline passes by itself, and then nothing is pending.
    QTRY_VERIFY_WITH_TIMEOUT(visible(t, u"conokn"_qs), 5000);
    QVERIFY(!deadline->isActive());
}

void TestSerialLink::vanishedDeviceIsReopenedByItself()
{
    // The port name is a symlink in a temporary directory, so the device can vanish and come back
    // under the same path even though each Pty has its own slave path.
    QTemporaryDir dir;
    const QString link = dir.filePath(u"meter"_qs);
    auto first = std::make_unique<Pty>();
    QVERIFY(QFile::link(first->slavePath(), link));

    TestWindow t;
    t.portNames.setOverride(1, link);
    t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    auto *con = t.find<QPushButton>(u"COMCon"_qs);
    QTest::mouseClick(con, Qt::LeftButton);
    QVERIFY(first->write("\n" + reading("00012340010")));
    QVERIFY(QTest::qWaitFor([&] { return digits(t) == u"1234"_qs; }, 5000));
    QVERIFY(visible(t, u"conok"_qs));

    first.reset(); // unplugged
    // Gone with its name: a new pseudo-terminal elsewhere may take over the old one's number.
    QVERIFY(QFile::remove(link));
    QVERIFY(QTest::qWaitFor([&] { return visible(t, u"conokn"_qs); }, 5000));
    // Losing the device leaves COMCon down and the port closed, and the link keeps waiting for the
    // device.
    QVERIFY(QTest::qWaitFor([&] { return t.window->serialLink().waitingForDevice(); }, 5000));
    QVERIFY(con->isChecked());
    QVERIFY(!t.window->serialLink().COMM2().IsOpen());
    QVERIFY(t.prompts.shown.isEmpty()); // no box, no storm
    // BtCOM1 stays disabled while waiting, so the port number cannot change under the wait.
    QVERIFY(!t.find<QWidget>(u"BtCOM1"_qs)->isEnabled());

    Pty second; // plugged in again, under the same name
    // Relinking the name is the only change made; the link must reopen the port without a click.
    QVERIFY(QFile::link(second.slavePath(), link));
    QVERIFY(QTest::qWaitFor([&] { return t.window->serialLink().COMM2().IsOpen(); }, 5000));
    QVERIFY(second.write("\n" + reading("00043210010")));
    QVERIFY(QTest::qWaitFor([&] { return digits(t) == u"4321"_qs; }, 5000));
    QVERIFY(visible(t, u"conok"_qs));
    QVERIFY(!t.window->serialLink().waitingForDevice());
    QVERIFY(t.prompts.shown.isEmpty());
}

// Feeds GostelData directly with a null sender; no terminal is involved.
void TestSerialLink::conversionFailureIsReportedOnceAndTheNextFrameDecodes()
{
    TestWindow t;
    SerialLink &link = t.window->serialLink();
    // Two frames, each with a non-digit character in a position that holds a digit in a good
    // frame.
    const QByteArray more = reading("A0012340010") + reading("1B012340010");
    const QByteArray bad = "\n" + more;
    // While the first box is open, more failures arrive; none of them stacks a second box.
    t.prompts.whileNextBoxIsOpen = [&] {
        link.GostelData(nullptr, more.constData(), int(more.size()));
        QCoreApplication::processEvents();
    };
    // bad fails twice and the hook adds two more failures. One failure is shown and the other 3
    // are counted as suppressed.
    link.GostelData(nullptr, bad.constData(), int(bad.size()));
    QTRY_COMPARE(t.prompts.texts(u"applicationError"_qs),
                 QStringList {u"'A' is not a valid integer value"_qs});
    // Gives any late second box time to appear before the count is checked.
    QTest::qWait(50);
    QCOMPARE(t.prompts.shown.size(), 1);
    QCOMPARE(t.window->errorReport().suppressed(), 3);

    // The failing frames ended their frames: the next one decodes as if nothing happened.
    const QByteArray good = reading("00012340010");
    // A good frame with no leading newline decodes at once, so no failed frame left a partial
    // frame behind.
    link.GostelData(nullptr, good.constData(), int(good.size()));
    QCOMPARE(t.window->state().reading.valueText, u"1.234"_qs);
    QCOMPARE(digits(t), u"1234"_qs);

    // Once the box is closed, a new failure is reported again.
    const QByteArray again = reading("A0012340010");
    // A failure after the box has closed makes a second applicationError box.
    link.GostelData(nullptr, again.constData(), int(again.size()));
    QTRY_COMPARE(t.prompts.texts(u"applicationError"_qs).size(), 2);
}

void TestSerialLink::otherProfilesInstallTheirHandlers()
{
    // The other families' frames are received, echoed and checked; their decoder shows nothing.
    ModelSwitches sennick;
    // A family other than the default is chosen by clearing Brimlow and setting IFSennick.
    sennick.Brimlow = false;
    sennick.IFSennick = true;
    TestWindow t(sennick);
    SerialLink &link = t.window->serialLink();
    QVERIFY(link.COMM2().hasReceiveHandler());
    // The expected echo is compared exactly as written. The frame must reach neither the display
    // nor the recording table.
    const QByteArray stream("\x0A\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0D", 11);
    link.NestrelData(nullptr, stream.constData(), int(stream.size()));
    QCOMPARE(t.find<QLabel>(u"USBtxt"_qs)->text(), u"123456789DA"_qs);
    QCOMPARE(t.window->state().ReadingFrame, u"123456789DA"_qs);
    QCOMPARE(t.window->display().framesShown(), 0);
    QCOMPARE(t.window->recorder().table().rowCount(), 0);

    const QByteArray ferrant("\x0A\x01\x02\x03\x04\x05\x06\x07\x08\x09\x00\x01\x02\x0D", 14);
    link.FerrantDATA(nullptr, ferrant.constData(), int(ferrant.size()));
    QCOMPARE(t.find<QLabel>(u"USBtxt"_qs)->text(), u"A123456789012D"_qs);
    QCOMPARE(t.window->display().framesShown(), 0);

    // A window built with default switches installs a receive handler too.
    TestWindow brimlow;
    QVERIFY(brimlow.window->serialLink().COMM2().hasReceiveHandler());
}

void TestSerialLink::anotherLinksStartStopsTheRunningLink_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("starts");
    // A start that fails changes nothing: the serial link goes on and its button stays down.
    QTest::newRow("bridge without its library") << u"bridge"_qs << false;
    QTest::newRow("HID cable not plugged in") << u"hid"_qs << false;
    QTest::newRow("HID cable without access") << u"hid no access"_qs << false;
    QTest::newRow("HID Read without a device") << u"hid read"_qs << false;
    // One that starts stops the serial link with its own steps.
    QTest::newRow("HID cable plugged in") << u"hid cable"_qs << true;
}

void TestSerialLink::anotherLinksStartStopsTheRunningLink()
{
    QFETCH(QString, start);
    QFETCH(bool, starts);
    Pty pty;
    TestWindow t;
    t.portNames.setOverride(1, pty.slavePath());
    // Only these two rows plug in a fake HID device; readWrite is true only for "hid cable". The
    // wait until DevListBox lists the device keeps the click from racing the device scan.
    if (start == u"hid cable"_qs || start == u"hid no access"_qs) {
        FakeHidPlatform::Device cable;
        cable.path = u"/dev/hidraw-cable"_qs;
        cable.identity = u"cable"_qs;
        cable.product = u"USB to Serial"_qs;
        cable.readWrite = start == u"hid cable"_qs;
        t.hid.plug(cable);
        QVERIFY(QTest::qWaitFor([&] { return t.find<QListWidget>(u"DevListBox"_qs)->count() == 1; },
                                5000));
    }
    t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    auto *con = t.find<QPushButton>(u"COMCon"_qs);
    SerialPortDriver &driver = t.window->serialLink().COMM2();
    QTest::mouseClick(con, Qt::LeftButton);
    QVERIFY(driver.IsOpen());
    QVERIFY(pty.write("\n" + reading("00012340010")));
    QVERIFY(QTest::qWaitFor([&] { return digits(t) == u"1234"_qs; }, 5000));

    // Chooses the button: "bridge" clicks USB, "hid read" clicks ReadBtn, and every other row
    // clicks USBCon.
    QPushButton *other = t.find<QPushButton>(start == u"bridge"_qs         ? u"USB"_qs
                                                 : start == u"hid read"_qs ? u"ReadBtn"_qs
                                                                           : u"USBCon"_qs);
    // A library path that does not exist makes the bridge start fail. The variable is unset right
    // after the click so it reaches only this click.
    qputenv("METERLINK_SIUSBXP", "/nonexistent/libSiUSBXp.so");
    QTest::mouseClick(other, Qt::LeftButton);
    qunsetenv("METERLINK_SIUSBXP");
    // When starts is true, the other button is down, the driver is closed, COMCon is up and the
    // port controls are enabled. Every one of these is reversed when the start fails.
    QCOMPARE(other->isChecked(), starts);
    QCOMPARE(driver.IsOpen(), !starts);
    QCOMPARE(con->isChecked(), !starts);
    QCOMPARE(t.find<QMenu>(u"ComSetup1"_qs)->isEnabled(), starts);
    QCOMPARE(t.find<QWidget>(u"BtCOM1"_qs)->isEnabled(), starts);
    // Readings go on arriving by the serial link, or come from it no more.
    QVERIFY(pty.write(reading("00043210010")));
    if (starts) {
        // After 200 ms the digits still read 1234, so the serial frame was not read.
        QTest::qWait(200);
        QCOMPARE(digits(t), u"1234"_qs);
        // One click starts the serial link again, and the HID cable is read no more.
        QTest::mouseClick(con, Qt::LeftButton);
        QVERIFY(con->isChecked());
        QVERIFY(driver.IsOpen());
        QVERIFY(!other->isChecked());
        QVERIFY(!t.window->hidLink().isRunning());
    } else {
        QVERIFY(QTest::qWaitFor([&] { return digits(t) == u"4321"_qs; }, 5000));
    }
}

void TestSerialLink::watchdogAsksTheRunningLinkOnSilence()
{
    // The watchdog is built from bare labels, a timer and a LinkSet, with no window.
    QLabel conok;
    QLabel conokn;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setInterval(LinkWatchdog::SilenceMs);
    LinkSet links;
    CountingLink idle;
    CountingLink running;
    running.running = true;
    links.add(&idle);
    links.add(&running);
    LinkWatchdog watchdog({&conok, &conokn}, &deadline, links);

    // Each frame moves the deadline on; the deadline asks the running link, once.
    watchdog.frameArrived();
    QVERIFY(deadline.isActive());
    watchdog.ConTimerTimer();
    QCOMPARE(running.silenceTicks, 1);
    QCOMPARE(idle.silenceTicks, 0);
    QVERIFY(!deadline.isActive());
    // A lost device shows no link at once; no deadline is left pending for it.
    watchdog.frameArrived();
    // A loss right after a frame cancels the pending deadline at once and shows conokn, with no
    // silence tick for any link.
    watchdog.linkLost();
    QVERIFY(!deadline.isActive());
    QVERIFY(!conokn.isHidden());
    QCOMPARE(running.silenceTicks, 1);

    // Starting one link stops the others that run; exit takes every link down in one call.
    links.starting(&idle);
    QCOMPARE(running.stops, 1);
    QCOMPARE(idle.stops, 0);
    // stop cleared running, so it is set again for takeDownAll to have a link to stop.
    running.running = true;
    links.takeDownAll();
    QCOMPARE(running.stops, 2);
    QCOMPARE(idle.stops, 0);
    // After takeDownAll no link is left active.
    QCOMPARE(links.active(), nullptr);
}

QTEST_MAIN(TestSerialLink)
#include "tst_seriallink.moc"
