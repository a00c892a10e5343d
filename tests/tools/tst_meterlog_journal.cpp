// meterlog's journal where the machine works against it: a disk that fills up, no thread to be
// had, an --out that nobody reads, a journal named as its own output or still being written.
// The real executable on real files.

#include "MeterlogProcess.h"
#include "Pty.h"
#include "recording/RecordJournal.h"
#include "support/FileTargets.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sys/resource.h>

class TestMeterlogJournal : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fullDiskSaysWhereTheRowsAre_data();
    void fullDiskSaysWhereTheRowsAre();
    void noThreadForTheJournal();
    void outputFifoWithoutReader();
    void recoverLeavesAJournalAlone_data();
    void recoverLeavesAJournalAlone();
    void tooManyOpenFiles();
};

namespace {

// A run's folder: the capture, the state folder the journal goes to, meterlog's environment.
struct JournalRun
{
    QTemporaryDir dir;
    QString state = dir.filePath(u"state"_qs);
    QString journals = state + u"/meterlink"_qs;
    QString from = dir.filePath(u"capture.bin"_qs);

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_STATE_HOME"_qs, state);
        return env;
    }
    QStringList files(const QString &pattern) const
    {
        QStringList paths;
        for (const QString &name : QDir(journals).entryList({pattern}, QDir::Files, QDir::Name))
            paths.append(QDir(journals).filePath(name));
        return paths;
    }
};

// meterlog run with at most `files` descriptors open at once.
MeterlogResult runWithFileLimit(int files, const QStringList &arguments,
                                const QProcessEnvironment &environment)
{
    QProcess p;
    p.setProcessEnvironment(environment);
    p.setChildProcessModifier([files] {
        const rlimit limit {rlim_t(files), rlim_t(files)};
        setrlimit(RLIMIT_NOFILE, &limit);
    });
    p.start(meterlogPath(), arguments);
    MeterlogResult result;
    result.finished = p.waitForFinished(60'000) && p.exitStatus() == QProcess::NormalExit;
    result.exitCode = p.exitCode();
    result.err = p.readAllStandardError();
    return result;
}

QStringList journalRows(const QString &path)
{
    ReadingTable table;
    RecordJournal::read(table, path);
    return rowTexts(table);
}

} // namespace

void TestMeterlogJournal::fullDiskSaysWhereTheRowsAre_data()
{
    QTest::addColumn<int>("room"); // bytes a file may grow to
    QTest::addColumn<bool>("restKept");
    // The journal stops part-way; the rows it lacks fit beside it, the whole table does not.
    QTest::newRow("room for the rest") << 64 * 1024 << true;
    QTest::newRow("no room for anything") << 12 * 1024 << false;
}

// The final save, its fallback and the journal all run out of room: what is said matches what
// is on the disk, and every row said to be kept is there.
void TestMeterlogJournal::fullDiskSaysWhereTheRowsAre()
{
    QFETCH(int, room);
    QFETCH(bool, restKept);
    constexpr int Readings = 2417;
    JournalRun run;
    QVERIFY(writeFile(run.from, distinctReadings(Readings)));
    const QString whole = run.dir.filePath(u"whole.xml"_qs);
    QCOMPARE(runMeterlog({u"--from"_qs, run.from, u"--out"_qs, whole}).exitCode, 0);
    const std::optional<ReadingTable> expected = loadTable(whole);
    QVERIFY(expected && expected->rowCount() == Readings);

    MeterlogResult result;
    {
        const FileSizeLimit limit {rlim_t(room)};
        result
            = runMeterlog({u"--from"_qs, run.from, u"--out"_qs, run.dir.filePath(u"rows.xml"_qs)},
                          run.environment());
    }
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 5);
    const QString err = QString::fromLocal8Bit(result.err);
    const QStringList journals = run.files(u"*-meterlog.journal"_qs);
    QCOMPARE(journals.size(), 1);
    const QStringList inJournal = journalRows(journals.front());
    QVERIFY(inJournal.size() > 0 && inJournal.size() < Readings);
    QVERIFY2(err.contains(u"the first %1 of the %2 rows are kept in %3"_qs.arg(inJournal.size())
                              .arg(Readings)
                              .arg(journals.front())),
             qPrintable(err));
    QVERIFY2(!err.contains(u"the rows are kept in"_qs), qPrintable(err));
    const QStringList rests = run.files(u"*.rest.journal"_qs);
    const qsizetype missing = Readings - inJournal.size();
    if (restKept) {
        QCOMPARE(rests.size(), 1);
        QVERIFY2(err.contains(u"the other %1 rows are kept in %2"_qs.arg(missing).arg(rests[0])),
                 qPrintable(err));
        // Both together, in order, are the run's rows; the window restores them in that order.
        QCOMPARE(inJournal + journalRows(rests[0]), rowTexts(*expected));
        const std::vector<RecordJournal::Leftover> found
            = RecordJournal::findLeftovers(run.journals);
        QCOMPARE(found.size(), size_t(2));
        QCOMPARE(found[0].path(), journals.front());
        QCOMPARE(found[1].path(), rests[0]);
    } else {
        QCOMPARE(rests, QStringList());
        QVERIFY2(err.contains(u"the other %1 rows are lost"_qs.arg(missing)), qPrintable(err));
        QCOMPARE(inJournal, rowTexts(*expected).mid(0, inJournal.size()));
    }
}

