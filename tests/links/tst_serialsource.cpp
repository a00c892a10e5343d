/*
 * Exercises SerialSource against a pseudo-terminal: PortNames maps a COM number to the Pty's slave
 * path, or to a symbolic link to it, so the source opens a real device without hardware. Bytes
 * written to the master side come back twice: unchanged through the capture callback, and as
 * frames marked accepted or dropped through the frame callback. Failed opens are checked for the
 * reason text that each combination of path and advice produces. The vanished-device rows delete
 * the device and its link, then follow the lost, back and gone signals under different reconnect
 * settings.
 */
#include "Pty.h"
#include "links/SerialSource.h"
#include "support/PortNames.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The serial source on a real pseudo-terminal: frames and captured bytes in order, the reasons of
// a failed open, and the wait for a vanished device, bounded or not.
class TestSerialSource : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void framesArriveInOrder();
    void noHandlerLeavesDataUnread();
    void openFailureReasons_data();
    void openFailureReasons();
    void vanishedDevice_data();
    void vanishedDevice();
};

void TestSerialSource::framesArriveInOrder()
{
    Pty pty;
    PortNames names;
    // Port 1 resolves to the pseudo-terminal, so open() below reaches it rather than any real
    // serial port.
    names.setOverride(1, pty.slavePath());
    SerialSource source(names);
    source.setPortNumber(1);
    QByteArray captured;
    QStringList frames;
    source.setOnCapture([&](QByteArrayView bytes) { captured += bytes.toByteArray(); });
    source.setOnFrame([&](const QString &frame, bool accepted) {
        frames << frame + (accepted ? u" accepted"_qs : u" dropped"_qs);
    });
    QString reason;
    QCOMPARE(source.open(&reason), MeterSource::Opening::Open);
    QVERIFY(source.isOpen());
    QCOMPARE(source.deviceName(), u"COM 1 ("_qs + pty.slavePath() + u')');
    // The first frame lacks its "A": plugged into a running meter.
    QVERIFY(pty.write("00012340010\r\n00043210010\r\n"));
    // Bytes arrive through the event loop, so the test waits for both frames for up to five
    // seconds rather than checking at once.
    QVERIFY(QTest::qWaitFor([&] { return frames.size() == 2; }, 5000));
    QCOMPARE(frames, (QStringList {u"00012340010D dropped"_qs, u"A00043210010D accepted"_qs}));
    // Capture keeps every byte in order, including the bytes of the dropped frame and the line
    // endings.
    QCOMPARE(captured, QByteArray("00012340010\r\n00043210010\r\n"));
    source.close();
    QVERIFY(!source.isOpen());
}

void TestSerialSource::noHandlerLeavesDataUnread()
{
    Pty pty;
    PortNames names;
    names.setOverride(1, pty.slavePath());
    SerialSource source(names);
    source.setPortNumber(1);
    QCOMPARE(source.open(nullptr), MeterSource::Opening::Open);
    // With neither a frame nor a capture handler set, the source installs no receive handler on
    // its driver, so nothing reads the port.
    QVERIFY(!source.driver().hasReceiveHandler());
}

void TestSerialSource::openFailureReasons_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("advice");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing device") << u"/dev/ttyMeterLinkMissing"_qs << QString()
                                    << u"the device does not exist (is the cable plugged in?)."_qs;
    QTest::newRow("no port, the driver's advice")
        << QString() << QString()
        << u"no serial port is present for this number. Plug in the cable, or name the device "
           "with --com N=PATH."_qs;
    QTest::newRow("no port, the caller's advice")
        << QString() << u"use --port."_qs << u"use --port."_qs;
    QTest::newRow("advice only for a missing port")
        << u"/dev/ttyMeterLinkMissing"_qs << u"use --port."_qs
        << u"the device does not exist (is the cable plugged in?)."_qs;
}

