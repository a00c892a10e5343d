#include "LogSession.h"

#include "ExitCodes.h"
#include "FrameJson.h"
#include "PortSource.h"
#include "links/bridge/BridgeSource.h"
#include "links/hid/HidCableSource.h"
#include "links/replay/ReplaySource.h"
#include "recording/TableFiles.h"
#include "support/LocaleTexts.h"
#include "support/ReadingBatch.h"
#include "support/SafeFileWriter.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace {

void writeStderr(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace

LogSession::LogSession(const LogOptions &options)
    : m_options(options)
    , m_sequence(LocaleTexts::decimalSeparatorText(), LocaleTexts::timeSeparatorText())
{
    TableRecorder &recorder = m_sequence.recorder();
    recorder.setSwitches({options.samplingInterval, options.repeat, options.intervalText});
    m_sequence.counters().RecordLimit = options.limit;
    recorder.setJournal(&m_journal);
    m_journal.onFailed = [this](const QString &reason) {
        say(u"cannot keep the rows in the journal any more ("_qs + reason
            + u"); recording goes on, the rows are written at the end"_qs);
    };

    // The window's Trecord: one tick a second while Sampling Interval is on.
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, [this] { m_sequence.recorder().tick(); });
    recorder.setTick(&m_tick);

    m_statusOnTerminal = ::isatty(STDERR_FILENO) == 1;
    m_statusTimer.setInterval(250);
    connect(&m_statusTimer, &QTimer::timeout, this, &LogSession::showStatus);

    m_durationTimer.setSingleShot(true);
    connect(&m_durationTimer, &QTimer::timeout, this, [this] { finish(ExitCode::Done); });

    connect(&m_signals, &StopSignals::stopRequested, this, &LogSession::onStopSignal);
}

LogSession::~LogSession() = default;

int LogSession::start()
{
    if (!m_signals.install())
        say(u"cannot watch for stop signals ("_qs + QString::fromLocal8Bit(std::strerror(errno))
            + u"): Ctrl-C will end the run without writing the rows"_qs);
    // Found out now rather than when the run ends.
    if (const QString refused = SafeFileWriter::refusedLink(m_options.outPath);
        !refused.isEmpty()) {
        say(u"cannot write "_qs + m_options.outPath + u": "_qs + refused);
        return ExitCode::OutputUnwritable;
    }
    if (!checkOutFolder())
        return ExitCode::OutputUnwritable;
    if (!openSource())
        return m_options.isLive() ? ExitCode::PortUnavailable : ExitCode::InputUnreadable;
    if (!openCapture()) {
        shutDownSource();
        return ExitCode::OutputUnwritable;
    }

    // When nothing watches single frames (a plain replay), the feed makes no call per frame.
    if (m_options.json || m_statusOnTerminal || m_options.samplingInterval)
        m_feed.setListener(
            [this](const QString &frame, FrameFeed::Outcome outcome,
                   const ConversionError *failure) { onFrame(frame, outcome, failure); });
    if (m_options.samplingInterval)
        m_tick.start();
    if (m_statusOnTerminal)
        m_statusTimer.start();
    if (m_options.durationSeconds > 0)
        m_durationTimer.start(m_options.durationSeconds * 1000);
    return ExitCode::Done;
}

