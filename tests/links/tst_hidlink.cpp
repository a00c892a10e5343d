/*
 * Runs the full window with a scripted HID system underneath and checks the HID cable link through
 * its widgets. Widgets covered are the device list, the history list, the two memos, the USB
 * Connect, COM Connect and Read buttons, and the status labels. Each test builds a Window, plugs
 * fake devices and waits for the list to be rebuilt, presses buttons, and queues reports. It then
 * compares what the history, memos, prompts and the window's reading state show. Some tests skip
 * the device and feed HidReportToFrame directly with a null device. This checks the log limits and
 * the burst cap without any reader thread.
 */
#include "Pty.h"
#include "app/MeterDisplay.h"
#include "links/HidCableLink.h"
#include "links/LinkWatchdog.h"
#include "links/SerialLink.h"
#include "links/hid/HidDeviceController.h"
#include "support/TestWindow.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

// The HID cable link in the real window, over a scripted HID system.
class TestHidLink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void listSelectsTheCable_data();
    void listSelectsTheCable();
    void reportsBecomeOneFrame();
    void emptyListSaysSoOnce();
    void silentMeterStopsTheLink();
    void repeatedReadErrorsShareOneLine();
    void readingGoesOnAfterAnotherDeviceChanges();
    void goneCableRaisesTheButton();
    void logsKeepTheirNewestLines();
    void serialButtonStopsTheReading();
    void noAccessSaysWhatHelps();
    void readButtonReadsTheOtherFamily();
    void windowGoesWhileAReportIsHandedOver();
    void releaseStopsTheDeviceReadWhateverIsSelected_data();
    void releaseStopsTheDeviceReadWhateverIsSelected();
    void setFeatureWithoutCableRaisesTheButtonFirst();
    void readRaisedSaysNothingOnChanges();
    void endlessBurstKeepsItsFirstBytes();
    void panelSaysWhatIsPresent();
};

namespace {

// The serial defaults to empty; listSelectsTheCable shows a non-empty serial both changes the list
// text and stops the device being chosen as the cable.
FakeHidPlatform::Device device(const QString &identity, const QString &product,
                               const QString &serial = {})
{
    FakeHidPlatform::Device d;
    d.path = u"/dev/hidraw-"_qs + identity;
    d.identity = identity;
    d.product = product;
    d.serial = serial;
    return d;
}

QStringList texts(const QListWidget *list)
{
    QStringList all;
    for (int i = 0; i < list->count(); ++i)
        all << list->item(i)->text();
    return all;
}

// Every report built here carries identifier 0, matching the "R 00" prefix in the history lines.
QByteArray report(std::initializer_list<int> bytes)
{
    QByteArray r;
    r.append('\0'); // report identifier
    for (int b : bytes)
        r.append(char(b));
    return r;
}

// Finds the window's widgets by object name once, at construction; a missing name would leave a
// null pointer for later tests to crash on.
struct Window
{
    TestWindow t;
    QListWidget *devices = t.find<QListWidget>(u"DevListBox"_qs);
    QListWidget *history = t.find<QListWidget>(u"HistoryListBox"_qs);
    QPushButton *usbCon = t.find<QPushButton>(u"USBCon"_qs);
    QPlainTextEdit *memo1 = t.find<QPlainTextEdit>(u"Memo1"_qs);
    QPlainTextEdit *memo2 = t.find<QPlainTextEdit>(u"Memo2"_qs);

    // Plugs the devices in and waits for the rebuilt list.
    bool plug(const QList<FakeHidPlatform::Device> &all)
    {
        // all is the whole set the list must show afterwards, not just the new devices;
        // readingGoesOnAfterAnotherDeviceChanges passes the cable again with the keyboard and
        // waits for two rows.
        for (const FakeHidPlatform::Device &d : all)
            t.hid.plug(d);
        return QTest::qWaitFor([&] { return devices->count() == all.size(); }, 5000);
    }
    HidCableLink &link() { return t.window->hidLink(); }
};

} // namespace