// A process that may start no thread of the size asked (the stack limit is far beyond what the
// memory allows): the journal is given up once, with a message, and the rows are written.
void TestMeterlogJournal::noThreadForTheJournal()
{
    JournalRun run;
    QVERIFY(writeFile(run.from, distinctReadings(300)));
    const QString out = run.dir.filePath(u"rows.txt"_qs);
    QProcess p;
    p.setProcessEnvironment(run.environment());
    p.setChildProcessModifier([] {
        // Each new thread's stack is made as large as the limit: 64 TiB cannot be had.
        const rlimit huge {rlim_t(1) << 46, rlim_t(1) << 46};
        setrlimit(RLIMIT_STACK, &huge);
    });
    p.start(meterlogPath(), {u"--from"_qs, run.from, u"--out"_qs, out});
    QVERIFY(p.waitForFinished(60'000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() == 0, qPrintable(err));
    QCOMPARE(err.count(u"cannot start the thread that writes it"_qs), 1);
    const std::optional<ReadingTable> table = loadTable(out);
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 300);
    // Written, the rows need no journal: none is left behind.
    QCOMPARE(run.files(u"*.journal"_qs), QStringList());
}

// An --out that is a FIFO nobody reads: the run ends after a while, says why, and the rows are
// written beside the journal.
void TestMeterlogJournal::outputFifoWithoutReader()
{
    JournalRun run;
    QVERIFY(writeFile(run.from, distinctReadings(50)));
    const QString fifo = run.dir.filePath(u"rows.xml"_qs);
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const MeterlogResult result
        = runMeterlog({u"--from"_qs, run.from, u"--out"_qs, fifo}, run.environment());
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 5);
    const QString err = QString::fromLocal8Bit(result.err);
    QVERIFY2(err.contains(u"nobody read"_qs), qPrintable(err));
    const QStringList fallback = run.files(u"*-rows.xml"_qs);
    QCOMPARE(fallback.size(), 1);
    QVERIFY2(err.contains(u"the rows are written to "_qs + fallback[0]), qPrintable(err));
    const std::optional<ReadingTable> table = loadTable(fallback[0]);
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 50);
}

void TestMeterlogJournal::recoverLeavesAJournalAlone_data()
{
    QTest::addColumn<bool>("held"); // this process still writes the journal
    QTest::addColumn<QString>("out"); // %J: the journal itself
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("OUT is the journal") << false << u"%J"_qs << 2 << u"name the same file"_qs;
    QTest::newRow("OUT is the journal, still written")
        << true << u"%J"_qs << 2 << u"name the same file"_qs;
    QTest::newRow("still written")
        << true << u"rows.xml"_qs << 4 << u"a running program still writes it"_qs;
}

void TestMeterlogJournal::recoverLeavesAJournalAlone()
{
    QFETCH(bool, held);
    QFETCH(QString, out);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    JournalRun run;
    auto journal = std::make_unique<RecordJournal>(u"meterlog"_qs);
    journal->setFolder(run.journals);
    for (int i = 1; i <= 20; ++i) {
        ReadingTable::Row r;
        r.no = i;
        r.time = u"09:05:04"_qs;
        r.value = QString::number(i);
        journal->append(r);
    }
    journal->sync();
    const QString path = journal->path();
    const QByteArray before = readFile(path);
    if (!held)
        journal->keep();
    out = out == u"%J" ? path : run.dir.filePath(out);

    const MeterlogResult result = runMeterlog({u"--recover"_qs, path, out});
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.err.contains(message.toUtf8()), result.err.constData());
    QCOMPARE(readFile(path), before);
    if (out != path)
        QVERIFY(!QFile::exists(out));
}

// Short of file descriptors, from none to enough: a port that cannot be opened for that is not
// said to be in use by another program, and a replay's rows reach --out whenever the run gets
// as far as recording them (the capture is closed before the final save).
void TestMeterlogJournal::tooManyOpenFiles()
{
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers check memory through pipes of their own: out of descriptors, they report
    // faults that are not there (an "invalid vptr") and end the program.
    QSKIP("the sanitizers need file descriptors of their own");
#endif
    JournalRun run;
    QVERIFY(writeFile(run.from, distinctReadings(200)));
    Pty pty;
    QVERIFY(pty.isOpen());
    int portShort = 0;
    int replayed = 0;
    for (int files = 4; files <= 16; ++files) {
        const MeterlogResult port = runWithFileLimit(
            files, {u"--port"_qs, pty.slavePath(), u"--duration"_qs, u"1"_qs}, run.environment());
        QVERIFY(port.finished);
        const QString portErr = QString::fromLocal8Bit(port.err);
        QVERIFY2(!portErr.contains(u"in use by another program"_qs), qPrintable(portErr));
        if (port.exitCode == 3) {
            QVERIFY2(portErr.contains(u"Too many open files"_qs), qPrintable(portErr));
            ++portShort;
        }

        const QString out = run.dir.filePath(u"rows-%1.xml"_qs.arg(files));
        const MeterlogResult replay = runWithFileLimit(
            files, {u"--from"_qs, run.from, u"--out"_qs, out}, run.environment());
        QVERIFY(replay.finished);
        if (!replay.err.contains("rows recorded"))
            continue;
        ++replayed;
        QVERIFY2(replay.exitCode == 0, replay.err.constData());
        const std::optional<ReadingTable> table = loadTable(out);
        QVERIFY(table && table->rowCount() == 200);
    }
    QVERIFY(portShort > 0);
    QVERIFY(replayed > 0);
}

QTEST_GUILESS_MAIN(TestMeterlogJournal)
#include "tst_meterlog_journal.moc"
