/*
 * Exercises SafeFileWriter on real paths in a fresh temporary folder per test: regular files,
 * symbolic links, FIFOs, devices, folders, and a write cut short by a size limit. Each rule() row
 * builds its target in a switch, records the name's kind, inode, mode and the folder's entries,
 * writes at least 256 KiB through open, write and commit, then checks the result against the
 * outcome the row names. init makes the folder and cleanup restores its owner permissions before
 * removing it, since one row makes it unwritable. The other tests cover stopping before commit,
 * writes through device(), links in shared folders, and FIFOs that nobody reads.
 */
#include "support/FileBytes.h"
#include "support/FileTargets.h"
#include "support/SafeFileWriter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QIODevice>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

// The one rule every output file is written by, on real files, links, FIFOs and devices.
class TestSafeFileWriter : public QObject
{
    Q_OBJECT
public:
    // The kinds of path a row writes to; Q_ENUM registers the type so QFETCH can carry it and
    // QTest can print it in messages.
    enum class Target {
        NewFile,
        EarlierFile,
        LinkToFile,
        LinkToNothing,
        Fifo,
        LinkToFifo,
        DevNull,
        DevFull,
        Folder,
        MissingFolder,
        UnwritableFolder,
        // An earlier file written while a FileSizeLimit is in force, so the write fails part way
        // through.
        DiskFullPartWay,
    };
    Q_ENUM(Target)

private Q_SLOTS:
    void init();
    void cleanup();

    void rule_data();
    void rule();
    void stoppedBeforeCommit_data();
    void stoppedBeforeCommit();
    void deviceWritesFollowTheRule_data();
    void deviceWritesFollowTheRule();
    void deviceAndDirectWritesKeepTheirOrder();
    void linksInSharedFolders_data();
    void linksInSharedFolders();
    void fifoThatIsNotRead_data();
    void fifoThatIsNotRead();

private:
    // Only valid between init and cleanup, while m_dir exists.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Every name under the test's folder, links and FIFOs included.
    QSet<QString> entries() const;

    // Made anew in init, so every row starts from an empty folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Set only by FIFO rows; reset first in cleanup, before the folder holding the FIFO is
    // removed.
    std::unique_ptr<FifoReader> m_fifo;
};

namespace {

using Target = TestSafeFileWriter::Target;

// The contents of a file present before the write; a refused write must leave exactly these bytes.
const QByteArray earlier = "earlier contents\n";

// More than a pipe holds and more than the file size limit lets through.
QByteArray newContents()
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < 256 * 1024; ++i)
        bytes += "line " + QByteArray::number(i) + '\n';
    return bytes;
}

// The file a name leads to, links followed.
struct Behind
{
    // stat follows links, so for a link these are the inode and mode of the file it leads to.
    ino_t inode = 0;
    mode_t mode = 0;
};

std::optional<Behind> behind(const QString &path)
{
    struct stat st
    {
    };
    // A missing name or a link leading nowhere gives nullopt, which rule() reads as nothing there
    // before.
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return Behind {st.st_ino, st.st_mode};
}

bool makeLink(const QString &target, const QString &link)
{
    // The target is stored as given, so a relative one such as "real/earlier.txt" resolves against
    // the link's own folder.
    return symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

// The last row's setup: what is written to, and the regular file the bytes are to end up in
// (none for FIFOs and devices).
struct Setup
{
    // For a link row the target is the link and the file is what it leads to; the file stays empty
    // for FIFOs, devices, the folder and the missing folder.
    QString target;
    QString file;
};

} // namespace

void TestSafeFileWriter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestSafeFileWriter::cleanup()
{
    m_fifo.reset();
    // Gives the owner rwx back in case the unwritable-folder row left it read-only; otherwise its
    // contents could not be removed.
    QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_dir.reset();
}