void TestHidLink::listSelectsTheCable_data()
{
    QTest::addColumn<QStringList>("products");
    QTest::addColumn<QStringList>("serials");
    QTest::addColumn<int>("selected");

    // Devices are numbered "0", "1", … in order, so selected is the list row of the chosen cable,
    // or -1 when nothing is selected.
    QTest::newRow("the cable among others")
        << QStringList {u"Keyboard"_qs, u"USB to Serial"_qs, QString()}
        << QStringList {QString(), QString(), QString()} << 1;
    QTest::newRow("two cables: the later one")
        << QStringList {u"USB to Serial"_qs, u"USB to Serial"_qs}
        << QStringList {QString(), QString()} << 1;
    QTest::newRow("a cable with a serial number is not the cable")
        << QStringList {u"USB to Serial"_qs} << QStringList {u"0001"_qs} << -1;
    QTest::newRow("no cable") << QStringList {u"Mouse"_qs} << QStringList {QString()} << -1;
}

void TestHidLink::listSelectsTheCable()
{
    QFETCH(QStringList, products);
    QFETCH(QStringList, serials);
    QFETCH(int, selected);

    Window w;
    QList<FakeHidPlatform::Device> all;
    for (int i = 0; i < products.size(); ++i)
        all << device(QString::number(i), products[i], serials[i]);
    QVERIFY(w.plug(all));

    QStringList expected;
    for (int i = 0; i < products.size(); ++i) {
        // A device with no product name is listed by vendor and product identifiers instead.
        QString text = products[i].isEmpty() ? u"Device VID=10C4 PID=EA80"_qs : products[i];
        if (!serials[i].isEmpty())
            text += u" (Serial="_qs + serials[i] + u')';
        expected << text;
    }
    QCOMPARE(texts(w.devices), expected);
    const QList<QListWidgetItem *> chosen = w.devices->selectedItems();
    QCOMPARE(chosen.isEmpty() ? -1 : w.devices->row(chosen.first()), selected);
    // Every device is listed and taken, not only the cable.
    QTRY_COMPARE(w.history->count(), products.size());
    // Arrival lines name the device by its identifiers even when it has a product name, unlike the
    // list entries.
    QVERIFY(w.history->item(0)->text().startsWith(u"Arrival of Device VID=10C4 PID=EA80"_qs));
}

void TestHidLink::reportsBecomeOneFrame()
{
    Window w;
    QVERIFY(w.plug({device(u"cable"_qs, u"USB to Serial"_qs)}));
    // Cleared so the first line afterwards is the speed report logged on connect.
    w.history->clear();
    QTest::mouseClick(w.usbCon, Qt::LeftButton);
    QVERIFY(w.usbCon->isChecked());
    QCOMPARE(w.t.hid.featureReportsSent(u"cable"_qs),
             QList<QByteArray> {QByteArray("\x00\x80\x25\x00\x00\x03\x00\x00\x00\x00", 10)});
    // The logged speed report leaves out the leading identifier byte, and each byte is followed by
    // a space.
    QCOMPARE(texts(w.history), QStringList {u"80 25 00 00 03 00 00 00 00 "_qs});

    const int shown = w.t.window->display().framesShown();
    for (const QByteArray &r : {report({0xF3, 0x41, 0x42, 0x43}), report({0xF3, 0x44, 0x45, 0x46}),
                                report({0xF3, 0x47, 0x48, 0x49}), report({0xF2, 0x4A, 0x4B}),
                                report({0xF2, 0x0D, 0x0A}), report({0xF0})})
        w.t.hid.queueReport(u"cable"_qs, r);
    QTRY_COMPARE(w.memo1->toPlainText(), u"123456789ABDA"_qs);
    QCOMPARE(w.memo2->toPlainText(), u"4142434445464748494A4B0D0A"_qs);
    // Six lines: the speed report plus the five reports that carry bytes. The closing empty report
    // adds no line.
    QCOMPARE(w.history->count(), 6);
    QCOMPARE(w.history->item(1)->text(), u"R 00  F3 41 42 43 "_qs);
    QCOMPARE(w.history->item(5)->text(), u"R 00  F2 0D 0A "_qs);
    // The whole burst makes exactly one displayed frame.
    QCOMPARE(w.t.window->display().framesShown(), shown + 1);
    QCOMPARE(w.t.window->state().ReadingFrame, u"A123456789ABD"_qs);
    // Once the burst is closed it holds no text and no open burst.
    QVERIFY(w.link().burst().hidByteText().isEmpty());
    QVERIFY(!w.link().burst().hidBurstOpen());

    // A report without bytes and no burst open only counts.
    w.t.hid.queueReport(u"cable"_qs, report({0xF0}));
    // The count of 2 includes the empty report that closed the burst as well as this one.
    QTRY_COMPARE(w.link().burst().hidIdleReports(), 2);
    QCOMPARE(w.history->count(), 6);
    QCOMPARE(w.t.window->display().framesShown(), shown + 1);
}

