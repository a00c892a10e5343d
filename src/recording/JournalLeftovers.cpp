// Journals left by runs that ended without saving, found without waiting on or following
// anything in the folder, and held locked while they are offered.
#include "recording/RecordJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

bool RecordJournal::isHeld(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

RecordJournal::Leftover::Leftover(QString path, int fd, qsizetype rows, QDateTime modified)
    : m_path(std::move(path))
    , m_fd(fd)
    , m_rows(rows)
    , m_modified(std::move(modified))
{
}

RecordJournal::Leftover::Leftover(Leftover &&other) noexcept
    : m_path(std::move(other.m_path))
    , m_fd(std::exchange(other.m_fd, -1))
    , m_rows(other.m_rows)
    , m_modified(std::move(other.m_modified))
{
}

RecordJournal::Leftover &RecordJournal::Leftover::operator=(Leftover &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_path = std::move(other.m_path);
        m_fd = std::exchange(other.m_fd, -1);
        m_rows = other.m_rows;
        m_modified = std::move(other.m_modified);
    }
    return *this;
}

RecordJournal::Leftover::~Leftover()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void RecordJournal::Leftover::remove()
{
    if (m_fd < 0)
        return;
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
}

void RecordJournal::Leftover::setAside()
{
    if (m_fd < 0)
        return;
    const QString aside = m_path + u".damaged"_qs;
    if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(aside).constData()) == 0)
        m_path = aside;
    ::close(m_fd);
    m_fd = -1;
}

std::vector<RecordJournal::Leftover> RecordJournal::findLeftovers(const QString &folder)
{
    std::vector<Leftover> found;
    const QDir dir(folder);
    // The names start with the run's start time: sorted by name, the oldest run comes first.
    const QStringList names
        = dir.entryList({u"*.journal"_qs}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        const QByteArray encoded = QFile::encodeName(path);
        // Never waits in the open (a FIFO) and never follows a link (to /dev/zero, or to
        // someone else's file): only a regular file of the user's own is a journal.
        const int fd = ::open(encoded.constData(),
                              O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held
        {
        }, named {};
        // Locked by a running process; or removed or replaced before the lock was ours.
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != ::geteuid()
            || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::lstat(encoded.constData(), &named) != 0
            || held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        // Whole lines after the header.
        qsizetype lines = 0;
        char buffer[65536];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            lines += std::count(buffer, buffer + n, '\n');
        Leftover leftover(path, fd, std::max<qsizetype>(0, lines - 1),
                          QFileInfo(path).lastModified());
        if (leftover.rows() == 0)
            leftover.remove();
        else
            found.push_back(std::move(leftover));
    }
    return found;
}
