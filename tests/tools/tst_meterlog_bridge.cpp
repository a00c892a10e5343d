// meterlog --bridge: the real executable loading the stand-in bridge library by path, as it
// would load the maker's, steered by a script file and leaving its call log in another.

#include "MeterlogProcess.h"
#include "recording/RecordJournal.h"

#include <QDir>
#include <QTemporaryDir>
#include <sys/resource.h>

class TestMeterlogBridge : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void openFailures_data();
    void openFailures();
    void readingsBecomeJsonAndRows();
    void silentCableIsReportedAndItsReturn();
    void usageErrors_data();
    void usageErrors();
    void blockingReadIsToldAsSilence();
    void crashingLibraryLosesNoShownRow_data();
    void crashingLibraryLosesNoShownRow();
    void libraryThatWritesTooMuch_data();
    void libraryThatWritesTooMuch();
    void randomStatuses();
    void noThreadForTheBridge();
};

namespace {

// A run's folder: the fake's script and call log, and meterlog's environment pointing at them.
struct BridgeRun
{
    QTemporaryDir dir;
    QString script = dir.filePath(u"script.txt"_qs);
    QString log = dir.filePath(u"calls.txt"_qs);

    QProcessEnvironment environment(const QString &library = QString::fromLocal8Bit(FAKE_SIUSBXP))
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"METERLINK_SIUSBXP"_qs, library);
        env.insert(u"FAKE_SIUSBXP_SCRIPT"_qs, script);
        env.insert(u"FAKE_SIUSBXP_LOG"_qs, log);
        return env;
    }
    // The calls the fake logged, and the misuse it saw after its "errors:" line; "no log" when
    // it wrote none.
    QStringList calls() const { return logPart(0); }
    QStringList errors() const { return logPart(1); }

private:
    QStringList logPart(int part) const
    {
        const QStringList parts = QString::fromLatin1(readFile(log)).split(u"errors:\n"_qs);
        return parts.size() == 2 ? parts[part].split(u'\n', Qt::SkipEmptyParts)
                                 : QStringList {u"no log"_qs};
    }
};

// Readings numbered from `first`, one "line" command each.
QByteArray lines(int count, int first = 1000)
{
    QByteArray script;
    for (int i = 0; i < count; ++i)
        script += "line 000" + QByteArray::number(first + i) + "0010\n";
    return script;
}

QStringList reads(int count)
{
    return QStringList(count, u"SI_Read 1"_qs);
}

const QString Flush = u"SI_FlushBuffers 1 1"_qs;

const QStringList Opened {u"SI_GetNumDevices"_qs, u"SI_Open 0"_qs, u"SI_SetBaudRate 9600"_qs,
                          u"SI_SetTimeouts 500 500"_qs};

// A JSON line reduced to what became of the frame.
QString frameView(const QJsonObject &o)
{
    if (o.contains(u"dropped"_qs))
        return u"dropped "_qs + o.value(u"dropped"_qs).toString();
    return o.value(u"frame"_qs).toString() + u' ' + o.value(u"value"_qs).toString() + u' '
        + o.value(u"unit"_qs).toString() + (o.value(u"recorded"_qs).toBool() ? u" row"_qs : u""_qs);
}

} // namespace

void TestMeterlogBridge::openFailures_data()
{
    QTest::addColumn<QString>("library"); // "fake", "noflush" or "missing"
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("calls");

    const QString count = u"SI_GetNumDevices"_qs;
    QTest::newRow("no library") << u"missing"_qs << QString()
                                << u"%L\" named by METERLINK_SIUSBXP could not be loaded"_qs
                                << QStringList {u"no log"_qs};
    // Loaded and unloaded again: its log is written, empty.
    QTest::newRow("library without SI_FlushBuffers")
        << u"noflush"_qs << QString() << u"%L\" has no function SI_FlushBuffers"_qs
        << QStringList();
    QTest::newRow("no bridge") << u"fake"_qs << u"devices 0"_qs
                               << u"No USB bridge cable is plugged in."_qs << QStringList {count};
    QTest::newRow("two bridges") << u"fake"_qs << u"devices 2"_qs
                                 << u"2 USB bridge cables are plugged in; unplug all but one."_qs
                                 << QStringList {count};
    QTest::newRow("count refused")
        << u"fake"_qs << u"status SI_GetNumDevices 3"_qs
        << u"could not count the USB bridge cables (status 3)"_qs << QStringList {count};
    // The failed open's null handle is closed all the same, and refused.
    QTest::newRow("open refused") << u"fake"_qs << u"status SI_Open 4"_qs
                                  << u"The USB bridge cable could not be opened (status 4)."_qs
                                  << QStringList {count, u"SI_Open 0"_qs, u"SI_Close"_qs};
    QTest::newRow("baud rate refused")
        << u"fake"_qs << u"# the line speed\nstatus SI_SetBaudRate 2\n"_qs
        << u"The USB bridge cable did not take 9600 bit/s (status 2)."_qs
        << QStringList {count, u"SI_Open 0"_qs, u"SI_SetBaudRate 9600"_qs, u"SI_Close"_qs};
}