void TestHidLink::emptyListSaysSoOnce()
{
    Window w;
    QTest::mouseClick(w.usbCon, Qt::LeftButton);
    QCOMPARE(w.t.prompts.texts(u"information"_qs),
             QStringList {
                 u"USB interface cable is not securely connected, please check and re-try."_qs});
    QVERIFY(!w.usbCon->isChecked());
}

void TestHidLink::silentMeterStopsTheLink()
{
    Window w;
    QVERIFY(w.plug({device(u"cable"_qs, u"USB to Serial"_qs)}));
    QTest::mouseClick(w.usbCon, Qt::LeftButton);
    // Nothing but empty reports is sent, so no burst ever opens and the idle count alone reaches
    // the limit.
    for (int i = 0; i < HidCableLink::IdleReportLimit; ++i)
        w.t.hid.queueReport(u"cable"_qs, report({0xF0}));
    // The last of them stops the link, as the reports come: nothing needs to tick for it.
    QTRY_VERIFY_WITH_TIMEOUT(!w.t.prompts.texts(u"information"_qs).isEmpty(), 20000);
    QCOMPARE(
        w.t.prompts.texts(u"information"_qs),
        QStringList {
            u"USB interface cable is securely connected, please check if the meter is ready."_qs});
    // The button is up again and the idle count is reset. The reader has stopped, or no device is
    // kept at all.
    QVERIFY(!w.usbCon->isChecked());
    QCOMPARE(w.link().burst().hidIdleReports(), 0);
    QVERIFY(!w.link().currentDevice() || !w.link().currentDevice()->readerRunning());
}

void TestHidLink::repeatedReadErrorsShareOneLine()
{
    Window w;
    QVERIFY(w.plug({device(u"cable"_qs, u"USB to Serial"_qs)}));
    w.history->clear();
    // Every read from the cable fails with code 0x1F from here on, so the reader sees only errors.
    w.t.hid.refuseReads(u"cable"_qs, 0x1F);
    QTest::mouseClick(w.usbCon, Qt::LeftButton);
    // Waits until the last line shows a repeat count of three, written with the multiplication
    // sign.
    QTRY_VERIFY(w.history->count() >= 2
                && w.history->item(w.history->count() - 1)->text().contains(u"\u00D73"_qs));
    // The speed report's line, then one line for every refusal.
    QCOMPARE(w.history->count(), 2);
    // The error line gives the code in decimal and then in hexadecimal.
    QVERIFY(w.history->item(1)->text().startsWith(u"READ ERROR: fake error 31 (1F)"_qs));
    // Not in a tight loop: the reader waits between refused reads.
    QVERIFY(w.t.hid.refusedReads(u"cable"_qs) < 200);
    // Sets the refusal code back to 0 before the window is torn down.
    w.t.hid.refuseReads(u"cable"_qs, 0);
}

void TestHidLink::readingGoesOnAfterAnotherDeviceChanges()
{
    Window w;
    QVERIFY(w.plug({device(u"cable"_qs, u"USB to Serial"_qs)}));
    QTest::mouseClick(w.usbCon, Qt::LeftButton);
    // Pass the cable again so the wait is for two rows; the rebuilt list must not interrupt the
    // reading already under way.
    QVERIFY(w.plug({device(u"cable"_qs, u"USB to Serial"_qs), device(u"kb"_qs, u"Keyboard"_qs)}));
    QTRY_VERIFY(w.link().currentDevice() && w.link().currentDevice()->readerRunning());
    QVERIFY(w.usbCon->isChecked());
    for (const QByteArray &r : {report({0xF3, 0x30, 0x30, 0x30}), report({0xF3, 0x31, 0x32, 0x33}),
                                report({0xF3, 0x34, 0x30, 0x30}), report({0xF2, 0x31, 0x30}),
                                report({0xF2, 0x0D, 0x0A}), report({0xF0})})
        w.t.hid.queueReport(u"cable"_qs, r);
    QTRY_COMPARE(w.t.window->state().ReadingFrame, u"A00012340010D"_qs);
    // The frame is decoded all the way to the reading's value text.
    QCOMPARE(w.t.window->state().reading.valueText, u"1.234"_qs);
}

