/*
 * Replays a file through the same assembly as the cables: open() schedules step(), which calls
 * replayNextBlock() and reschedules itself while that returns true, and each block goes to the
 * subclass's takeBlock(). At the end of the file finish() takes a last line without its line feed,
 * and end() closes the source and emits ended(), with an empty error on a clean end.
 */
#include "links/replay/ReplaySource.h"

#include "support/ReadingBatch.h"

#include <QTimer>

MeterSource::Opening ReplaySource::open(QString *reason)
{
    QString error;
    if (!m_file.open(m_path, &error)) {
        if (reason)
            *reason = error;
        return Opening::Failed;
    }
    m_open = true;
    // The first block is read after open() has returned.
    QTimer::singleShot(0, this, &ReplaySource::step);
    return Opening::Open;
}

void ReplaySource::close()
{
    m_open = false;
    m_file.close();
}

void ReplaySource::step()
{
    // One block per turn of the event loop.
    if (replayNextBlock())
        QTimer::singleShot(0, this, &ReplaySource::step);
}

bool ReplaySource::replayNextBlock()
{
    // A step still scheduled after close() stops here.
    if (!m_open)
        return false;
    QByteArrayView block;
    QString error;
    if (!m_file.readNextBlock(&block)) {
        error = m_file.error();
        // An empty error means the end of the file, not a read failure; only then is finish()
        // called.
        if (error.isEmpty())
            finish(&error);
        end(error);
        return false;
    }
    if (!takeBlock(block, &error)) {
        end(error);
        return false;
    }
    return true;
}

void ReplaySource::end(const QString &error)
{
    // Closed before ended() is emitted, so its receivers find the source closed.
    close();
    Q_EMIT ended(error);
}

bool CaptureReplay::takeBlock(QByteArrayView block, QString *)
{
    const ReadingBatch::Scope batch;
    m_framing.feed(block,
                   [this](const QString &frame, bool accepted) { deliverFrame(frame, accepted); });
    return true;
}

void HidReportReplay::takeReport(QByteArrayView data)
{
    m_assembler.feed(data, [this](const QString &frame) {
        deliverFrame(frame, HidBurstAssembler::plausible(frame));
    });
}

bool HidReportReplay::takeBlock(QByteArrayView block, QString *error)
{
    const ReadingBatch::Scope batch;
    // The report identifier is not used; only the data bytes are assembled.
    if (m_reader.feed(block, [this](quint8, QByteArrayView data) { takeReport(data); }))
        return true;
    *error = m_reader.error();
    return false;
}

bool HidReportReplay::finish(QString *error)
{
    // The last line may lack its line feed.
    if (m_reader.finish([this](quint8, QByteArrayView data) { takeReport(data); }))
        return true;
    *error = m_reader.error();
    return false;
}
