#pragma once

#include "plot/RecordingSummary.h"

#include <QObject>
#include <atomic>
#include <memory>
#include <thread>

class ReadingTable;

// Keeps a RecordingSummary of a reading table up to date as rows come. A few rows are read at
// once, where they are added; many (a file loaded, the first look at a long recording) are read
// on a thread of its own from a snapshot of the table, so the window stays free, and reported
// as they go. While that thread reads, the summary is its own: summary() is there again once
// busy() is false and ready() has been signalled.
class SummaryFeed : public QObject
{
    Q_OBJECT
public:
    // More rows than this waiting are read on the thread.
    static constexpr qsizetype ThreadRows = 100000;

    explicit SummaryFeed(const ReadingTable &table, QObject *parent = nullptr);
    // Stops a reading under way and waits for its thread.
    ~SummaryFeed() override;

    bool busy() const { return m_worker.joinable(); }
    const RecordingSummary &summary() const { return *m_summary; }
    RecordingSummary &summary() { return *m_summary; }

    // Reads the rows added since the last call: here, or on the thread when many.
    void refresh();
    // The table was emptied or replaced: the summary starts afresh (a unit chosen stays).
    void restart();

signals:
    // The thread has read rowsRead of rowsTotal rows.
    void progress(qsizetype rowsRead, qsizetype rowsTotal);
    // The summary holds every row the table had when it was last read.
    void ready();

private:
    void startThread();
    void threadDone();
    void stopThread();

    const ReadingTable &m_table;
    std::unique_ptr<RecordingSummary> m_summary = std::make_unique<RecordingSummary>();
    std::jthread m_worker;
    std::atomic<bool> m_cancel = false;
    std::atomic<qsizetype> m_rowsRead = 0;
    std::atomic<bool> m_progressPosted = false;
    // Asked for while the thread was reading.
    bool m_restartAsked = false;
};