void TestSerialSource::openFailureReasons()
{
    QFETCH(QString, path);
    QFETCH(QString, advice);
    QFETCH(QString, reason);
    // The lister finds no ports, so only an override can supply a device for COM 3; rows with an
    // empty path leave COM 3 with no device at all.
    PortNames names([] { return QStringList(); });
    if (!path.isEmpty())
        names.setOverride(3, path);
    SerialSource source(names);
    source.setPortNumber(3);
    // The caller's advice replaces the driver's text only when no port exists; with a missing
    // device path, the driver's own reason wins.
    source.setNoDeviceAdvice(advice);
    QString said;
    QCOMPARE(source.open(&said), MeterSource::Opening::Failed);
    QCOMPARE(said, reason);
    QVERIFY(source.openFailureText().startsWith(u"COM 3"_qs));
    // A failed open starts no reconnect wait, whatever the reason.
    QVERIFY(!source.waitingForDevice());
}

void TestSerialSource::vanishedDevice_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("comesBack");
    QTest::newRow("waited for without end, back") << -1 << true;
    QTest::newRow("not waited for") << 0 << false;
    QTest::newRow("waited for a second, gone") << 1 << false;
}

void TestSerialSource::vanishedDevice()
{
    QFETCH(int, seconds);
    QFETCH(bool, comesBack);

    // Each Pty gets its own slave path, so a link in a temporary directory gives the device a
    // fixed name that can vanish and come back.
    QTemporaryDir dir;
    const QString link = dir.filePath(u"meter"_qs);
    auto first = std::make_unique<Pty>();
    QVERIFY(QFile::link(first->slavePath(), link));
    PortNames names;
    names.setOverride(1, link);
    SerialSource source(names);
    source.setPortNumber(1);
    // -1 means waiting without end, 0 means no wait, and 1 means waiting for one second before
    // giving up.
    source.setReconnectSeconds(seconds);
    QSignalSpy lost(&source, &MeterSource::lost);
    QSignalSpy back(&source, &MeterSource::back);
    QSignalSpy gone(&source, &MeterSource::gone);
    QStringList frames;
    source.setOnFrame([&](const QString &frame, bool) { frames << frame; });
    QCOMPARE(source.open(nullptr), MeterSource::Opening::Open);

    // Half a reading, then the cable goes.
    QVERIFY(first->write("\n000123"));
    // The pause lets the half reading reach the source before the Pty closes.
    QTest::qWait(100);
    first.reset(); // unplugged
    // Gone with its name: a new pseudo-terminal elsewhere may take over the old one's number.
    QVERIFY(QFile::remove(link));
    QVERIFY(lost.wait(5000));
    QVERIFY(!source.isOpen());
    const QString reason = lost.first().first().toString();
    QVERIFY2(reason.contains(u"hung up"_qs), qPrintable(reason));
    if (!comesBack) {
        // gone may already have fired while the test waited for lost, so the count is checked
        // before waiting again.
        QVERIFY(gone.count() == 1 || gone.wait(5000));
        QVERIFY(!source.waitingForDevice());
        QCOMPARE(back.count(), 0);
        return;
    }
    QVERIFY(source.waitingForDevice());
    Pty second; // plugged in again, under the same name
    QVERIFY(QFile::link(second.slavePath(), link));
    // Taken again by the once-a-second retry; a busy machine may need several.
    QVERIFY(back.wait(15000));
    QVERIFY(source.isOpen());
    QVERIFY(!source.waitingForDevice());
    QCOMPARE(gone.count(), 0);
    QCOMPARE(lost.count(), 1);
    // What the cable left half-sent is forgotten: the next reading is whole.
    QVERIFY(second.write("\n00043210010\r"));
    QVERIFY(QTest::qWaitFor([&] { return !frames.isEmpty(); }, 5000));
    QCOMPARE(frames, QStringList {u"A00043210010D"_qs});
}

QTEST_MAIN(TestSerialSource)
#include "tst_serialsource.moc"
