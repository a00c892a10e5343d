// meterlog's outputs where they can go wrong: a disk that fills up, standard output that fails,
// an output named over an input, links planted in shared folders, devices under a report's name.
// The real executable on real files.

#include "MeterlogProcess.h"
#include "Pty.h"
#include "support/FileTargets.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// Each test runs the real meterlog executable, through runMeterlog or a QProcess of its own, and
// then checks the exit code, the text on standard error and the files left in the temporary
// folder.
class TestMeterlogOutputs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void outputThatRunsOutOfRoom_data();
    void outputThatRunsOutOfRoom();
    void reportIntoADevice_data();
    void reportIntoADevice();
    void sameFileForInputAndOutput_data();
    void sameFileForInputAndOutput();
    void jsonOntoAFailingOutput();
    void jsonReaderThatGoesAway();
    void linkPlantedInASharedFolder_data();
    void linkPlantedInASharedFolder();
};

namespace {

// Written into an output or a link's target before a run, so the test can show afterwards that a
// refused or failed run left that file byte for byte as it was.
const QByteArray earlier = "earlier contents\n";

// Rows numbered from 1 whose value and nval are 1000 plus the index, all volts. Row index 61, for
// example, gets no 62, time "09:05:01" and value "1061", because the seconds wrap every 60 rows.
ReadingTable numberedTable(int rows)
{
    ReadingTable table;
    for (int i = 0; i < rows; ++i) {
        ReadingTable::Row r;
        r.no = i + 1;
        // The seconds are padded to two digits with '0', so index 5 gives "09:05:05".
        r.time = u"09:05:%1"_qs.arg(i % 60, 2, 10, QChar(u'0'));
        r.dcAc = u"DCV"_qs;
        r.value = QString::number(1000 + i);
        r.unit = u"V"_qs;
        r.range = u"4 V"_qs;
        r.autoText = u"Auto"_qs;
        r.nval = 1000 + i;
        table.append(r);
    }
    return table;
}

// Hidden and system entries are included and only . and .. are left out, so a temporary file or
// extra link left by a run shows up. QDir's default name sort fixes the order the expected lists
// are written in.
QStringList names(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                  | QDir::NoDotAndDotDot);
}

// symlink stores the target as given, so a relative target such as "cap.bin" resolves against the
// link's own folder. Returns true only when the call returned 0.
bool makeLink(const QString &target, const QString &link)
{
    return symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

} // namespace

void TestMeterlogOutputs::outputThatRunsOutOfRoom_data()
{
    QTest::addColumn<QString>("outName");
    QTest::addColumn<int>("room"); // bytes a file may grow to

    // The limits are 4, 32 and 100 KiB for the report, so the write fails at different points of
    // the PDF.
    QTest::newRow("report, room for the first piece only") << u"r.pdf"_qs << 4 * 1024;
    QTest::newRow("report, the last piece does not fit") << u"r.pdf"_qs << 32 * 1024;
    QTest::newRow("report, full after the first large piece") << u"r.pdf"_qs << 100 * 1024;
    QTest::newRow("XML packet") << u"r.xml"_qs << 32 * 1024;
    QTest::newRow("text") << u"r.txt"_qs << 32 * 1024;
}

// A disk that fills up while convert writes: exit 5, and the earlier file as it was.
void TestMeterlogOutputs::outputThatRunsOutOfRoom()
{
    QFETCH(QString, outName);
    QFETCH(int, room);

    QTemporaryDir dir;
    const QString in = dir.filePath(u"rows.xml"_qs);
    // 2500 rows make every output larger than any room in the data. The run with room enough
    // confirms this by comparing the size.
    QVERIFY(TableFiles::save(numberedTable(2500), in));
    QVERIFY(QDir().mkpath(dir.filePath(u"small"_qs)));
    const QString out = dir.filePath(u"small/"_qs + outName);
    // A file already stands under the output's name, so a failed convert must leave it unchanged
    // rather than cut short.
    QVERIFY(writeFile(out, earlier));

    // The result is declared outside the block so it outlives the limit, whose scope ends before
    // the second run and the file reads.
    MeterlogResult run;
    {
        // meterlog inherits the limit: its writes past it fail as on a full disk.
        const FileSizeLimit limit {rlim_t(room)};
        run = runMeterlog({u"convert"_qs, in, out});
    }
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 5);
    // The error must name the output path, as encoded for the file system.
    QVERIFY2(run.err.contains(QFile::encodeName(out)), run.err.constData());
    QCOMPARE(readFile(out), earlier);
    // Only the output's own name is in the folder, so no partly written temporary file is left
    // beside it.
    QCOMPARE(names(dir.filePath(u"small"_qs)), QStringList {outName});

    // With room enough, the same command makes the whole document.
    const MeterlogResult roomy = runMeterlog({u"convert"_qs, in, out});
    QCOMPARE(roomy.exitCode, 0);
    // Being larger than the room shows the limit really cut the first run short.
    QVERIFY(readFile(out).size() > room);
    // A PDF is complete only if it ends with its %%EOF marker once trailing whitespace is trimmed.
    if (outName.endsWith(u".pdf"_qs))
        QVERIFY(readFile(out).trimmed().endsWith("%%EOF"));
}