void TestMeterlogBridge::openFailures()
{
    QFETCH(QString, library);
    QFETCH(QString, script);
    QFETCH(QString, message);
    QFETCH(QStringList, calls);

    BridgeRun run;
    const QString path = library == u"fake" ? QString::fromLocal8Bit(FAKE_SIUSBXP)
        : library == u"noflush"             ? QString::fromLocal8Bit(FAKE_SIUSBXP_NOFLUSH)
                                            : run.dir.filePath(u"libNone.so"_qs);
    QVERIFY(writeFile(run.script, script.toUtf8()));
    const QString out = run.dir.filePath(u"rows.xml"_qs);
    const MeterlogResult result
        = runMeterlog({u"--bridge"_qs, u"--json"_qs, u"--out"_qs, out}, run.environment(path));

    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 3);
    const QString err = QString::fromLocal8Bit(result.err);
    QVERIFY2(err.contains(message.replace(u"%L"_qs, path)), qPrintable(err));
    QVERIFY(result.out.isEmpty());
    QCOMPARE(run.calls(), calls);
    if (QFile::exists(run.log))
        QCOMPARE(run.errors(), QStringList());
    QVERIFY(!QFile::exists(out));
}

void TestMeterlogBridge::readingsBecomeJsonAndRows()
{
    BridgeRun run;
    QVERIFY(writeFile(run.script, R"(# a reading is eleven characters, then CR LF
line 00012340010
# "<" as the 9th character: not decoded
line 00012340<10
# a line feed 5th: the buffer is emptied, the count goes on to the 13th byte
text 0123
read 0A
text 4567890
read 0D
line 00112340010
fail 4
line 00012350010
)"));
    const QString out = run.dir.filePath(u"rows.txt"_qs);
    const MeterlogResult result
        = runMeterlog({u"--bridge"_qs, u"--json"_qs, u"--duration"_qs, u"1"_qs, u"--out"_qs, out},
                      run.environment());
    QVERIFY(result.finished);
    QVERIFY2(result.exitCode == 0, result.err.constData());

    QStringList frames;
    for (const QJsonObject &o : jsonLines(result.out))
        frames.append(frameView(o));
    QCOMPARE(frames,
             (QStringList {u"A00012340010D 1.234 V row"_qs, u"dropped A00012340<10D"_qs,
                           u"A00112340010D 12.34 V row"_qs, u"A00012350010D 1.235 V row"_qs}));
    QVERIFY2(result.err.contains("4 frames: 3 rows recorded, 1 dropped, 0 failed; written to"),
             result.err.constData());

    const std::optional<ReadingTable> table = loadTable(out);
    QVERIFY(table);
    QStringList values;
    for (qsizetype i = 0; i < table->rowCount(); ++i)
        values.append(table->row(i).value + u' ' + table->row(i).unit);
    QCOMPARE(values, (QStringList {u"1.234 V"_qs, u"12.34 V"_qs, u"1.235 V"_qs}));

    // Every script read in order, a flush after each 13th byte and after the early line feed;
    // then reads of a silent cable until the run ends with the one close.
    const QStringList expected = Opened + reads(13) + QStringList {Flush} + reads(13)
        + QStringList {Flush} + reads(5) + QStringList {Flush} + reads(8) + QStringList {Flush}
        + reads(13) + QStringList {Flush} + reads(1) + reads(13) + QStringList {Flush};
    const QStringList calls = run.calls();
    QCOMPARE(calls.mid(0, expected.size()), expected);
    QCOMPARE(calls.last(), u"SI_Close"_qs);
    const QStringList silent = calls.mid(expected.size(), calls.size() - expected.size() - 1);
    QVERIFY(!silent.isEmpty());
    QCOMPARE(silent, reads(int(silent.size())));
    QCOMPARE(run.errors(), QStringList());
}

void TestMeterlogBridge::silentCableIsReportedAndItsReturn()
{
    // Failed reads pause 10 ms each, so these last more than 3 s; the reading after them is the
    // first byte again.
    BridgeRun run;
    QByteArray script("line 00012340010\n");
    for (int i = 0; i < 320; ++i)
        script += "fail 5\n";
    script += "line 00012350010\n";
    QVERIFY(writeFile(run.script, script));

    LiveMeterlog meterlog({u"--bridge"_qs, u"--json"_qs}, run.environment());
    QVERIFY(meterlog.started());
    QByteArray err;
    QTRY_VERIFY_WITH_TIMEOUT(
        (err += meterlog.process().readAllStandardError()).contains("delivers bytes again"),
        20'000);
    meterlog.process().terminate();
    QVERIFY(meterlog.finish());
    QCOMPARE(meterlog.exitCode(), 0);
    err += meterlog.err();

    const qsizetype silent = err.indexOf("the bridge cable has given no byte for 3 s");
    QVERIFY2(silent >= 0, err.constData());
    QVERIFY2(silent < err.indexOf("the bridge cable delivers bytes again"), err.constData());
    QCOMPARE(meterlog.recorded().size(), 2);
    QCOMPARE(run.calls().last(), u"SI_Close"_qs);
    QCOMPARE(run.errors(), QStringList());
}

void TestMeterlogBridge::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("capture") << QStringList {u"--bridge"_qs, u"--capture"_qs, u"x"_qs}
                             << u"--capture records the bytes of a port"_qs;
    QTest::newRow("reconnect") << QStringList {u"--bridge"_qs, u"--reconnect"_qs, u"5"_qs}
                               << u"--reconnect is for a port or HID cable"_qs;
    QTest::newRow("two sources") << QStringList {u"--bridge"_qs, u"--hid"_qs}
                                 << u"give only one of"_qs;
}

void TestMeterlogBridge::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    BridgeRun run;
    QVERIFY(writeFile(run.script, "devices 1\n"));
    const MeterlogResult result = runMeterlog(arguments, run.environment());
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 2);
    const QString err = QString::fromLocal8Bit(result.err);
    QVERIFY2(err.contains(message), qPrintable(err));
    QVERIFY(!QFile::exists(run.log)); // the library was not loaded
}

