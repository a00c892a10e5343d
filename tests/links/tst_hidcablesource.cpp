/*
 * Drives HidCableSource over FakeHidPlatform, a scripted HID system where the test plugs and
 * unplugs devices, queues input reports and reads back the feature reports sent to each device.
 * takesTheCable checks which device open() takes, either by an explicit path or by product name.
 * It also checks that open() sends exactly one speed report and that a queued report reaches the
 * onReport callback. waitsForTheCable pulls the cable out mid-reading and follows the lost, back
 * and gone signals until reading resumes on a new device or gives up.
 */
#include "FakeHidPlatform.h"
#include "links/hid/HidCableSource.h"

#include <QSignalSpy>
#include <QTest>

// The headless recorder's HID cable over a scripted HID system: which device it takes, what it
// sends, and how it waits for a cable that went away.
class TestHidCableSource : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void takesTheCable_data();
    void takesTheCable();
    void waitsForTheCable();
};

namespace {

// Builds a device whose path is "/dev/hidraw-" followed by the identity; the paths and error texts
// in takesTheCable_data rely on that form.
FakeHidPlatform::Device device(const QString &identity, const QString &product,
                               bool readWrite = true)
{
    FakeHidPlatform::Device d;
    d.path = u"/dev/hidraw-"_qs + identity;
    d.identity = identity;
    d.product = product;
    d.readWrite = readWrite;
    return d;
}

} // namespace

void TestHidCableSource::takesTheCable_data()
{
    QTest::addColumn<QString>("path"); // empty: by its name
    QTest::addColumn<bool>("readWrite");
    QTest::addColumn<QString>("taken"); // identity, or empty with the error below
    QTest::addColumn<QString>("error");

    // Both rows' devices are always plugged: keyboard "a" and "USB to Serial" "b". An empty path
    // makes open() choose "b" by its product name.
    QTest::newRow("the cable by its name") << QString() << true << u"b"_qs << QString();
    // A path takes that device even though it is the keyboard, not the cable.
    QTest::newRow("a device by its path") << u"/dev/hidraw-a"_qs << true << u"a"_qs << QString();
    QTest::newRow("no device at the path")
        << u"/dev/hidraw-x"_qs << true << QString()
        << u"cannot open /dev/hidraw-x: no HID device of that path is present"_qs;
    // readWrite applies only to "b", so this row fails only because open() chose the cable by
    // name.
    QTest::newRow("a cable without access")
        << QString() << false << QString()
        << u"cannot open USB to Serial (/dev/hidraw-b) for reading and writing: the udev rule "
           "70-meterlink-hid.rules"_qs;
}

void TestHidCableSource::takesTheCable()
{
    QFETCH(QString, path);
    QFETCH(bool, readWrite);
    QFETCH(QString, taken);
    QFETCH(QString, error);

    // The reference is kept so the fake can still be driven after the source owns the platform.
    auto platform = std::make_unique<FakeHidPlatform>();
    FakeHidPlatform &hid = *platform;
    hid.plug(device(u"a"_qs, u"Keyboard"_qs), false);
    hid.plug(device(u"b"_qs, u"USB to Serial"_qs, readWrite), false);
    HidCableSource source(path, std::move(platform));
    QList<QByteArray> reports;
    // Puts the identifier in front so each entry compares with the raw report queued below,
    // identifier byte included.
    source.setOnReport([&](quint8 id, QByteArrayView data, HidBurst::Report) {
        reports << QByteArray(1, char(id)) + data.toByteArray();
    });
    QString said;
    const bool opened = source.open(&said) == MeterSource::Opening::Open;
    QCOMPARE(opened, !taken.isEmpty());
    if (!opened) {
        // Only the start of each message is fixed by the rows, so a prefix match is enough.
        QVERIFY2(said.startsWith(error), qPrintable(said));
        return;
    }
    // Exactly one feature report goes out during open(), before anything is read.
    QCOMPARE(hid.featureReportsSent(taken),
             QList<QByteArray> {QByteArray("\x00\x80\x25\x00\x00\x03\x00\x00\x00\x00", 10)});
    hid.queueReport(taken, QByteArray("\x00\xF3\x41\x42\x43", 5));
    // Reports arrive through the event loop, so the comparison is retried until it holds or times
    // out.
    QTRY_COMPARE(reports, QList<QByteArray> {QByteArray("\x00\xF3\x41\x42\x43", 5)});
    source.close();
}

void TestHidCableSource::waitsForTheCable()
{
    auto platform = std::make_unique<FakeHidPlatform>();
    FakeHidPlatform &hid = *platform;
    hid.plug(device(u"cable"_qs, u"USB to Serial"_qs), false);
    // An empty path again means the device is found by its product name.
    HidCableSource source(QString(), std::move(platform));
    int received = 0;
    source.setOnReport([&](quint8, QByteArrayView, HidBurst::Report) { ++received; });
    QSignalSpy lost(&source, &HidCableSource::lost);
    QSignalSpy back(&source, &HidCableSource::back);
    QSignalSpy gone(&source, &HidCableSource::gone);
    QStringList frames;
    source.setOnFrame([&](const QString &frame, bool) { frames << frame; });
    QCOMPARE(source.open(nullptr), MeterSource::Opening::Open);

    // Half a reading, then the cable goes.
    hid.queueReport(u"cable"_qs, QByteArray("\x00\xF3\x30\x30\x30", 5));
    // The first report must arrive before the unplug, so the half reading is really held when the
    // cable goes.
    QTRY_COMPARE(received, 1);
    hid.unplug(u"cable"_qs);
    QVERIFY(lost.wait(5000));
    FakeHidPlatform::Device again = device(u"cable2"_qs, u"USB to Serial"_qs);
    // A different identity and path under the same product name; the source must find it by that
    // name.
    hid.plug(again);
    QVERIFY(back.wait(5000));
    // Set up again: the speed report, and reading.
    QCOMPARE(hid.featureReportsSent(u"cable2"_qs).size(), 1);
    // What the cable left half-sent is forgotten: the next reading is whole.
    for (const QByteArray &r :
         {QByteArray("\x00\xF7\x30\x30\x30\x31\x32\x33\x34", 9),
          QByteArray("\x00\xF6\x30\x30\x31\x30\x0D\x0A", 8), QByteArray("\x00\xF0", 2)})
        hid.queueReport(u"cable2"_qs, r);
    // 4 is the one report from before the unplug plus these three.
    QTRY_COMPARE(received, 4);
    // Exactly one frame, built from the three new reports alone.
    QCOMPARE(frames, QStringList {u"A00012340010D"_qs});
    QCOMPARE(gone.count(), 0);

    // Not back in time: gone.
    source.setReconnectSeconds(1);
    hid.unplug(u"cable2"_qs);
    QVERIFY(lost.wait(5000));
    QVERIFY(gone.wait(5000));
    // back still counts only the earlier return.
    QCOMPARE(back.count(), 1);
}

QTEST_GUILESS_MAIN(TestHidCableSource)
#include "tst_hidcablesource.moc"