void TestMeterlogOutputs::reportIntoADevice_data()
{
    // true makes a character device node named report.pdf. false makes a symbolic link of that
    // name pointing to /dev/null.
    QTest::addColumn<bool>("node"); // a device node named .pdf, else a link of that name
    QTest::newRow("device node") << true;
    QTest::newRow("link to /dev/null") << false;
}

// A device under a report's name gets the document written into it and stays a device.
void TestMeterlogOutputs::reportIntoADevice()
{
    QFETCH(bool, node);
    QTemporaryDir dir;
    const QString in = dir.filePath(u"rows.xml"_qs);
    QVERIFY(TableFiles::save(numberedTable(100), in));
    const QString out = dir.filePath(u"report.pdf"_qs);
    if (node) {
        // mknod for a character device needs root, so the node case is skipped for other users.
        if (geteuid() != 0)
            QSKIP("making a device node needs root");
        // The null device's numbers, under a name of the test's own.
        QCOMPARE(mknod(QFile::encodeName(out).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
    } else {
        // An absolute target, so the link reaches /dev/null from any folder.
        QVERIFY(makeLink(u"/dev/null"_qs, out));
    }
    // The kind ("device" or "link") is taken before the run, so it can be compared with the kind
    // afterwards.
    const QString kind = fileKind(out);

    const MeterlogResult run = runMeterlog({u"convert"_qs, in, out});
    QVERIFY2(run.finished && run.exitCode == 0, run.err.constData());
    // An unchanged kind shows the writer wrote into the existing node or link instead of renaming
    // a new regular file over it.
    QCOMPARE(fileKind(out), kind);
    QCOMPARE(fileKind(u"/dev/null"_qs), u"device"_qs);
    // Only the two names remain in name order: the run left no temporary file and no second
    // report.
    QCOMPARE(names(dir.path()), QStringList({u"report.pdf"_qs, u"rows.xml"_qs}));
}

void TestMeterlogOutputs::sameFileForInputAndOutput_data()
{
    // Each "%D" is replaced with the temporary folder's path before the run.
    QTest::addColumn<QStringList>("arguments"); // %D: the temporary folder
    QTest::addColumn<QString>("message");

    const auto row = [](const char *name, const QStringList &arguments, const QString &message) {
        QTest::newRow(name) << arguments << message;
    };
    row("--out is the replayed capture",
        {u"--from"_qs, u"%D/cap.bin"_qs, u"--out"_qs, u"%D/cap.bin"_qs},
        u"--from and --out name the same file"_qs);
    // "sub" is created in the folder, so sub/../cap.bin resolves to the capture itself.
    row("--out is the capture by another path",
        {u"--from"_qs, u"%D/cap.bin"_qs, u"--out"_qs, u"%D/sub/../cap.bin"_qs},
        u"--from and --out name the same file"_qs);
    row("--out is a link to the capture",
        {u"--from"_qs, u"%D/cap.bin"_qs, u"--out"_qs, u"%D/link.bin"_qs},
        u"--from and --out name the same file"_qs);
    row("--out is a hard link of the capture",
        {u"--from"_qs, u"%D/cap.bin"_qs, u"--out"_qs, u"%D/hard.bin"_qs},
        u"--from and --out name the same file"_qs);
    row("--out is the HID report file",
        {u"--from-hid"_qs, u"%D/reports.txt"_qs, u"--out"_qs, u"%D/./reports.txt"_qs},
        u"--from-hid and --out name the same file"_qs);
    // Nothing named tty is made in the folder, so the run must refuse before any port would be
    // opened.
    row("--capture and --out",
        {u"--port"_qs, u"%D/tty"_qs, u"--capture"_qs, u"%D/c.bin"_qs, u"--out"_qs,
         u"%D/sub/../c.bin"_qs},
        u"--capture and --out name the same file"_qs);
    row("convert into its input", {u"convert"_qs, u"%D/rows.xml"_qs, u"%D/rows.xml"_qs},
        u"convert's IN and OUT name the same file"_qs);
    // report.pdf is made as a link to rows.xml, so the names differ but the file is the same.
    row("report over its input through a link",
        {u"convert"_qs, u"%D/rows.xml"_qs, u"%D/report.pdf"_qs},
        u"convert's IN and OUT name the same file"_qs);
}

// An output named over the file the run reads is refused before anything is written.
void TestMeterlogOutputs::sameFileForInputAndOutput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    QTemporaryDir dir;
    const QString d = dir.path();
    const QByteArray bytes = distinctReadings(20);
    QVERIFY(writeFile(dir.filePath(u"cap.bin"_qs), bytes));
    QVERIFY(writeFile(dir.filePath(u"reports.txt"_qs), "00 F3 41\n"));
    QVERIFY(TableFiles::save(numberedTable(3), dir.filePath(u"rows.xml"_qs)));
    const QByteArray rows = readFile(dir.filePath(u"rows.xml"_qs));
    QVERIFY(QDir().mkpath(dir.filePath(u"sub"_qs)));
    // Relative targets, resolved inside the temporary folder.
    QVERIFY(makeLink(u"cap.bin"_qs, dir.filePath(u"link.bin"_qs)));
    QVERIFY(makeLink(u"rows.xml"_qs, dir.filePath(u"report.pdf"_qs)));
    // A hard link shares the capture's inode, so no comparison of paths could show it is the same
    // file.
    QCOMPARE(link(QFile::encodeName(dir.filePath(u"cap.bin"_qs)).constData(),
                  QFile::encodeName(dir.filePath(u"hard.bin"_qs)).constData()),
             0);
    // Taken after every file and link is made, so any entry the run adds or removes fails the
    // final comparison.
    const QStringList before = names(d);
    for (QString &a : arguments)
        a.replace(u"%D"_qs, d);

    const MeterlogResult run = runMeterlog(arguments);
    QVERIFY(run.finished);
    // Exit code 2, as the plot tests expect for a refused option.
    QCOMPARE(run.exitCode, 2);
    // meterlog writes its messages in the local 8-bit encoding, so they are decoded the same way
    // before the search.
    QVERIFY2(QString::fromLocal8Bit(run.err).contains(message), run.err.constData());
    QCOMPARE(readFile(dir.filePath(u"cap.bin"_qs)), bytes);
    QCOMPARE(readFile(dir.filePath(u"rows.xml"_qs)), rows);
    QCOMPARE(names(d), before);
}

// Standard output on a full disk: said at once, every row still recorded and written, exit 5.
void TestMeterlogOutputs::jsonOntoAFailingOutput()
{
    QTemporaryDir dir;
    const QString cap = dir.filePath(u"cap.bin"_qs);
    QVERIFY(writeFile(cap, distinctReadings(3000)));
    const QString plain = dir.filePath(u"plain.xml"_qs);
    // A reference run with no --json gives the rows the failing run must still write.
    QCOMPARE(runMeterlog({u"--from"_qs, cap, u"--out"_qs, plain}).exitCode, 0);

    const QString out = dir.filePath(u"rows.xml"_qs);
    QProcess p;
    // On Linux every write to /dev/full fails with "No space left on device".
    p.setStandardOutputFile(u"/dev/full"_qs);
    p.start(meterlogPath(), {u"--from"_qs, cap, u"--json"_qs, u"--out"_qs, out});
    QVERIFY(p.waitForFinished(120'000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 5);
    QVERIFY2(err.contains(u"cannot write the --json lines to standard output (No space left on "
                          "device)"_qs),
             qPrintable(err));
    // Only one mention of standard output is allowed: the failure is reported once, not once for
    // each line.
    QCOMPARE(err.count(u"standard output"_qs), 1);
    // The closing summary still counts all 3000 frames as recorded rows.
    QVERIFY2(err.contains(u"3000 frames: 3000 rows recorded"_qs), qPrintable(err));
    const std::optional<ReadingTable> written = loadTable(out);
    const std::optional<ReadingTable> expected = loadTable(plain);
    QVERIFY(written && expected);
    QCOMPARE(written->rowCount(), 3000);
    // The rows written must match the reference run's text for text.
    QCOMPARE(rowTexts(*written), rowTexts(*expected));
}

// A reader that goes away ends the run quietly, as a signal does: the rows so far are written.
void TestMeterlogOutputs::jsonReaderThatGoesAway()
{
    QTemporaryDir dir;
    const QString cap = dir.filePath(u"cap.bin"_qs);
    QVERIFY(writeFile(cap, distinctReadings(3000)));
    const QString out = dir.filePath(u"rows.xml"_qs);
    QProcess p;
    p.start(meterlogPath(), {u"--from"_qs, cap, u"--json"_qs, u"--out"_qs, out});
    QVERIFY(p.waitForStarted(10'000));
    // Closing the read channel closes QProcess's end of the pipe, so meterlog's later --json
    // writes go to a pipe with no reader.
    p.closeReadChannel(QProcess::StandardOutput);
    QVERIFY(p.waitForFinished(120'000));
    // NormalExit shows meterlog was not killed by SIGPIPE.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 0);
    // The lost reader must not be reported as a write failure.
    QVERIFY2(!err.contains(u"cannot write"_qs), qPrintable(err));
    QVERIFY(loadTable(out));
}

void TestMeterlogOutputs::linkPlantedInASharedFolder_data()
{
    QTest::addColumn<QString>("output"); // "out", "capture", "convert", "report"
    QTest::addColumn<bool>("planted"); // the link is another user's, else the folder owner's

    // One planted-link row for each of the four outputs.
    for (const char *output : {"out", "capture", "convert", "report"}) {
        QTest::addRow("--%s through another user's link", output)
            << QString::fromLatin1(output) << true;
    }
    QTest::newRow("--out through the folder owner's link") << u"out"_qs << false;
    QTest::newRow("report through the folder owner's link") << u"report"_qs << false;
}

// A folder like /tmp: another user's link there never leads an output into the file it names.
void TestMeterlogOutputs::linkPlantedInASharedFolder()
{
    QFETCH(QString, output);
    QFETCH(bool, planted);
    // Giving the link itself to another user with lchown needs root.
    if (geteuid() != 0)
        QSKIP("a link of another user needs root to make");

    QTemporaryDir dir;
    const QString shared = dir.filePath(u"shared"_qs);
    QVERIFY(QDir().mkpath(shared));
    // World-writable with the sticky bit, as /tmp is.
    QCOMPARE(chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString victim = dir.filePath(u"victim"_qs);
    QVERIFY(writeFile(victim, earlier));
    // The report needs a .pdf name so that convert writes a PDF. The capture gets .bin, and --out
    // and the plain convert get .xml.
    const QString name = output == u"report" ? u"r.pdf"_qs
        : output == u"capture"               ? u"c.bin"_qs
                                             : u"r.xml"_qs;
    const QString link = shared + u'/' + name;
    // The link sits in the shared folder and points to the victim file outside it.
    QVERIFY(makeLink(victim, link));
    if (planted)
        QCOMPARE(lchown(QFile::encodeName(link).constData(), 65534, 65534), 0);
    const QString in = dir.filePath(u"rows.xml"_qs);
    QVERIFY(TableFiles::save(numberedTable(5), in));
    const QString cap = dir.filePath(u"cap.bin"_qs);
    QVERIFY(writeFile(cap, distinctReadings(5)));

    // Only the capture case uses the pseudo-terminal. Its slave side is opened so meterlog can
    // read from its path as a port.
    Pty pty;
    MeterlogResult run;
    if (output == u"capture") {
        QVERIFY2(pty.isOpen(), qPrintable(pty.errorString()));
        QVERIFY(pty.openSlave());
        run = runMeterlog({u"--port"_qs, pty.slavePath(), u"--capture"_qs, link});
    } else if (output == u"out") {
        run = runMeterlog({u"--from"_qs, cap, u"--out"_qs, link});
    } else {
        // Both "convert" and "report" go through convert. Only the .xml or .pdf name chosen above
        // tells them apart.
        run = runMeterlog({u"convert"_qs, in, link});
    }
    QVERIFY(run.finished);
    // The link must still be a link afterwards, not replaced by a regular file.
    QCOMPARE(fileKind(link), u"link"_qs);
    QCOMPARE(names(shared), QStringList {name});
    if (!planted) {
        QVERIFY2(run.exitCode == 0, run.err.constData());
        // The folder owner's link is followed, so the victim gets the new contents.
        QVERIFY(readFile(victim) != earlier);
        return;
    }
    QCOMPARE(run.exitCode, 5);
    // The refusal names the shared folder the link was found in.
    QVERIFY2(run.err.contains(QByteArray("symbolic link that another user made in the shared "
                                         "folder "
                                         + QFile::encodeName(shared))),
             run.err.constData());
    QCOMPARE(readFile(victim), earlier);
}

// Creates a main function that runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestMeterlogOutputs)
#include "tst_meterlog_outputs.moc"