bool LogSession::checkOutFolder()
{
    if (m_options.outPath.isEmpty())
        return true;
    // Found out now rather than after hours of recording: the file can be written or replaced.
    const QString &out = m_options.outPath;
    const QFileInfo info(out);
    if (info.isDir()) {
        say(u"cannot write "_qs + out + u": it is a folder"_qs);
        return false;
    }
    if (info.exists() && !info.isFile()) {
        // A FIFO or a device is written in place; opening it now could wait for a reader.
        if (::access(QFile::encodeName(out).constData(), W_OK) != 0) {
            say(u"cannot write "_qs + out + u": "_qs
                + QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        return true;
    }
    // The save's own first step, then given up: a temporary file where the save puts it (beside
    // the file a link names), and an existing file that may be replaced.
    SafeFileWriter probe(out);
    if (!probe.open()) {
        say(u"cannot write "_qs + out + u": "_qs + probe.reason());
        return false;
    }
    probe.abandon(u"only a check"_qs);
    return true;
}

bool LogSession::openCapture()
{
    if (m_options.capturePath.isEmpty())
        return true;
    // The capture is written straight into its file, so the writers' link rule is checked here.
    if (const QString refused = SafeFileWriter::refusedLink(m_options.capturePath);
        !refused.isEmpty()) {
        say(u"cannot write the capture "_qs + m_options.capturePath + u": "_qs + refused);
        return false;
    }
    m_capture.setFileName(m_options.capturePath);
    if (!m_capture.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        say(u"cannot write the capture "_qs + m_options.capturePath + u": "_qs
            + m_capture.errorString());
        return false;
    }
    return true;
}

std::unique_ptr<MeterSource> LogSession::makeSource() const
{
    switch (m_options.source) {
    case LogOptions::Source::Com:
        return PortSource::forComNumber(m_options.comNumber);
    case LogOptions::Source::Port:
        return PortSource::forPath(m_options.portPath);
    case LogOptions::Source::Hid:
        return std::make_unique<HidCableSource>(m_options.hidPath);
    case LogOptions::Source::Bridge: {
        auto bridge = std::make_unique<BridgeSource>();
        // The run starts with the open's outcome.
        bridge->setOpenWait(10000);
        return bridge;
    }
    case LogOptions::Source::File:
        return std::make_unique<CaptureReplay>(m_options.fromPath);
    case LogOptions::Source::HidFile:
        return std::make_unique<HidReportReplay>(m_options.fromPath);
    }
    return {};
}

bool LogSession::openSource()
{
    m_source = makeSource();
    m_source->setReconnectSeconds(m_options.reconnectSeconds);
    m_source->setOnFrame(
        [this](const QString &frame, bool accepted) { m_feed.take(frame, accepted); });
    if (!m_options.capturePath.isEmpty())
        m_source->setOnCapture([this](QByteArrayView bytes) { writeCapture(bytes); });
    connectSource();
    QString error;
    if (m_source->open(&error) == MeterSource::Opening::Open)
        return true;
    say(m_options.isLive()
            ? error
            : u"cannot read the capture "_qs + m_options.fromPath + u": "_qs + error);
    shutDownSource();
    return false;
}

void LogSession::connectSource()
{
    MeterSource *source = m_source.get();
    // The bridge is not waited for: it is lost only when its library fails.
    const bool waitsForDevice
        = m_options.reconnectSeconds > 0 && m_options.source != LogOptions::Source::Bridge;
    connect(source, &MeterSource::lost, this, [this, waitsForDevice](const QString &reason) {
        say(m_source->deviceName() + u" went away"_qs
            + (reason.isEmpty() ? QString() : QString(u" ("_qs + reason + u')'))
            + (waitsForDevice
                   ? QString(u"; waiting up to "_qs + QString::number(m_options.reconnectSeconds)
                             + u" s for it to come back"_qs)
                   : QString()));
    });
    connect(source, &MeterSource::back, this,
            [this] { say(m_source->deviceName() + u" is back"_qs); });
    connect(source, &MeterSource::gone, this, [this, waitsForDevice] {
        if (waitsForDevice)
            say(m_source->deviceName() + u" did not come back; ending the run"_qs);
        finish(ExitCode::Done);
    });
    connect(source, &MeterSource::stalled, this, &LogSession::say);
    connect(source, &MeterSource::resumed, this, &LogSession::say);
    connect(source, &MeterSource::ended, this, [this](const QString &error) {
        if (error.isEmpty()) {
            finish(ExitCode::Done);
            return;
        }
        say(u"cannot read the capture "_qs + m_options.fromPath + u": "_qs + error);
        finish(ExitCode::InputUnreadable);
    });
}

void LogSession::shutDownSource()
{
    QString reason;
    if (m_source && !m_source->shutDown(&reason))
        say(reason);
}

void LogSession::writeCapture(QByteArrayView bytes)
{
    if (!m_capture.isOpen())
        return;
    // Written through at once: a capture is wanted most after a crash.
    if (m_capture.write(bytes.data(), bytes.size()) != bytes.size() || !m_capture.flush()) {
        say(u"cannot write the capture "_qs + m_options.capturePath + u": "_qs
            + m_capture.errorString());
        m_capture.close();
        QTimer::singleShot(0, this, [this] { finish(ExitCode::OutputUnwritable); });
    }
}

void LogSession::onFrame(const QString &frame, FrameFeed::Outcome outcome,
                         const ConversionError *failure)
{
    const TimeOfDay &clock = m_feed.clock();
    if (m_options.json && !m_stdoutBroken) {
        switch (outcome) {
        case FrameFeed::Outcome::Dropped:
            m_jsonWaiting += FrameJson::dropped(clock, frame);
            break;
        case FrameFeed::Outcome::Decoded:
            m_jsonWaiting += FrameJson::reading(clock, frame, m_sequence);
            break;
        case FrameFeed::Outcome::Failed:
            m_jsonWaiting += FrameJson::failure(clock, frame, *failure, m_sequence);
            break;
        }
        // The lines of the frames that came together go out together, at the batch's end.
        ReadingBatch::atEnd(this, [this] { writeJsonWaiting(); });
    }
    if (outcome == FrameFeed::Outcome::Decoded && m_statusOnTerminal) {
        const Reading &r = m_sequence.reading();
        m_lastReading = r.valueText + u' ' + r.unitText + u' ' + r.functionText;
    }
    const RecordCounters &c = m_sequence.counters();
    if (!m_limitNoted && c.RecordedCount >= c.RecordLimit) {
        m_limitNoted = true;
        say(u"the limit of "_qs + QString::number(c.RecordLimit)
            + u" rows is reached; further readings are not recorded"_qs);
    }
}

void LogSession::writeJsonWaiting()
{
    if (m_jsonWaiting.isEmpty())
        return;
    // A line that says "recorded" promises a row that a crash a moment later keeps: the rows
    // are in the journal's file before their lines are out.
    m_journal.writeWaiting();
    const QByteArray lines = std::exchange(m_jsonWaiting, {});
    if (!m_stdoutBroken)
        writeJson(lines);
}

void LogSession::writeJson(const QByteArray &line)
{
    errno = 0;
    if (std::fwrite(line.constData(), 1, size_t(line.size()), stdout) == size_t(line.size())
        && std::fflush(stdout) == 0)
        return;
    const int error = errno;
    m_stdoutBroken = true;
    if (error == EPIPE) {
        // Nobody reads the lines any more (a closed pipe): the run has lost its audience.
        QTimer::singleShot(0, this, [this] { finish(ExitCode::Done); });
        return;
    }
    // A full disk or a failing device: the lines are lost, the readings need not be. The run
    // goes on recording and its end reports the failure.
    m_jsonFailed = true;
    say(u"cannot write the --json lines to standard output ("_qs
        + (error ? QString::fromLocal8Bit(std::strerror(error)) : u"write error"_qs)
        + u"); recording goes on without them"_qs);
}

void LogSession::onStopSignal(int signal)
{
    if (m_statusOnTerminal)
        say(u"stopping on signal "_qs + QString::number(signal)
            + u"; a second one ends at once without writing the rows"_qs);
    finish(ExitCode::Done);
}

void LogSession::finish(int exitCode)
{
    if (m_finished)
        return;
    m_finished = true;
    m_tick.stop();
    m_statusTimer.stop();
    m_durationTimer.stop();
    writeJsonWaiting();
    // The rows are on the disk before anything risky: a library that crashes as it closes the
    // device, an output that never takes its bytes.
    m_journal.sync();
    // What the source completed before it closed belongs to the run.
    shutDownSource();
    m_journal.sync();
    if (m_capture.isOpen()) {
        if (!m_capture.flush()) {
            say(u"cannot write the capture "_qs + m_options.capturePath + u": "_qs
                + m_capture.errorString());
            exitCode = ExitCode::OutputUnwritable;
        }
        m_capture.close();
    }
    if (m_jsonFailed && exitCode == ExitCode::Done)
        exitCode = ExitCode::OutputUnwritable;
    clearStatus();
    exitCode = writeRows(exitCode);
    Q_EMIT finished(exitCode);
}

int LogSession::writeRows(int exitCode)
{
    const qsizetype rows = m_sequence.table().rowCount();
    QString summary = QString::number(m_feed.frames()) + u" frames: "_qs + QString::number(rows)
        + u" rows recorded, "_qs + QString::number(m_feed.dropped()) + u" dropped, "_qs
        + QString::number(m_feed.failed()) + u" failed"_qs;
    const RecordCounters &c = m_sequence.counters();
    if (c.RecordedCount >= c.RecordLimit)
        summary += u" (the limit of "_qs + QString::number(c.RecordLimit) + u" rows)"_qs;
    if (m_options.outPath.isEmpty()) {
        say(summary);
        // Nothing was asked to be written: a run that ended as it should needs its rows no more.
        if (exitCode == ExitCode::Done)
            m_journal.discard();
        else
            sayWhereRowsAreKept();
        return exitCode;
    }
    QString error;
    if (!TableFiles::save(m_sequence.table(), m_options.outPath, &error)) {
        say(summary);
        // The writers name the file in their reasons already.
        say(u"could not write the "_qs + QString::number(rows) + u" rows: "_qs
            + (error.contains(m_options.outPath) ? error
                                                 : QString(m_options.outPath + u": "_qs + error)));
        const QString fallback = writeFallback();
        if (!fallback.isEmpty()) {
            say(u"the rows are written to "_qs + fallback + u" instead"_qs);
            m_journal.discard();
        } else {
            sayWhereRowsAreKept();
        }
        return ExitCode::OutputUnwritable;
    }
    m_journal.discard();
    say(summary + u"; written to "_qs + m_options.outPath);
    return exitCode;
}

void LogSession::sayWhereRowsAreKept()
{
    const qsizetype rows = m_sequence.table().rowCount();
    if (rows == 0 || m_journal.path().isEmpty())
        return;
    const auto recover = [](const QString &path) -> QString {
        return u" (meterlog --recover "_qs + path + u" OUT writes them to a file)"_qs;
    };
    if (!m_journal.failed()) {
        say(u"the rows are kept in "_qs + m_journal.path() + recover(m_journal.path()));
        return;
    }
    // The journal stopped part-way: the rows it lacks go into a second journal beside it, which
    // comes after it when the window restores them (or to --recover).
    const qsizetype kept = std::min(m_journal.rowsInFile(), rows);
    const QString start = kept > 0
        ? QString(u"the first "_qs + QString::number(kept) + u" of the "_qs + QString::number(rows)
                  + u" rows are kept in "_qs + m_journal.path() + recover(m_journal.path()))
        : QString(u"the journal "_qs + m_journal.path() + u" holds none of the "_qs
                  + QString::number(rows) + u" rows"_qs);
    const qsizetype missing = rows - kept;
    if (missing == 0) {
        say(start);
        return;
    }
    QString path = m_journal.path();
    if (path.endsWith(u".journal"_qs))
        path.chop(8);
    path += u".rest.journal"_qs;
    {
        RecordJournal rest(u"meterlog"_qs);
        rest.setTargetFile(path);
        for (qsizetype i = kept; i < rows && !rest.failed(); ++i)
            rest.append(m_sequence.table().row(i));
        rest.sync();
        if (!rest.failed()) {
            rest.keep();
            say(start + u"; the other "_qs + QString::number(missing) + u" rows are kept in "_qs
                + path + recover(path));
            return;
        }
    }
    ::unlink(QFile::encodeName(path).constData());
    say(start + u"; the other "_qs + QString::number(missing)
        + (missing == 1 ? u" row is"_qs : u" rows are"_qs)
        + u" lost: neither the journal nor a file beside it could take them"_qs);
}

QString LogSession::writeFallback()
{
    QString error;
    const QString path = m_journal.fallbackPath(QFileInfo(m_options.outPath).fileName(), &error);
    if (path.isEmpty() || !TableFiles::save(m_sequence.table(), path, &error)) {
        say(u"could not write the rows beside the journal either: "_qs + error);
        return {};
    }
    return path;
}

void LogSession::showStatus()
{
    const QString text = u"\r"_qs + QString::number(m_sequence.table().rowCount())
        + u" rows | last: "_qs + (m_lastReading.isEmpty() ? u"-"_qs : m_lastReading)
        + u" | dropped "_qs + QString::number(m_feed.dropped()) + u" | failed "_qs
        + QString::number(m_feed.failed()) + u"\x1b[K"_qs;
    writeStderr(text);
    m_statusShown = true;
}

void LogSession::clearStatus()
{
    if (!m_statusShown)
        return;
    writeStderr(u"\r\x1b[K"_qs);
    m_statusShown = false;
}

void LogSession::say(const QString &message)
{
    clearStatus();
    writeStderr(u"meterlog: "_qs + message + u'\n');
}
