#pragma once

#include "Pty.h"

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

// Where metersim's bytes go, and the link that names the line.

// A path as the system takes it.
QByteArray local(const QString &text);
// "what: " and the text of errno.
QString errnoText(const char *what);

// The termios constant of a line speed; B0 for a speed the line does not take.
speed_t baudConstant(int baud);
// Raw 8N1: no CR/LF translation, no echo, no signals from the line.
bool makeRaw(int fd, int baud);

// Where the bytes go. A pseudo-terminal keeps one slave descriptor of its own open: writes into
// the master then never fail for want of a reader, the raw line settings stay, and the unread
// backlog can be measured and discarded. Closing the master (our exit, even by SIGKILL) hangs up
// the slave, as unplugging the meter's cable would.
class Output
{
public:
    ~Output()
    {
        // The pseudo-terminal's descriptors are its own.
        if (!m_pty && m_fd >= 0)
            ::close(m_fd);
    }

    bool openPty(QString *error)
    {
        m_pty = std::make_unique<Pty>();
        if (!m_pty->isOpen()) {
            *error = m_pty->errorString();
            return false;
        }
        m_fd = m_pty->masterFd();
        m_path = m_pty->slavePath();
        if (!m_pty->openSlave() || !makeRaw(m_pty->slaveFd(), 9600)) {
            *error = errnoText("cannot set up the pseudo-terminal's slave");
            return false;
        }
        if (!m_pty->setNonBlocking()) {
            *error = errnoText("fcntl");
            return false;
        }
        return true;
    }

    bool openDevice(const QString &path, int baud, QString *error)
    {
        m_path = path;
        // A plain file is created or emptied, for a byte-exact record of the stream.
        m_fd = ::open(local(path).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_CREAT | O_TRUNC,
                      0644);
        if (m_fd < 0) {
            *error = errnoText(local(path).constData());
            return false;
        }
        m_isTty = isatty(m_fd);
        if (m_isTty && !makeRaw(m_fd, baud)) {
            *error = errnoText("cannot set the line to raw");
            return false;
        }
        return setNonBlocking(error);
    }

    // Readers of a pty that lag by more than this much find the older data discarded; so does a
    // reader that opens the line late, like a serial port no program had open.
    void setBacklogLimit(int bytes) { m_backlogLimit = bytes; }

    const QString &path() const { return m_path; }
    bool isPty() const { return m_pty && m_pty->slaveFd() >= 0; }
    int fd() const { return m_fd; }

    // False only on a write error that ends the run. A reading that does not fit is dropped.
    bool send(const QByteArray &bytes)
    {
        if (!flushPending())
            return false;
        if (!m_pending.isEmpty()) {
            ++m_dropped;
            return true;
        }
        if (isPty() && m_backlogLimit > 0 && queued() + bytes.size() > m_backlogLimit) {
            tcflush(m_pty->slaveFd(), TCIFLUSH);
            ++m_flushes;
        }
        const ssize_t n = ::write(m_fd, bytes.constData(), size_t(bytes.size()));
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                ++m_dropped;
                return true;
            }
            m_error = errnoText("write");
            return false;
        }
        // A reading that went out in part is finished before the next one starts.
        if (n < bytes.size())
            m_pending = bytes.mid(n);
        ++m_sent;
        return true;
    }

    bool flushPending()
    {
        while (!m_pending.isEmpty()) {
            const ssize_t n = ::write(m_fd, m_pending.constData(), size_t(m_pending.size()));
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR)
                    return true;
                m_error = errnoText("write");
                return false;
            }
            m_pending.remove(0, n);
        }
        return true;
    }

    // Bytes written and not yet read by the other side (0 when that cannot be told).
    int queued() const
    {
        int n = 0;
        if (isPty())
            ioctl(m_pty->slaveFd(), FIONREAD, &n);
        else if (m_isTty)
            ioctl(m_fd, TIOCOUTQ, &n);
        return n;
    }

    bool drained() const { return m_pending.isEmpty() && queued() == 0; }

    // Whatever a reader writes into the slave is read and thrown away so it never blocks.
    void discardInput()
    {
        if (isPty())
            m_pty->readAvailable();
    }

    const QString &error() const { return m_error; }
    qint64 sent() const { return m_sent; }
    qint64 dropped() const { return m_dropped; }
    qint64 flushes() const { return m_flushes; }

private:
    bool setNonBlocking(QString *error)
    {
        const int flags = fcntl(m_fd, F_GETFL);
        if (flags < 0 || fcntl(m_fd, F_SETFL, flags | O_NONBLOCK) != 0) {
            *error = errnoText("fcntl");
            return false;
        }
        return true;
    }

    std::unique_ptr<Pty> m_pty;
    int m_fd = -1; // the pseudo-terminal's master, or the device
    bool m_isTty = false;
    QString m_path;
    QByteArray m_pending;
    QString m_error;
    int m_backlogLimit = 0;
    qint64 m_sent = 0;
    qint64 m_dropped = 0;
    qint64 m_flushes = 0;
};

// A symbolic link to the slave that outlives restarts of the simulator under the same name.
class Link
{
public:
    ~Link() { remove(); }

    bool create(const QString &path, const QString &target, QString *error)
    {
        const QByteArray linkPath = local(path);
        struct stat st = {};
        if (lstat(linkPath.constData(), &st) == 0 && !S_ISLNK(st.st_mode)) {
            *error = path + u" exists and is not a symbolic link; not replacing it"_qs;
            return false;
        }
        // Made under a temporary name and renamed, so the name never points nowhere.
        const QByteArray temporary = linkPath + ".metersim." + QByteArray::number(getpid());
        ::unlink(temporary.constData());
        if (symlink(local(target).constData(), temporary.constData()) != 0
            || rename(temporary.constData(), linkPath.constData()) != 0) {
            *error = errnoText(linkPath.constData());
            ::unlink(temporary.constData());
            return false;
        }
        m_path = linkPath;
        m_target = local(target);
        return true;
    }

    // Only our own link goes: a newer simulator may have taken the name over.
    void remove()
    {
        if (m_path.isEmpty())
            return;
        char buffer[4096];
        const ssize_t n = readlink(m_path.constData(), buffer, sizeof buffer);
        if (n >= 0 && QByteArray(buffer, n) == m_target)
            ::unlink(m_path.constData());
        m_path.clear();
    }

private:
    QByteArray m_path;
    QByteArray m_target;
};