// A library whose read never returns: the silence is told all the same, by the time since the
// last byte, and the run still ends with its rows.
void TestMeterlogBridge::blockingReadIsToldAsSilence()
{
    BridgeRun run;
    QVERIFY(writeFile(run.script, lines(1) + "hang\n"));
    const QString out = run.dir.filePath(u"rows.txt"_qs);
    LiveMeterlog meterlog({u"--bridge"_qs, u"--json"_qs, u"--out"_qs, out}, run.environment());
    QVERIFY(meterlog.started());
    QByteArray err;
    QTRY_VERIFY_WITH_TIMEOUT((err += meterlog.process().readAllStandardError())
                                 .contains("the bridge cable has given no byte for 3 s"),
                             15'000);
    meterlog.process().terminate();
    QVERIFY(meterlog.finish());
    err += meterlog.err();
    QVERIFY2(meterlog.exitCode() == 0, err.constData());
    QVERIFY2(err.contains("did not return from a call"), err.constData());
    QCOMPARE(meterlog.recorded().size(), 1);
    const std::optional<ReadingTable> table = loadTable(out);
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 1);
}

void TestMeterlogBridge::crashingLibraryLosesNoShownRow_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("stop"); // stopped by a signal once the rows are shown
    // Stopped as soon as the rows are shown: they are not yet in the journal by its tick.
    QTest::newRow("crash in SI_Close") << QByteArray(lines(19) + "crash SI_Close\n") << true;
    // The reads that fail pause 10 ms each: the rows are shown before the crash.
    QTest::newRow("crash in a read")
        << QByteArray(lines(19) + QByteArray("fail 4\n").repeated(30) + "crash SI_Read\n") << false;
}

