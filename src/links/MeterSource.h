#pragma once

#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <functional>

// Where a meter's frames come from: a cable, or a file that replays what one sent. Every source
// keeps the same contract. It opens and closes its device, runs what arrives through its cable's
// assembler, and hands on each frame the assembler completes with the assembler's verdict. It
// says when the device goes away (what it left half-sent is forgotten then, so it cannot end up
// in front of what the device sends when it is back), comes back, is given up, stalls, or, for a
// file, ends. The frames of one read arrive within one reading batch (ReadingBatch).
class MeterSource : public QObject
{
    Q_OBJECT
public:
    // A completed frame and whether its assembler accepts it; the text is valid during the call.
    using FrameHandler = std::function<void(const QString &frame, bool accepted)>;
    // What came from the device, in the form a capture of it keeps (bytes, or report lines).
    using CaptureHandler = std::function<void(QByteArrayView captured)>;

    enum class Opening {
        Open, // delivering
        Failed, // the reason says why, in words for the user
        Pending, // a worker opens the device: opened() or openFailed() follows
    };

    using QObject::QObject;

    virtual void setOnFrame(FrameHandler handler) { m_onFrame = std::move(handler); }
    bool hasFrameHandler() const { return bool(m_onFrame); }
    void setOnCapture(CaptureHandler handler) { m_onCapture = std::move(handler); }

    virtual Opening open(QString *reason) = 0;
    // Closes the device and stops waiting for it. Nothing is handed on after it returns.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // The device is away and the source waits for it.
    virtual bool waitingForDevice() const { return false; }
    // How long a vanished device is waited for: below 0 without end, 0 not at all.
    virtual void setReconnectSeconds(int) { }
    // The device as messages name it.
    virtual QString deviceName() const = 0;
    // At the end of a run: the device closed for good, and what it completed before handed on.
    // False, with the reason, when its driver did not return in time and was left behind.
    virtual bool shutDown(QString *)
    {
        close();
        return true;
    }

Q_SIGNALS:
    void opened();
    void openFailed(const QString &reason);
    // The device went away while open and has been closed; the source waits for it. The reason,
    // in words, may be empty.
    void lost(const QString &reason);
    // A vanished device is open again.
    void back();
    // A vanished device did not come back in the time allowed; the source stays closed.
    void gone();
    // The device stays open but gives nothing (the message says so in words), and gives again.
    void stalled(const QString &message);
    void resumed(const QString &message);
    // A file has been handed on to its end, or up to a failure (`error` then says what).
    void ended(const QString &error);

protected:
    void deliverFrame(const QString &frame, bool accepted)
    {
        if (m_onFrame)
            m_onFrame(frame, accepted);
    }
    bool capturing() const { return bool(m_onCapture); }
    void deliverCapture(QByteArrayView captured)
    {
        if (m_onCapture)
            m_onCapture(captured);
    }

private:
    FrameHandler m_onFrame;
    CaptureHandler m_onCapture;
};
