#pragma once

#include "links/MeterSource.h"
#include "links/SerialFraming.h"
#include "links/SerialPortDriver.h"

#include <QDeadlineTimer>
#include <QTimer>

class PortNames;

// The meter's serial line: the driver with the meter's settings (9600 bit/s, 7 data bits, no
// parity, one stop bit, DTR on) and the frame assembly of the model's family. Devices that cannot
// do 7 bits or DTR (a pseudo-terminal) keep what they have; the driver does not count that as a
// failure. A device that goes away is closed at once and reopened once a second until it is
// back, the source is closed, or the time allowed has run out.
class SerialSource : public MeterSource
{
    Q_OBJECT
public:
    explicit SerialSource(PortNames &portNames, QObject *parent = nullptr);

    SerialPortDriver &driver() { return m_driver; }
    const SerialPortDriver &driver() const { return m_driver; }
    SerialFraming &framing() { return m_framing; }
    const SerialFraming &framing() const { return m_framing; }

    // COM 1..4.
    void setPortNumber(int number);
    int portNumber() const { return int(m_driver.Port()) + 1; }
    QString devicePath() const { return m_driver.devicePath(); }
    // Messages name the device by its path alone, not as "COM n (path)".
    void setNamedByPath(bool byPath) { m_namedByPath = byPath; }

    void setReconnectSeconds(int seconds) override { m_reconnectSeconds = seconds; }
    // The advice given when no device is present for the port number.
    void setNoDeviceAdvice(const QString &advice) { m_noDeviceAdvice = advice; }

    // The driver gets a receive handler with the first frame handler: until then what arrives is
    // left unread.
    void setOnFrame(FrameHandler handler) override;
    Opening open(QString *reason) override;
    void close() override;
    bool isOpen() const override { return m_driver.IsOpen(); }
    bool waitingForDevice() const override { return m_reopen.isActive(); }
    QString deviceName() const override;

    // The last failed open in words for the user: port, device and reason.
    QString openFailureText() const;

    // Bytes as the driver hands them on, through the assembler of the family given (the one the
    // framing reads, for what the driver receives).
    void take(SerialFraming::Family family, QByteArrayView bytes);
    // The family of the bytes being taken: a frame handed on belongs to it.
    SerialFraming::Family takingFamily() const { return m_takingFamily; }

private:
    void onDeviceLost(const QString &reason);
    void tryReopen();

    SerialPortDriver m_driver;
    SerialFraming m_framing;
    QTimer m_reopen;
    QDeadlineTimer m_reopenDeadline;
    int m_reconnectSeconds = -1;
    bool m_namedByPath = false;
    SerialFraming::Family m_takingFamily = SerialFraming::Family::Meter;
    QString m_noDeviceAdvice;
};