void TestHidLink::goneCableRaisesTheButton()
{
    Window w;
    QVERIFY(w.plug({device(u"cable"_qs, u"USB to Serial"_qs)}));
    QTest::mouseClick(w.usbCon, Qt::LeftButton);
    QVERIFY(w.usbCon->isChecked());
    w.t.hid.unplug(u"cable"_qs);
    // The list rebuild after the removal is what raises the button.
    QTRY_COMPARE(w.devices->count(), 0);
    QVERIFY(!w.usbCon->isChecked());
    // Removal lines name the device by its product, unlike arrival lines.
    QVERIFY(texts(w.history).contains(u"Removal of USB to Serial"_qs));
}

void TestHidLink::logsKeepTheirNewestLines()
{
    Window w;
    QVERIFY(w.plug({device(u"cable"_qs, u"USB to Serial"_qs)}));
    HidCableLink &link = w.link();
    // Five past the limit, so the oldest five lines must have been dropped from every log.
    for (int i = 0; i < HidCableLink::MaxLogLines + 5; ++i) {
        const quint8 data[] = {0xF1, quint8(i)};
        link.HidReportToFrame(nullptr, 0, data, 2);
        const quint8 end[] = {0xF0};
        link.HidReportToFrame(nullptr, 0, end, 1);
    }
    QCOMPARE(w.history->count(), HidCableLink::MaxLogLines);
    QCOMPARE(w.memo1->blockCount(), HidCableLink::MaxLogLines);
    QCOMPARE(w.memo2->blockCount(), HidCableLink::MaxLogLines);
    // quint8(i) wraps at 256, hence the % 256. For a limit of 300, the last i would be 304, and
    // 304 % 256 = 48, so the line would end "F1 30 ".
    QCOMPARE(w.history->item(w.history->count() - 1)->text(),
             QString(u"R 00  F1 "_qs
                     + QString::number((HidCableLink::MaxLogLines + 4) % 256, 16)
                           .toUpper()
                           .rightJustified(2, u'0')
                     + u' '));
}

void TestHidLink::serialButtonStopsTheReading()
{
    Pty pty;
    Window w;
    // Points the serial link at the pty's slave end so COM Connect has a port that opens.
    w.t.portNames.setOverride(1, pty.slavePath());
    QVERIFY(w.plug({device(u"cable"_qs, u"USB to Serial"_qs)}));
    QTest::mouseClick(w.usbCon, Qt::LeftButton);
    QVERIFY(w.link().isRunning());
    // "COM Connect" raises "USB Connect" and the HID cable is read no more.
    QTest::mouseClick(w.t.find<QPushButton>(u"COMCon"_qs), Qt::LeftButton);
    QVERIFY(!w.usbCon->isChecked());
    QVERIFY(!w.link().isRunning());
    QTRY_VERIFY(!w.link().currentDevice() || !w.link().currentDevice()->readerRunning());
}

void TestHidLink::noAccessSaysWhatHelps()
{
    Window w;
    FakeHidPlatform::Device cable = device(u"cable"_qs, u"USB to Serial"_qs);
    cable.readWrite = false;
    QVERIFY(w.plug({cable}));
    w.history->clear();
    QTest::mouseClick(w.usbCon, Qt::LeftButton);
    // With no access there is no prompt box. The failure goes to the history, naming the product
    // and its path.
    QVERIFY(!w.usbCon->isChecked());
    QVERIFY(w.t.prompts.texts(u"information"_qs).isEmpty());
    const QString last = w.history->item(w.history->count() - 1)->text();
    QVERIFY2(last.startsWith(u"Cannot open USB to Serial (/dev/hidraw-cable)"_qs),
             qPrintable(last));
    QVERIFY(last.contains(u"70-meterlink-hid.rules"_qs));
}

void TestHidLink::readButtonReadsTheOtherFamily()
{
    Window w;
    QVERIFY(w.plug({device(u"cable"_qs, u"USB to Serial"_qs)}));
    auto *read = w.t.find<QPushButton>(u"ReadBtn"_qs);
    QTest::mouseClick(read, Qt::LeftButton);
    // Read also starts the HID link, though the bytes go to the USBtxt label and not to the frame
    // display.
    QVERIFY(read->isChecked());
    QVERIFY(w.link().isRunning());
    const int shown = w.t.window->display().framesShown();
    // Fourteen bytes whose high digits read 1 to E: echoed, and shown nowhere.
    w.t.hid.queueReport(u"cable"_qs, report({0xF7, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}));
    w.t.hid.queueReport(u"cable"_qs, report({0xF7, 0x88, 0x99, 0xA0, 0xB1, 0xC2, 0xD3, 0xE4}));
    w.t.hid.queueReport(u"cable"_qs, report({0xF0}));
    QTRY_COMPARE(w.t.find<QLabel>(u"USBtxt"_qs)->text(), u"12345678901234"_qs);
    QCOMPARE(w.t.window->display().framesShown(), shown);
    // Memo1 stays empty, as nothing from this burst counts as a reading.
    QVERIFY(w.memo1->toPlainText().isEmpty());
    // Released, the device is read no more.
    QTest::mouseClick(read, Qt::LeftButton);
    // A second click releases the checkable button and stops the link.
    QVERIFY(!w.link().isRunning());
}

