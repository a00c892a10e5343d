#include "recording/RecordJournal.h"

#include "recording/JournalFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// Rows waiting in memory beyond this many bytes are written at once (a fast replay).
constexpr qsizetype PendingLimit = 64 * 1024;
constexpr int FlushIntervalMs = 500;
// Checked at every tick, twice a second: the file is synced within five seconds of a write.
constexpr qint64 SyncAfterMs = 4500;

qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// With the process id, the time a journal starts names it; sorted by name, older ones first.
QString timeStamp()
{
    return QDateTime::currentDateTimeUtc().toString(u"yyyyMMdd-HHmmss.zzz"_qs);
}

// Makes the folder and those above it that are missing, readable by the user alone.
bool makeFolder(const QString &folder, QString *error)
{
    const QByteArray path = QFile::encodeName(QDir::cleanPath(QDir(folder).absolutePath()));
    for (qsizetype slash = 1; slash >= 0 && slash <= path.size();) {
        const qsizetype next = path.indexOf('/', slash);
        const QByteArray part = next < 0 ? path : path.left(next);
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST) {
            *error = u"cannot make the folder "_qs + QFile::decodeName(part) + u": "_qs
                + systemError(errno);
            return false;
        }
        slash = next < 0 ? -1 : next + 1;
    }
    struct stat st
    {
    };
    if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error = u"cannot make the folder "_qs + folder + u": "_qs
            + systemError(errno ? errno : ENOTDIR);
        return false;
    }
    return true;
}

bool writeAll(int fd, const char *data, qsizetype size, int *error)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = n < 0 ? errno : ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

// Writes what the recording thread hands over, in order, and syncs when asked. The first failure
// is kept and everything handed after it dropped. Going away, it writes what is still waiting.
class RecordJournal::Writer
{
public:
    explicit Writer(int fd)
        : m_fd(fd)
        , m_thread([this] { run(); })
    {
    }

    ~Writer()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    // A ticket to wait for.
    quint64 hand(const char *data, qsizetype size, bool sync)
    {
        quint64 ticket;
        {
            const std::lock_guard lock(m_mutex);
            m_queued.append(data, size_t(size));
            m_syncWanted = m_syncWanted || sync;
            ticket = ++m_handed;
        }
        m_wake.notify_one();
        return ticket;
    }

    void wait(quint64 ticket)
    {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [&] { return m_finished >= ticket; });
    }

    // The rows waiting were saved elsewhere.
    void dropQueued()
    {
        const std::lock_guard lock(m_mutex);
        m_queued.clear();
        m_syncWanted = false;
    }

    // errno of the first failure, 0 while there was none.
    int error() const { return m_error.load(std::memory_order_acquire); }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stopping || m_finished < m_handed; });
            if (m_finished == m_handed)
                return;
            // The two buffers change places: the next rows go into the one just written.
            m_writing.swap(m_queued);
            const bool sync = std::exchange(m_syncWanted, false);
            const quint64 upTo = m_handed;
            lock.unlock();
            int failure = m_error.load(std::memory_order_relaxed);
            if (failure == 0 && !m_writing.empty())
                writeAll(m_fd, m_writing.data(), qsizetype(m_writing.size()), &failure);
            if (failure == 0 && sync && ::fdatasync(m_fd) != 0 && errno != EINVAL)
                failure = errno;
            m_writing.clear();
            lock.lock();
            if (failure != 0)
                m_error.store(failure, std::memory_order_release);
            m_finished = upTo;
            m_done.notify_all();
        }
    }

    const int m_fd;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::string m_queued; // handed, not yet taken by the thread
    std::string m_writing; // the thread's own
    bool m_syncWanted = false;
    bool m_stopping = false;
    quint64 m_handed = 0;
    quint64 m_finished = 0;
    std::atomic<int> m_error {0};
    std::thread m_thread;
};

RecordJournal::RecordJournal(const QString &program)
    : m_program(program)
    , m_folder(defaultFolder())
{
    m_pending.resize(PendingLimit + 4096);
    m_timer.setInterval(FlushIntervalMs);
    m_timer.callOnTimeout([this] { tick(); });
}

RecordJournal::~RecordJournal()
{
    keep();
}

QString RecordJournal::defaultFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // The base directory specification ignores a relative path.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + u"/.local/state"_qs;
    return base + u"/meterlink"_qs;
}

QString RecordJournal::baseName() const
{
    return timeStamp() + u'-' + QString::number(::getpid()) + u'-' + m_program;
}

QString RecordJournal::fallbackPath(const QString &fileName, QString *error) const
{
    if (!makeFolder(m_folder, error))
        return {};
    QString stem = QFileInfo(m_path).fileName();
    if (m_path.isEmpty() || !m_target.isEmpty())
        stem = baseName();
    else if (stem.endsWith(u".journal"_qs))
        stem.chop(8);
    return QDir(m_folder).filePath(stem + u'-' + fileName);
}

