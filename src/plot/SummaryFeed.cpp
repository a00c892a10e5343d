#include "plot/SummaryFeed.h"

#include "recording/ReadingTable.h"

#include <QMetaObject>

SummaryFeed::SummaryFeed(const ReadingTable &table, QObject *parent)
    : QObject(parent)
    , m_table(table)
{
}

SummaryFeed::~SummaryFeed()
{
    stopThread();
}

void SummaryFeed::refresh()
{
    // The rows added meanwhile are read when the thread is done.
    if (busy())
        return;
    if (m_table.rowCount() < m_summary->rowCount())
        m_summary->clear();
    if (m_table.rowCount() - m_summary->rowCount() > ThreadRows) {
        startThread();
        return;
    }
    m_summary->update(m_table);
    emit ready();
}

void SummaryFeed::restart()
{
    if (busy()) {
        m_restartAsked = true;
        m_cancel = true;
        return;
    }
    m_summary->clear();
    refresh();
}

void SummaryFeed::startThread()
{
    m_cancel = false;
    m_rowsRead = m_summary->rowCount();
    const qsizetype total = m_table.rowCount();
    emit progress(m_rowsRead, total);
    // The thread owns the summary and a snapshot of the rows until it hands both back.
    m_worker
        = std::jthread([this, snapshot = m_table.snapshot(), summary = m_summary.get(), total] {
              summary->update(*snapshot, [this, total](qsizetype rows) {
                  m_rowsRead = rows;
                  // One report waiting at a time: the window draws the last figure when it can.
                  if (!m_progressPosted.exchange(true))
                      QMetaObject::invokeMethod(
                          this,
                          [this, total] {
                              m_progressPosted = false;
                              if (busy())
                                  emit progress(m_rowsRead, total);
                          },
                          Qt::QueuedConnection);
                  return !m_cancel;
              });
              QMetaObject::invokeMethod(this, &SummaryFeed::threadDone, Qt::QueuedConnection);
          });
}

void SummaryFeed::threadDone()
{
    if (!busy())
        return;
    m_worker.join();
    m_worker = {};
    if (m_restartAsked) {
        m_restartAsked = false;
        m_summary->clear();
    }
    // Rows that came while the thread read, or all of them afresh.
    refresh();
}

void SummaryFeed::stopThread()
{
    if (!busy())
        return;
    m_cancel = true;
    m_worker.join();
    m_worker = {};
}
