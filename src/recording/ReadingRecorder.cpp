#include "recording/ReadingRecorder.h"

#include "chart/ChartControl.h"
#include "recording/GridSetup.h"
#include "support/Clock.h"
#include "support/Prompts.h"
#include "support/ReadingBatch.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <limits>
#include <utility>

ReadingRecorder::ReadingRecorder(const Controls &controls, RecordState &state, Prompts &prompts,
                                 Clock &clock, ChartControl &chart)
    : m_controls(controls)
    , m_state(state)
    , m_prompts(prompts)
    , m_clock(clock)
    , m_chart(chart)
    , m_grid(controls.DBGrid1, m_model)
{
    m_rules.setSwitchesSource([this] { return switches(); });
    m_rules.setTick(m_controls.Trecord);
    m_rules.onRowRecorded = [this] {
        rowTaken();
    };
    m_rules.onMemoryFull = [this] {
        stopOnFullMemory();
    };
    m_rules.onLimitReached = [this] {
        sayLimitReached();
    };
    m_rules.setJournal(&m_journal);
    m_journal.onFailed = [this](const QString &reason) {
        showJournalNotice(reason);
    };
}

QString ReadingRecorder::limitReachedText(qint32 limit)
{
    return u"The record limit of %1 rows is reached; choose a larger limit in the Record menu "
           "or press New to start a new table."_qs.arg(limit);
}

ReadingRecorder::~ReadingRecorder()
{
    m_journal.discard();
    dropHeldLeftovers();
}

void ReadingRecorder::markSaved()
{
    m_unsaved = false;
    m_journal.discard();
    dropHeldLeftovers();
}

void ReadingRecorder::showJournalNotice(const QString &reason)
{
    // A notice the reading path never waits on: recording goes on behind it.
    m_prompts.notice(m_controls.dialogParent,
                     u"Recording goes on, but the rows are no longer kept safe against a crash "
                     "until the table is saved. The journal could not be written ("_qs
                         + reason + u")."_qs);
}

void ReadingRecorder::offerJournalRestore()
{
    std::vector<RecordJournal::Leftover> leftovers
        = RecordJournal::findLeftovers(m_journal.folder());
    if (leftovers.empty())
        return;
    qsizetype rows = 0;
    for (const RecordJournal::Leftover &l : leftovers)
        rows += l.rows();
    const QLocale locale;
    const QString when = locale.toString(leftovers.back().lastModified(), QLocale::ShortFormat);
    const QString runs = leftovers.size() == 1
        ? QString(u"A recording that ended without being saved (last row at "_qs + when + u')')
        : QString::number(leftovers.size())
            + u" recordings that ended without being saved (the last at "_qs + when + u")"_qs;
    const QString question = runs + u" left "_qs + QString::number(rows)
        + (rows == 1 ? u" row"_qs : u" rows"_qs)
        + u".\nRestore them into the table? No deletes them."_qs;
    if (!m_prompts.question(m_controls.dialogParent, question)) {
        for (RecordJournal::Leftover &l : leftovers)
            l.remove();
        return;
    }
    restoreLeftovers(leftovers);
}

void ReadingRecorder::restoreLeftovers(std::vector<RecordJournal::Leftover> &leftovers)
{
    RecordCounters &counters = m_state.counters;
    QStringList unreadable;
    // An old journal goes only once its rows are on the disk in this run's own; until then this
    // file holds none of them, so a crash never offers a row twice.
    const qint64 before = m_journal.mark();
    std::vector<RecordJournal::Leftover> copied;
    std::vector<RecordJournal::Leftover> damaged;
    qint64 lastNumber = 0;
    for (RecordJournal::Leftover &leftover : leftovers) {
        ReadingTable rows;
        QString error;
        const bool whole = RecordJournal::read(rows, leftover.path(), &error);
        bool stored = true;
        for (qsizetype i = 0; i < rows.rowCount() && stored; ++i) {
            const ReadingTable::Row row = rows.row(i);
            // As if recorded now: counted, journalled again, and numbered on from the last.
            stored = m_rules.appendOutsideRules(row);
            if (!stored)
                break;
            ++counters.RecordedCount;
            if (row.no)
                lastNumber = std::max<qint64>(lastNumber, *row.no);
        }
        if (rows.rowCount() > 0)
            m_unsaved = true;
        if (!stored)
            break; // memory ran short; the rest stays on disk for a later run
        if (whole) {
            copied.push_back(std::move(leftover));
        } else {
            unreadable.append(error);
            damaged.push_back(std::move(leftover));
        }
    }
    // The numbers go on after the largest restored, as far as the No field reaches.
    if (lastNumber >= counters.RecordNo) {
        if (lastNumber >= std::numeric_limits<qint32>::max()) {
            counters.RecordNo = std::numeric_limits<qint32>::max();
            m_prompts.notice(m_controls.dialogParent, numbersUsedUpText());
        } else {
            counters.RecordNo = qint32(lastNumber + 1);
        }
    }
    m_journal.sync();
    if (m_journal.failed()) {
        // Not safe in this run's journal: the old ones stay as they are, held until the rows
        // are saved or dropped, and this journal gives back what it took of them.
        m_journal.rollBack(before);
        QStringList kept;
        for (auto [group, held] :
             {std::pair {&copied, &m_heldLeftovers}, std::pair {&damaged, &m_heldDamaged}}) {
            for (RecordJournal::Leftover &l : *group) {
                kept.append(l.path());
                held->push_back(std::move(l));
            }
        }
        m_prompts.notice(m_controls.dialogParent,
                         u"The restored rows could not be kept in this run's journal; the "
                         "journals they came from are kept until the table is saved:\n"_qs
                             + kept.join(u'\n'));
    } else {
        for (RecordJournal::Leftover &l : copied)
            l.remove();
        for (size_t i = 0; i < damaged.size(); ++i) {
            // Not offered again with the same rows; kept for whoever wants to look.
            damaged[i].setAside();
            unreadable[qsizetype(i)] += u" (kept as "_qs + damaged[i].path() + u')';
        }
    }
    m_model.rowsAppended();
    if (m_table.rowCount() > 0)
        m_grid.followNewestRow();
    if (!unreadable.isEmpty())
        m_prompts.information(m_controls.dialogParent,
                              u"The rows before a damaged line were restored:\n"_qs
                                  + unreadable.join(u'\n'));
}