void TestHidLink::windowGoesWhileAReportIsHandedOver()
{
    // The window closed by its title bar while the cable is read: the report the reader hands
    // over as it stops reaches the frame sequence while every part is still there.
    Window w;
    QVERIFY(w.plug({device(u"cable"_qs, u"USB to Serial"_qs)}));
    QTest::mouseClick(w.usbCon, Qt::LeftButton);
    QTRY_VERIFY(w.link().currentDevice() && w.link().currentDevice()->readerRunning());
    for (const QByteArray &r : {report({0xF7, 0x30, 0x30, 0x30, 0x31, 0x32, 0x33, 0x34}),
                                report({0xF6, 0x30, 0x30, 0x31, 0x30, 0x0D, 0x0A})})
        w.t.hid.queueReport(u"cable"_qs, r);
    // 13 is the 7 bytes after 0xF7 plus the 6 after 0xF6.
    QTRY_VERIFY(w.link().burst().hidBurstOpen() && w.link().burst().bytes().size() == 13);
    // The burst's end: its frame waits in the hand-over, with no event processed meanwhile.
    QPointer<HidDevice> cable = w.link().currentDevice();
    w.t.hid.queueReport(u"cable"_qs, report({0xF0}));
    const QDeadlineTimer patience(5000);
    // msleep processes no events, so the reader's hand-over stays pending instead of being
    // delivered before the window closes.
    while (!cable->handOverPending() && !patience.hasExpired())
        QThread::msleep(1);
    QVERIFY(cable->handOverPending());
    QVERIFY(w.t.window->close());
    // Destroying the window here, while the hand-over is pending, is the case under test.
    w.t.window.reset();
    QVERIFY(!cable || !cable->readerRunning());
}

void TestHidLink::releaseStopsTheDeviceReadWhateverIsSelected_data()
{
    QTest::addColumn<int>("select"); // the entry selected while reading; -1 for none
    QTest::newRow("another device") << 1;
    QTest::newRow("none") << -1;
}

void TestHidLink::releaseStopsTheDeviceReadWhateverIsSelected()
{
    QFETCH(int, select);
    Window w;
    QVERIFY(w.plug({device(u"cable"_qs, u"USB to Serial"_qs), device(u"kb"_qs, u"Keyboard"_qs)}));
    // Row 0 is the cable, so the press below reads it.
    w.devices->setCurrentRow(0);
    QTest::mouseClick(w.usbCon, Qt::LeftButton);
    QPointer<HidDevice> cable = w.link().currentDevice();
    QVERIFY(cable && cable->readerRunning());
    if (select < 0)
        w.devices->clearSelection();
    else
        w.devices->setCurrentRow(select);

    QTest::mouseClick(w.usbCon, Qt::LeftButton);
    QVERIFY(!w.usbCon->isChecked());
    QVERIFY(!w.link().isRunning());
    QTRY_VERIFY(!cable || !cable->readerRunning());

    // Pressed again on the other entry: only that device is read, one burst at a time.
    if (select >= 0) {
        QTest::mouseClick(w.usbCon, Qt::LeftButton);
        QVERIFY(w.usbCon->isChecked());
        // The link now holds the keyboard's device, and the cable it read before stays stopped.
        QVERIFY(w.link().currentDevice() != cable);
        QVERIFY(!cable || !cable->readerRunning());
    }
}