// The library ends the process; every row a --json line called recorded is in the journal.
void TestMeterlogBridge::crashingLibraryLosesNoShownRow()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, stop);
    BridgeRun run;
    QVERIFY(writeFile(run.script, script));
    QProcessEnvironment env = run.environment();
    const QString state = run.dir.filePath(u"state"_qs);
    env.insert(u"XDG_STATE_HOME"_qs, state);
    LiveMeterlog meterlog(
        {u"--bridge"_qs, u"--json"_qs, u"--out"_qs, run.dir.filePath(u"rows.xml"_qs)}, env);
    QVERIFY(meterlog.started());
    if (stop) {
        QTRY_COMPARE_WITH_TIMEOUT(meterlog.recorded().size(), 19, 10'000);
        meterlog.process().terminate();
    }
    QVERIFY(!meterlog.finish()); // it crashed
    QStringList shown;
    for (const QJsonObject &o : meterlog.recorded())
        shown.append(o.value(u"value"_qs).toString());
    QVERIFY(!shown.isEmpty());

    const QDir folder(state + u"/meterlink"_qs);
    const QStringList journals = folder.entryList({u"*.journal"_qs}, QDir::Files);
    QCOMPARE(journals.size(), 1);
    ReadingTable kept;
    QVERIFY(RecordJournal::read(kept, folder.filePath(journals[0])));
    QStringList values;
    for (qsizetype i = 0; i < kept.rowCount(); ++i)
        values.append(kept.row(i).value);
    QCOMPARE(values.mid(0, shown.size()), shown);
}

void TestMeterlogBridge::libraryThatWritesTooMuch_data()
{
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QString>("message");
    QTest::newRow("says so") << QByteArray("overwrite 1000 41")
                             << u"the bridge library returned 1000 bytes from a read of 1"_qs;
    QTest::newRow("says one byte")
        << QByteArray("overwrite 1000 41 count 1")
        << u"the bridge library wrote more than the 1 byte a read asked for"_qs;
}

// A read that places far more than the one byte asked: nothing of meterlog's is overwritten,
// the cable is no longer read, and the run ends with its rows written.
void TestMeterlogBridge::libraryThatWritesTooMuch()
{
    QFETCH(QByteArray, read);
    QFETCH(QString, message);
    BridgeRun run;
    QVERIFY(writeFile(run.script, lines(2) + read + '\n' + lines(2, 2000)));
    const QString out = run.dir.filePath(u"rows.xml"_qs);
    const MeterlogResult result = runMeterlog(
        {u"--bridge"_qs, u"--duration"_qs, u"20"_qs, u"--out"_qs, out}, run.environment());
    QVERIFY(result.finished);
    const QString err = QString::fromLocal8Bit(result.err);
    QVERIFY2(result.exitCode == 0, qPrintable(err));
    QVERIFY2(err.contains(message), qPrintable(err));
    const std::optional<ReadingTable> table = loadTable(out);
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(run.calls().last(), u"SI_Close"_qs);
}

// Reads of random outcome, statuses of any value among them: the run goes its way and misuses
// nothing.
void TestMeterlogBridge::randomStatuses()
{
    BridgeRun run;
    QVERIFY(writeFile(run.script, "random 20261213 3000\n" + lines(3)));
    const MeterlogResult result
        = runMeterlog({u"--bridge"_qs, u"--json"_qs, u"--duration"_qs, u"2"_qs}, run.environment());
    QVERIFY(result.finished);
    QVERIFY2(result.exitCode == 0, result.err.constData());
    QVERIFY2(result.err.contains("rows recorded"), result.err.constData());
    QCOMPARE(run.calls().last(), u"SI_Close"_qs);
    QCOMPARE(run.errors(), QStringList());
}

// No thread of the size asked can be started (the stack limit is far beyond the memory): the
// open fails with that reason, and nothing of the library is called.
void TestMeterlogBridge::noThreadForTheBridge()
{
    BridgeRun run;
    QVERIFY(writeFile(run.script, lines(3)));
    QProcess p;
    p.setProcessEnvironment(run.environment());
    p.setChildProcessModifier([] {
        const rlimit huge {rlim_t(1) << 46, rlim_t(1) << 46};
        setrlimit(RLIMIT_STACK, &huge);
    });
    p.start(meterlogPath(), {u"--bridge"_qs});
    QVERIFY(p.waitForFinished(60'000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 3);
    QVERIFY2(err.contains(u"no thread could be started to read it"_qs), qPrintable(err));
    QCOMPARE(run.calls(), QStringList());
}

QTEST_MAIN(TestMeterlogBridge)
#include "tst_meterlog_bridge.moc"