bool RecordJournal::open()
{
    if (!m_target.isEmpty()) {
        m_path = m_target;
        m_fd = ::open(QFile::encodeName(m_path).constData(),
                      O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            fail(m_path + u": "_qs + systemError(errno));
            return false;
        }
    } else {
        QString error;
        if (!makeFolder(m_folder, &error)) {
            fail(error);
            return false;
        }
        // A second journal of the process in the same millisecond still gets a name of its own.
        static std::atomic<int> journals {0};
        const int n = journals.fetch_add(1);
        const QString name
            = baseName() + (n > 0 ? u'-' + QString::number(n + 1) : QString()) + u".journal"_qs;
        m_path = QDir(m_folder).filePath(name);
        // Made and locked under another name, so no one looking for journals can take the
        // lock between the two.
        const QByteArray final = QFile::encodeName(m_path);
        const QByteArray made = final + ".new";
        m_fd = ::open(made.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            fail(QFile::decodeName(made) + u": "_qs + systemError(errno));
            return false;
        }
        if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0
            || ::rename(made.constData(), final.constData())) {
            const int failure = errno;
            ::unlink(made.constData());
            close();
            fail(m_path + u": "_qs + systemError(failure));
            return false;
        }
        // The new name itself reaches the disk.
        const int dir = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    int error = 0;
    if (!writeAll(m_fd, JournalFormat::Header.data(), JournalFormat::Header.size(), &error)) {
        fail(m_path + u": "_qs + systemError(error));
        return false;
    }
    m_lastSync = steadyMs();
    m_unsynced = true;
    try {
        m_writer = std::make_unique<Writer>(m_fd);
    } catch (const std::system_error &e) {
        // No thread to be had (a process or memory limit): no journal, the recording goes on.
        fail(m_path + u": cannot start the thread that writes it ("_qs
             + QString::fromLocal8Bit(e.code().message()) + u')');
        return false;
    }
    m_timer.start();
    return true;
}

void RecordJournal::append(const ReadingTable::Row &row)
{
    if (m_failed || (m_fd < 0 && !open()))
        return;
    const qsizetype most = JournalFormat::mostBytes(row);
    if (m_used + most > m_pending.size()) {
        handOver(false, false);
        if (m_failed)
            return;
        if (most > m_pending.size())
            m_pending.resize(most);
    }
    m_used = JournalFormat::putRow(m_pending.data() + m_used, row) - m_pending.data();
    if (m_used >= PendingLimit)
        handOver(false, false);
}

void RecordJournal::handOver(bool sync, bool wait)
{
    if (m_fd < 0 || m_failed || !m_writer)
        return;
    if (m_used > 0 || sync || wait) {
        const quint64 ticket = m_writer->hand(m_pending.constData(), m_used, sync);
        m_unsynced = (m_unsynced || m_used > 0) && !sync;
        if (sync)
            m_lastSync = steadyMs();
        m_used = 0;
        if (wait)
            m_writer->wait(ticket);
    }
    if (const int error = m_writer->error())
        fail(m_path + u": "_qs + systemError(error));
}

void RecordJournal::tick()
{
    handOver((m_unsynced || m_used > 0) && steadyMs() - m_lastSync >= SyncAfterMs, false);
}

void RecordJournal::writeWaiting()
{
    if (m_used > 0)
        flush();
}

void RecordJournal::flush()
{
    handOver((m_unsynced || m_used > 0) && steadyMs() - m_lastSync >= SyncAfterMs, true);
}

void RecordJournal::sync()
{
    handOver(true, true);
}

qint64 RecordJournal::mark()
{
    if (m_fd < 0)
        return 0;
    handOver(true, true);
    struct stat st
    {
    };
    return ::fstat(m_fd, &st) == 0 ? qint64(st.st_size) : 0;
}

void RecordJournal::rollBack(qint64 mark)
{
    if (m_fd < 0)
        return;
    // The writer is idle after a failure: nothing it holds reaches the file any more.
    if (m_writer)
        m_writer->wait(m_writer->hand("", 0, false));
    const qint64 keep = std::max<qint64>(mark, qint64(JournalFormat::Header.size()));
    struct stat st
    {
    };
    if (::fstat(m_fd, &st) == 0 && st.st_size > keep && ::ftruncate(m_fd, keep) == 0)
        ::fdatasync(m_fd);
}

qsizetype RecordJournal::rowsInFile() const
{
    if (m_path.isEmpty())
        return 0;
    const int fd = ::open(QFile::encodeName(m_path).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 0;
    qsizetype lines = 0;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        lines += std::count(buffer, buffer + n, '\n');
    ::close(fd);
    return std::max<qsizetype>(0, lines - 1);
}

void RecordJournal::fail(const QString &reason)
{
    // The file stays open and locked: what it holds up to the failure is still this run's.
    m_used = 0;
    m_timer.stop();
    if (m_failed)
        return;
    m_failed = true;
    if (onFailed)
        onFailed(reason);
}

void RecordJournal::close()
{
    m_timer.stop();
    // Writes what was handed over before the file closes.
    m_writer.reset();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void RecordJournal::discard()
{
    m_used = 0;
    if (m_writer)
        m_writer->dropQueued();
    // Unlinked while still locked: no one else can take the rows for a leftover meanwhile.
    if (m_fd >= 0 && m_target.isEmpty())
        ::unlink(QFile::encodeName(m_path).constData());
    close();
    m_path.clear();
    // A later row tries again: the folder may take files by now.
    m_failed = false;
}

void RecordJournal::keep()
{
    handOver(true, true);
    close();
}