QSet<QString> TestSafeFileWriter::entries() const
{
    QSet<QString> names;
    // Recursion catches leftovers inside real/ or folder/, Hidden catches names starting with a
    // dot, and System lists FIFOs, sockets and device files.
    QDirIterator it(m_dir->path(),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names.insert(it.next());
    return names;
}

void TestSafeFileWriter::rule_data()
{
    QTest::addColumn<Target>("target");
    // "created", "replaced": through a temporary file; "in place": written straight into;
    // "refused": a failure naming the file, and an earlier file as it was.
    QTest::addColumn<QString>("outcome");

    QTest::newRow("new file") << Target::NewFile << u"created"_qs;
    QTest::newRow("earlier file") << Target::EarlierFile << u"replaced"_qs;
    QTest::newRow("link to a file") << Target::LinkToFile << u"replaced"_qs;
    QTest::newRow("link to no file yet") << Target::LinkToNothing << u"created"_qs;
    // A FIFO or device is written straight into: putting a file in its place would change what the
    // name is.
    QTest::newRow("FIFO with a reader") << Target::Fifo << u"in place"_qs;
    QTest::newRow("link to a FIFO") << Target::LinkToFifo << u"in place"_qs;
    QTest::newRow("/dev/null") << Target::DevNull << u"in place"_qs;
    // /dev/full refuses every write with no space left, so the writer must report failure.
    QTest::newRow("/dev/full") << Target::DevFull << u"refused"_qs;
    QTest::newRow("a folder") << Target::Folder << u"refused"_qs;
    QTest::newRow("missing folder") << Target::MissingFolder << u"refused"_qs;
    QTest::newRow("unwritable folder") << Target::UnwritableFolder << u"refused"_qs;
    QTest::newRow("disk full part way") << Target::DiskFullPartWay << u"refused"_qs;
}

void TestSafeFileWriter::rule()
{
    QFETCH(Target, target);
    QFETCH(QString, outcome);

    // Rows that set only the target leave file empty, which later skips the check of earlier
    // contents.
    Setup s;
    switch (target) {
    case Target::NewFile:
        s = {path(u"new.txt"_qs), path(u"new.txt"_qs)};
        break;
    case Target::EarlierFile:
    case Target::UnwritableFolder:
    case Target::DiskFullPartWay:
        s = {path(u"earlier.txt"_qs), path(u"earlier.txt"_qs)};
        // The unwritable-folder and disk-full rows also start from earlier.txt, so a refusal can
        // be shown to leave it untouched.
        QVERIFY(writeFile(s.file, earlier));
        // Not the mode a new file gets: a replaced file keeps its own.
        QVERIFY(
            QFile::setPermissions(s.file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        break;
    case Target::LinkToFile:
    case Target::LinkToNothing: {
        QVERIFY(QDir().mkpath(path(u"real"_qs)));
        const bool existing = target == Target::LinkToFile;
        s = {path(u"link.txt"_qs), path(existing ? u"real/earlier.txt"_qs : u"real/new.txt"_qs)};
        if (existing)
            QVERIFY(writeFile(s.file, earlier));
        QVERIFY(makeLink(existing ? u"real/earlier.txt"_qs : u"real/new.txt"_qs, s.target));
        break;
    }
    case Target::Fifo:
    case Target::LinkToFifo:
        // The reader is attached before the write; without one the writer gives up, as
        // fifoThatIsNotRead shows.
        m_fifo = std::make_unique<FifoReader>(path(u"fifo"_qs));
        QVERIFY(m_fifo->isValid());
        s.target = path(u"fifo"_qs);
        if (target == Target::LinkToFifo) {
            s.target = path(u"link"_qs);
            QVERIFY(makeLink(u"fifo"_qs, s.target));
        }
        break;
    case Target::DevNull:
        s.target = u"/dev/null"_qs;
        break;
    case Target::DevFull:
        s.target = u"/dev/full"_qs;
        break;
    case Target::Folder:
        QVERIFY(QDir().mkpath(path(u"folder"_qs)));
        s.target = path(u"folder"_qs);
        break;
    case Target::MissingFolder:
        s.target = path(u"missing/new.txt"_qs);
        break;
    }

    // Taken before the write and compared afterwards, to catch a name whose kind changed or a
    // temporary file left behind.
    const QString kindBefore = fileKind(s.target);
    const std::optional<Behind> before = behind(s.target);
    const QSet<QString> namesBefore = entries();
    const QByteArray contents = newContents();

    bool saved = false;
    QString error;
    QString reason;
    {
        // Held only within this block, so whatever it sets up ends before the permissions are
        // restored and the checks run.
        std::optional<OrdinaryFileUser> user;
        if (target == Target::UnwritableFolder) {
            // Read and execute only: no new name can be made beside earlier.txt, and with
            // OrdinaryFileUser in force a root run is held back as well.
            QVERIFY(QFile::setPermissions(m_dir->path(),
                                          QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther
                                              | QFile::ExeOther));
            user.emplace();
        }
        // A writer that wrongly put a file in a device's place fails here, rather than
        // replacing /dev/null for the whole machine when the tests run as root.
        if (target == Target::DevNull || target == Target::DevFull)
            user.emplace();
        std::optional<FileSizeLimit> limit;
        if (target == Target::DiskFullPartWay)
            limit.emplace(64 * 1024);
        SafeFileWriter writer(s.target);
        // Short-circuits: a failed open skips write and commit, a failed write skips commit; the
        // error and reason are read in every case.
        saved = writer.open() && writer.write(contents) && writer.commit();
        error = writer.errorString();
        reason = writer.reason();
    }
    // Restored here too, so entries() and readFile() below can list and read the folder.
    QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Whatever happened, a name keeps its kind, and nothing is left beside it.
    QCOMPARE(fileKind(s.target), kindBefore == u"none"_qs && saved ? u"file"_qs : kindBefore);
    QSet<QString> expectedNames = namesBefore;
    // Only a created row adds a name, and for a link row it is the file behind the link, not the
    // link.
    if (outcome == u"created"_qs)
        expectedNames.insert(s.file);
    QCOMPARE(entries(), expectedNames);

    if (outcome == u"refused"_qs) {
        QVERIFY(!saved);
        QVERIFY(!reason.isEmpty());
        // The error is always "Could not save", the name written to, and the reason.
        QCOMPARE(error, u"Could not save "_qs + s.target + u": "_qs + reason);
        if (!s.file.isEmpty())
            QCOMPARE(readFile(s.file), earlier);
        return;
    }
    QVERIFY2(saved, qPrintable(error));
    QVERIFY(error.isEmpty());
    const std::optional<Behind> after = behind(s.target);
    QVERIFY(after);
    if (outcome == u"in place"_qs) {
        QVERIFY(before);
        // The same inode means the bytes went into the existing FIFO or device rather than a new
        // file taking its name.
        QCOMPARE(after->inode, before->inode);
        if (m_fifo)
            QCOMPARE(m_fifo->bytes(), contents);
        return;
    }
    QVERIFY(S_ISREG(after->mode));
    QCOMPARE(readFile(s.file), contents);
    if (outcome == u"replaced"_qs) {
        QVERIFY(before);
        // A replaced file is a regular file with a new inode but the earlier file's mode, here
        // owner read and write plus group read.
        QVERIFY(after->inode != before->inode); // a new file took the name
        QCOMPARE(after->mode, before->mode);
    }
}

void TestSafeFileWriter::stoppedBeforeCommit_data()
{
    QTest::addColumn<bool>("abandoned"); // else the writer is dropped without a word
    QTest::newRow("dropped") << false;
    QTest::newRow("abandoned") << true;
}

void TestSafeFileWriter::stoppedBeforeCommit()
{
    QFETCH(bool, abandoned);
    const QString file = path(u"earlier.txt"_qs);
    QVERIFY(writeFile(file, earlier));
    {
        SafeFileWriter writer(file);
        QVERIFY(writer.open());
        QVERIFY(writer.write(newContents()));
        if (abandoned) {
            // abandon returns false and ends the writer: later writes and commit fail, and the
            // reason stays the one given here.
            QVERIFY(!writer.abandon(u"the report could not be made"_qs));
            QCOMPARE(writer.errorString(),
                     u"Could not save "_qs + file + u": the report could not be made"_qs);
            QVERIFY(!writer.write("more"));
            QVERIFY(!writer.commit());
            QCOMPARE(writer.reason(), u"the report could not be made"_qs);
        }
    }
    // Dropped or abandoned, the earlier file keeps its bytes and is the only entry left in the
    // folder.
    QCOMPARE(readFile(file), earlier);
    QCOMPARE(entries(), QSet<QString> {file});
}

void TestSafeFileWriter::deviceWritesFollowTheRule_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<bool>("saved");
    QTest::newRow("new file") << Target::NewFile << true;
    QTest::newRow("FIFO with a reader") << Target::Fifo << true;
    QTest::newRow("/dev/full") << Target::DevFull << false;
}

// A producer writing small pieces to device() gets the same rule, and hears of a failure.
void TestSafeFileWriter::deviceWritesFollowTheRule()
{
    QFETCH(Target, target);
    QFETCH(bool, saved);
    QString file = u"/dev/full"_qs;
    if (target == Target::NewFile)
        file = path(u"new.txt"_qs);
    if (target == Target::Fifo) {
        file = path(u"fifo"_qs);
        m_fifo = std::make_unique<FifoReader>(file);
        QVERIFY(m_fifo->isValid());
    }
    const QByteArray contents = newContents();
    std::optional<OrdinaryFileUser> user; // as in rule(): a device is never replaced
    if (target == Target::DevFull)
        user.emplace();
    SafeFileWriter writer(file);
    QVERIFY(writer.open());
    QIODevice &device = writer.device();
    QVERIFY(device.isWritable());
    bool written = true;
    // Writes in 7-byte pieces; the last piece may be shorter, so qMin gives its expected length,
    // and the loop stops at the first short write.
    for (qsizetype at = 0; written && at < contents.size(); at += 7)
        written = device.write(contents.mid(at, 7)) == qMin<qsizetype>(7, contents.size() - at);
    if (target == Target::NewFile) // nothing under the name before the commit
        QCOMPARE(fileKind(file), u"none"_qs);
    const bool committed = writer.commit();
    QCOMPARE(written && committed, saved);
    if (!saved) {
        // On /dev/full a piece already fails, before commit is reached.
        QVERIFY(!written); // the producer learns of it while writing
        QVERIFY(!device.errorString().isEmpty());
        // The device carries the same reason the writer reports.
        QCOMPARE(device.errorString(), writer.reason());
        QVERIFY(writer.errorString().contains(file));
        return;
    }
    QCOMPARE(m_fifo ? m_fifo->bytes() : readFile(file), contents);
}

void TestSafeFileWriter::deviceAndDirectWritesKeepTheirOrder()
{
    const QString file = path(u"mixed.txt"_qs);
    SafeFileWriter writer(file);
    QVERIFY(writer.open());
    // device() and write() feed one stream, so bytes land in the order of the calls whichever way
    // they were written.
    QCOMPARE(writer.device().write("one "), 4);
    QVERIFY(writer.write("two "));
    QCOMPARE(writer.device().write("three"), 5);
    QVERIFY(writer.commit());
    QCOMPARE(readFile(file), QByteArray("one two three"));
}

void TestSafeFileWriter::linksInSharedFolders_data()
{
    QTest::addColumn<bool>("sticky");
    QTest::addColumn<bool>("everyoneWrites");
    QTest::addColumn<bool>("linkOfFollower"); // else the writer runs for another user
    QTest::addColumn<bool>("linkOfFolderOwner"); // else the folder belongs to another user
    QTest::addColumn<bool>("followed");

    // Columns: whether the folder is sticky, whether everyone may write to it, whether the link's
    // owner is the follower, whether it is the folder's owner, and whether the write should go
    // through.
    QTest::newRow("shared folder, the user's own link") << true << true << true << false << true;
    QTest::newRow("shared folder, the folder owner's link")
        << true << true << false << true << true;
    // Only a link in a sticky folder everyone writes, owned by neither the follower nor the
    // folder's owner, is refused.
    QTest::newRow("shared folder, another user's link") << true << true << false << false << false;
    QTest::newRow("sticky folder only its owner writes") << true << false << false << false << true;
    QTest::newRow("folder everyone writes, not sticky") << false << true << false << false << true;
}

// A link planted in a folder like /tmp must not lead the writer into another user's file; a
// link elsewhere is written through as always.
void TestSafeFileWriter::linksInSharedFolders()
{
    QFETCH(bool, sticky);
    QFETCH(bool, everyoneWrites);
    QFETCH(bool, linkOfFollower);
    QFETCH(bool, linkOfFolderOwner);
    QFETCH(bool, followed);

    // User ids other than the test's own, to own the folder or to stand for the following user.
    constexpr uint OtherFolderOwner = 65534;
    constexpr uint OtherUser = 4242;
    const QString shared = path(u"shared"_qs);
    QVERIFY(QDir().mkpath(shared));
    const QString victim = path(u"victim.txt"_qs);
    QVERIFY(writeFile(victim, earlier));
    const QString link = shared + u"/out.txt"_qs;
    QVERIFY(makeLink(u"../victim.txt"_qs, link));
    // The link is the test's own; the folder is given to another user when the row asks.
    if (!linkOfFolderOwner) {
        // Changing the folder's owner needs root, so those rows are skipped otherwise.
        if (geteuid() != 0)
            QSKIP("giving the folder to another user needs root");
        QCOMPARE(chown(QFile::encodeName(shared).constData(), OtherFolderOwner, OtherFolderOwner),
                 0);
    }
    // everyoneWrites adds write for everyone, and sticky adds S_ISVTX, as on /tmp.
    const mode_t mode = 0755 | (sticky ? S_ISVTX : 0) | (everyoneWrites ? 0777 : 0);
    QCOMPARE(chmod(QFile::encodeName(shared).constData(), mode), 0);

    // Makes the link belong to someone other than the following user; reset right after the write
    // so other tests are unaffected.
    if (!linkOfFollower)
        SafeFileWriter::setFollowingUser(OtherUser);
    // Asked before the write; it must agree with the reason the writer itself gives.
    const QString refused = SafeFileWriter::refusedLink(link);
    SafeFileWriter writer(link);
    const bool saved = writer.open() && writer.write(newContents()) && writer.commit();
    SafeFileWriter::setFollowingUser(std::nullopt);

    // The link itself is never replaced, whether followed or refused.
    QCOMPARE(fileKind(link), u"link"_qs);
    QCOMPARE(saved, followed);
    QCOMPARE(refused.isEmpty(), followed);
    if (followed) {
        QCOMPARE(readFile(victim), newContents());
        return;
    }
    QCOMPARE(readFile(victim), earlier);
    QCOMPARE(writer.reason(), refused);
    QVERIFY2(refused.contains(u"symbolic link"_qs) && refused.contains(shared),
             qPrintable(refused));
    // A refused write leaves nothing in the shared folder beside the link.
    QCOMPARE(QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                    | QDir::NoDotAndDotDot),
             QStringList {u"out.txt"_qs});
}

void TestSafeFileWriter::fifoThatIsNotRead_data()
{
    QTest::addColumn<bool>("readerOpen"); // a reader has it open and never reads
    QTest::addColumn<QString>("reason");
    // With no reader, opening the FIFO cannot complete; with a reader that never reads, the pipe
    // fills and writing stalls.
    QTest::newRow("no reader") << false << u"nobody read within 10 s"_qs;
    QTest::newRow("reader that stops") << true << u"took nothing for 10 s"_qs;
}

// A FIFO the writer could wait on for ever: it gives up after a while, saying why.
void TestSafeFileWriter::fifoThatIsNotRead()
{
    QFETCH(bool, readerOpen);
    QFETCH(QString, reason);
    const QString fifo = path(u"fifo"_qs);
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    int reader = -1;
    // O_NONBLOCK lets the read end open at once with no writer yet; it is never read, so the 1 MiB
    // cannot drain.
    if (readerOpen)
        reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    SafeFileWriter writer(fifo);
    const bool written
        = writer.open() && writer.write(QByteArray(1024 * 1024, 'x')) && writer.commit();
    if (reader >= 0)
        ::close(reader);
    QVERIFY(!written);
    QVERIFY2(writer.errorString().contains(reason) && writer.errorString().contains(fifo),
             qPrintable(writer.errorString()));
    // A FIFO that timed out is still a FIFO, not replaced by a file.
    QCOMPARE(fileKind(fifo), u"FIFO"_qs);
}

QTEST_GUILESS_MAIN(TestSafeFileWriter)
#include "tst_safefilewriter.moc"
