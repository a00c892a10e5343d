/*
 * Connects a serial meter to the frame pipeline and keeps it open. The constructor sets 7 data
 * bits and connects device loss to a one-second reopen timer. Received bytes reach take() only
 * after setOnFrame() installs the driver's handler; take() passes them on as capture and feeds
 * them to the framing, which hands back frames. When the device is lost, the framing is cleared,
 * lost is emitted, and then gone or periodic reopening follows.
 */
#include "links/SerialSource.h"

#include "support/ReadingBatch.h"

SerialSource::SerialSource(PortNames &portNames, QObject *parent)
    : MeterSource(parent)
    , m_driver(portNames)
{
    m_driver.setDataBits(SerialPortDriver::Data7);
    connect(&m_driver, &SerialPortDriver::deviceLost, this, &SerialSource::onDeviceLost);
    m_reopen.setInterval(1000);
    connect(&m_reopen, &QTimer::timeout, this, &SerialSource::tryReopen);
}

void SerialSource::setPortNumber(int number)
{
    // Port numbers start at 1 but driver indices start at 0, so COM 3 becomes index 2.
    m_driver.setPort(SerialPortDriver::SerialPortNumber(number - 1));
}

void SerialSource::setOnFrame(FrameHandler handler)
{
    MeterSource::setOnFrame(std::move(handler));
    m_driver.setOnReceiveData([this](SerialPortDriver *, const char *data, int size) {
        // The family is whichever one the framing currently reads.
        take(m_framing.family(), {data, size});
    });
}

void SerialSource::take(SerialFraming::Family family, QByteArrayView bytes)
{
    // The frames of one read are shown together.
    const ReadingBatch::Scope batch;
    deliverCapture(bytes);
    // This is set before feeding, so frame handlers can read it through takingFamily().
    m_takingFamily = family;
    m_framing.feed(family, bytes,
                   [this](const QString &frame, bool accepted) { deliverFrame(frame, accepted); });
}

MeterSource::Opening SerialSource::open(QString *reason)
{
    if (m_driver.OpenPort())
        return Opening::Open;
    // The no-device advice replaces the driver's reason only when advice has been set.
    if (reason)
        *reason = m_driver.lastOpenFailure() == SerialPortDriver::OpenFailure::NoDevice
                && !m_noDeviceAdvice.isEmpty()
            ? m_noDeviceAdvice
            : m_driver.lastOpenFailureReason();
    return Opening::Failed;
}

QString SerialSource::openFailureText() const
{
    return m_driver.lastOpenFailureText();
}

QString SerialSource::deviceName() const
{
    const QString path = devicePath();
    if (m_namedByPath)
        return path;
    const QString port = u"COM "_qs + QString::number(portNumber());
    // Port 2 gives "COM 2", or "COM 2 (path)" when the path is known.
    return path.isEmpty() ? port : QString(port + u" ("_qs + path + u')');
}

void SerialSource::close()
{
    m_reopen.stop();
    m_driver.ClosePort();
}

void SerialSource::onDeviceLost(const QString &reason)
{
    // What the vanished device left half-sent cannot belong to anything it sends when it is back.
    m_framing.clear();
    Q_EMIT lost(reason);
    // A value of 0 gives up at once, a negative value such as the default -1 retries without
    // limit, and 5 sets a 5000 ms deadline.
    if (m_reconnectSeconds == 0) {
        Q_EMIT gone();
        return;
    }
    if (m_reconnectSeconds > 0)
        m_reopenDeadline.setRemainingTime(qint64(m_reconnectSeconds) * 1000);
    else
        m_reopenDeadline = QDeadlineTimer(QDeadlineTimer::Forever);
    m_reopen.start();
}

void SerialSource::tryReopen()
{
    if (m_driver.OpenPort()) {
        m_reopen.stop();
        Q_EMIT back();
        return;
    }
    // The deadline is checked only after a failed attempt, so the last try can land up to a second
    // past it.
    if (m_reopenDeadline.hasExpired()) {
        m_reopen.stop();
        Q_EMIT gone();
    }
}