QString ReadingRecorder::numbersUsedUpText()
{
    return u"The restored rows are numbered up to %1, the largest number the No column holds; "
           "rows recorded after them take that number too. Save the table and press New to "
           "number from 1 again."_qs.arg(std::numeric_limits<qint32>::max());
}

void ReadingRecorder::dropHeldLeftovers()
{
    for (RecordJournal::Leftover &l : m_heldLeftovers)
        l.remove();
    m_heldLeftovers.clear();
    // What followed the damage was never restored: kept for whoever wants to look.
    for (RecordJournal::Leftover &l : m_heldDamaged)
        l.setAside();
    m_heldDamaged.clear();
}

void ReadingRecorder::setRecordLimit(QAction *item, qint32 limit)
{
    m_state.counters.RecordLimit = limit;
    for (QAction *a : m_controls.limitItems)
        a->setChecked(a == item);
}

void ReadingRecorder::N10001Click()
{
    setRecordLimit(m_controls.limitItems[0], 1000);
}

void ReadingRecorder::N50001Click()
{
    setRecordLimit(m_controls.limitItems[1], 5000);
}

void ReadingRecorder::N100001Click()
{
    setRecordLimit(m_controls.limitItems[2], 10000);
}

void ReadingRecorder::N500001Click()
{
    setRecordLimit(m_controls.limitItems[3], 50000);
}

void ReadingRecorder::N1000001Click()
{
    setRecordLimit(m_controls.limitItems[4], 100000);
}

void ReadingRecorder::limitessClick()
{
    // "limitless" is a large bound, not an unbounded table.
    setRecordLimit(m_controls.limitItems[5], 10000000);
}

std::optional<ConversionError> ReadingRecorder::reloadSampleCountdown()
{
    return m_rules.reloadCountdown(m_controls.RecordSITime->text());
}

RecordSwitches ReadingRecorder::switches() const
{
    return {m_controls.RecordSI->isChecked(), m_controls.RepeatSet->isChecked(),
            m_controls.RecordSITime->text()};
}

QTime ReadingRecorder::recordTime() const
{
    return m_controls.RecallCheck->isChecked() ? m_state.RecallTime : m_clock.now().time();
}

void ReadingRecorder::rowTaken()
{
    m_unsaved = true;
    // The grid takes in the rows of frames that came together, and follows them, once.
    ReadingBatch::atEnd(this, [this] { m_grid.followNewestRow(); });
}

void ReadingRecorder::stopOnFullMemory()
{
    // Shown after the reading's handler has returned, like every report from a link's handler.
    QTimer::singleShot(0, this, [this] {
        m_prompts.information(
            m_controls.dialogParent,
            u"Not enough memory for more rows: recording has stopped. Save the table, then "
            "press New to record again."_qs);
    });
}

void ReadingRecorder::sayLimitReached()
{
    // Not modal, and after the reading's handler: the readings go on meanwhile (the chart
    // still takes them).
    QTimer::singleShot(0, this, [this, limit = m_state.counters.RecordLimit] {
        m_prompts.notice(m_controls.dialogParent, limitReachedText(limit));
    });
}

void ReadingRecorder::appendTestRow(const ReadingTable::Row &row)
{
    if (!m_rules.appendOutsideRules(row))
        return;
    m_unsaved = true;
    m_grid.followNewestRow();
}

QString ReadingRecorder::deleteQuestion()
{
    return u"The rows recorded are not saved. Delete them all?"_qs;
}

void ReadingRecorder::RecordNewClick()
{
    // Rows not saved yet go only after a Yes, as on closing the window or opening a packet.
    if (m_unsaved && m_table.rowCount() > 0
        && !m_prompts.question(m_controls.dialogParent, deleteQuestion()))
        return;
    m_prompts.information(m_controls.dialogParent, u" Record deleted "_qs);
    if (m_table.rowCount() > 0) {
        m_table.clear();
        m_model.tableReset();
    }
    m_state.counters.RecordNo = 1;
    m_state.counters.RecordedCount = 0;
    m_unsaved = false;
    m_journal.discard();
    dropHeldLeftovers();
    m_rules.clearMemoryFull();
    // The page indicator follows the chart back to its first page.
    m_controls.Bt10->setText(QString::number(m_chart.ClearChart()));
}

void ReadingRecorder::createTable()
{
    m_table.clear();
    m_model.tableReset();
    m_unsaved = false;
    m_journal.discard();
    dropHeldLeftovers();
}

void ReadingRecorder::closeTable()
{
    createTable();
}
