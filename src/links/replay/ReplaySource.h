#pragma once

#include "links/HidAssembly.h"
#include "links/MeterSource.h"
#include "links/SerialFraming.h"
#include "links/hid/HidReportFile.h"
#include "links/replay/ReplayFile.h"

// A file that replays what a cable delivered, as fast as it reads: a block per turn of the event
// loop, so signals and timers are seen meanwhile. Its end, or a failure to read it, is told by
// ended(). The frames go through the same assembly as the cable's.
class ReplaySource : public MeterSource
{
    Q_OBJECT
public:
    Opening open(QString *reason) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    QString deviceName() const override { return m_path; }
    void setPath(const QString &path) { m_path = path; }

    // Hands on the next block: false at the end, on a read error or at damaged content (then
    // ended() has been emitted). For a caller that drives the replay itself, without the event
    // loop.
    bool replayNextBlock();

protected:
    // Runs one block through the assembly; false with `error` at damaged content.
    virtual bool takeBlock(QByteArrayView block, QString *error) = 0;
    // The end of the file: what a last line without its line feed holds.
    virtual bool finish(QString *) { return true; }

private:
    void step();
    void end(const QString &error);

    QString m_path;
    ReplayFile m_file;
    bool m_open = false;
};

// What a meter sent, byte for byte, as the serial cable delivers it.
class CaptureReplay : public ReplaySource
{
    Q_OBJECT
public:
    explicit CaptureReplay(const QString &path) { setPath(path); }

protected:
    bool takeBlock(QByteArrayView block, QString *error) override;

private:
    SerialFraming m_framing;
};

// The HID cable's input reports in their text form (HidReportFile), each assembled as the cable's
// reports are.
class HidReportReplay : public ReplaySource
{
    Q_OBJECT
public:
    explicit HidReportReplay(const QString &path) { setPath(path); }
    const HidBurst &burst() const { return m_assembler.burst(); }

protected:
    bool takeBlock(QByteArrayView block, QString *error) override;
    bool finish(QString *error) override;

private:
    void takeReport(QByteArrayView data);

    HidReportFile::Reader m_reader;
    HidBurstAssembler m_assembler;
};