void TestHidLink::setFeatureWithoutCableRaisesTheButtonFirst()
{
    // "USB Connect" pressed with no cable: the box says so with the button already up, so a
    // cable plugged in while the box is open is listed but not read behind it.
    Window w;
    // Both flags start at the opposite of the expected value, so the test fails if the callback
    // never runs.
    bool downWhileOpen = true;
    bool listedWhileOpen = false;
    // Runs while the no-cable message box is open; qWaitFor processes events, so the list is
    // rebuilt behind the box.
    w.t.prompts.whileNextBoxIsOpen = [&] {
        downWhileOpen = w.usbCon->isChecked();
        w.t.hid.plug(device(u"cable"_qs, u"USB to Serial"_qs));
        listedWhileOpen = QTest::qWaitFor([&] { return w.devices->count() == 1; }, 5000);
    };
    QTest::mouseClick(w.usbCon, Qt::LeftButton);
    QVERIFY(!downWhileOpen);
    QVERIFY(listedWhileOpen);
    QVERIFY(!w.usbCon->isChecked());
    QVERIFY(!w.link().isRunning());
    // Exactly one prompt: the cable that arrived during the box neither started reading nor raised
    // another message.
    QCOMPARE(w.t.prompts.texts(u"information"_qs).size(), 1);
}

void TestHidLink::readRaisedSaysNothingOnChanges()
{
    // A device the user may not open: listing it again, or starting another link, is no
    // attempt to read it, so no "Cannot open" line appears for it.
    Pty pty;
    Window w;
    FakeHidPlatform::Device locked = device(u"cable"_qs, u"USB to Serial"_qs);
    locked.readWrite = false;
    QVERIFY(w.plug({locked}));
    // Listing the locked device a second time is a change that is not an attempt to open it.
    QVERIFY(w.plug({locked, device(u"kb"_qs, u"Keyboard"_qs)}));
    w.t.portNames.setOverride(1, pty.slavePath());
    QTest::mouseClick(w.t.find<QPushButton>(u"COMCon"_qs), Qt::LeftButton);
    QVERIFY(w.t.window->serialLink().isRunning());
    for (const QString &line : texts(w.history))
        QVERIFY2(!line.startsWith(u"Cannot open"_qs), qPrintable(line));
    // Pressing "Read" is an attempt, and says what helps.
    QTest::mouseClick(w.t.find<QPushButton>(u"ReadBtn"_qs), Qt::LeftButton);
    // The failed HID attempt leaves the serial link running.
    QVERIFY(w.history->item(w.history->count() - 1)->text().startsWith(u"Cannot open"_qs));
    QVERIFY(w.t.window->serialLink().isRunning());
}

void TestHidLink::endlessBurstKeepsItsFirstBytes()
{
    // A device that never sends an empty report: what the burst keeps stays bounded, and the
    // first reading in it still makes the frame once the burst ends.
    Window w;
    HidCableLink &link = w.link();
    const quint8 first[] = {0xF7, 0x30, 0x30, 0x30, 0x31, 0x32, 0x33, 0x34};
    link.HidReportToFrame(nullptr, 0, first, sizeof first);
    const quint8 rest[] = {0xF6, 0x30, 0x30, 0x31, 0x30, 0x0D, 0x0A};
    link.HidReportToFrame(nullptr, 0, rest, sizeof rest);
    const quint8 more[] = {0xF9, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // 100000 reports of 9 bytes each, far beyond the cap, in one open burst.
    for (int i = 0; i < 100000; ++i)
        link.HidReportToFrame(nullptr, 0, more, sizeof more);
    QCOMPARE(link.burst().bytes().size(), HidBurst::MaxBurstBytes);
    const quint8 end[] = {0xF0};
    link.HidReportToFrame(nullptr, 0, end, sizeof end);
    // Memo2 shows each kept byte as two hexadecimal digits, so its length is twice the cap.
    QCOMPARE(w.memo2->toPlainText().size(), 2 * HidBurst::MaxBurstBytes);
    // The frame comes from the first 13 bytes, which the cap kept.
    QCOMPARE(w.t.window->state().ReadingFrame, u"A00012340010D"_qs);
}

void TestHidLink::panelSaysWhatIsPresent()
{
    Window w;
    auto *status = w.t.find<QLabel>(u"HidStatus"_qs);
    // Each status text is polled, since the panel updates after the list is rebuilt.
    QTRY_VERIFY(status->text().contains(u"No HID device is present"_qs));
    QVERIFY(w.plug({device(u"kb"_qs, u"Keyboard"_qs)}));
    QTRY_VERIFY(status->text().contains(u"None of the HID devices present"_qs));
    QVERIFY(w.plug({device(u"kb"_qs, u"Keyboard"_qs), device(u"cable"_qs, u"USB to Serial"_qs)}));
    // Once a cable is present, the status label is cleared.
    QTRY_VERIFY(status->text().isEmpty());
}

QTEST_MAIN(TestHidLink)
#include "tst_hidlink.moc"
