/*
 * Helpers for Output: the system encoding of paths, errno messages, mapping a numeric line speed
 * to its termios constant, and putting a descriptor into raw mode at that speed.
 */
#include "SimOutput.h"

#include <QFile>
#include <cerrno>
#include <cstring>

QByteArray local(const QString &text)
{
    return QFile::encodeName(text);
}

QString errnoText(const char *what)
{
    return QString::fromLocal8Bit(what) + u": "_qs + QString::fromLocal8Bit(std::strerror(errno));
}

speed_t baudConstant(int baud)
{
    // Only the listed speeds map; 14400, for instance, falls through to B0.
    switch (baud) {
    case 300:
        return B300;
    case 600:
        return B600;
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return B0;
    }
}

bool makeRaw(int fd, int baud)
{
    termios tio {};
    if (tcgetattr(fd, &tio) != 0)
        return false;
    cfmakeraw(&tio);
    // CLOCAL makes the line ignore modem control lines, and CREAD enables the receiver.
    tio.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&tio, baudConstant(baud));
    cfsetospeed(&tio, baudConstant(baud));
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}
