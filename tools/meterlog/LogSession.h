#pragma once

#include "FrameFeed.h"
#include "LogOptions.h"
#include "StopSignals.h"
#include "links/MeterSource.h"
#include "pipeline/HeadlessSequence.h"
#include "recording/RecordJournal.h"

#include <QFile>
#include <QObject>
#include <QTimer>
#include <memory>

// One recording run: the source (a port, a cable or a replayed capture, all through one
// contract), the headless sequence, the sampling tick, the --json lines, the status line, and the
// rows written when the run ends.
class LogSession : public QObject
{
    Q_OBJECT
public:
    explicit LogSession(const LogOptions &options);
    ~LogSession() override;

    // Opens the outputs and the source and starts the run. Returns 0 when the run is under
    // way; otherwise the exit code, after saying what went wrong.
    int start();

Q_SIGNALS:
    // The run is over and its rows are written (or could not be).
    void finished(int exitCode);

private:
    bool checkOutFolder();
    bool openCapture();
    // The source the options name, not yet open.
    std::unique_ptr<MeterSource> makeSource() const;
    bool openSource();
    void connectSource();
    // Ends the source: the device closed, what it completed handed on.
    void shutDownSource();
    void onFrame(const QString &frame, FrameFeed::Outcome outcome, const ConversionError *failure);
    void writeJson(const QByteArray &line);
    // The --json lines of the frames so far, once their rows are in the journal's file.
    void writeJsonWaiting();
    void writeCapture(QByteArrayView bytes);
    void onStopSignal(int signal);
    void finish(int exitCode);
    int writeRows(int exitCode);
    // Where the rows go when --out cannot take them: beside the journal. Empty when that fails
    // too.
    QString writeFallback();
    // Where the rows are kept when no file took them: the journal, or as far as it got and a
    // file beside it for the rest; or how many are lost.
    void sayWhereRowsAreKept();
    void showStatus();
    void clearStatus();
    // A message on standard error, clear of the status line.
    void say(const QString &message);

    LogOptions m_options;
    HeadlessSequence m_sequence;
    RecordJournal m_journal {u"meterlog"_qs};
    FrameFeed m_feed {m_sequence};
    StopSignals m_signals;
    std::unique_ptr<MeterSource> m_source;
    QFile m_capture;
    QTimer m_tick;
    QTimer m_statusTimer;
    QTimer m_durationTimer;
    bool m_statusOnTerminal = false;
    bool m_statusShown = false;
    bool m_stdoutBroken = false;
    bool m_jsonFailed = false; // standard output failed for another reason than a closed pipe
    bool m_limitNoted = false;
    bool m_finished = false;
    QString m_lastReading;
    QByteArray m_jsonWaiting; // --json lines not yet written
};
