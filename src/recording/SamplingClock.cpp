/*
 * Connects the sampling-interval and recall-clock controls to the record state. A shared event
 * filter keeps the filtered edits to typed digits, checks the three start-time edits when a key is
 * released, and rereads them when the recall box loses focus. The Trecord timer runs while the
 * RecordSI box is checked, and each tick runs down the recorder's sampling countdown. While the
 * recall box is checked, each reading moves the recall clock on by the TimeInt interval; otherwise
 * the time of day is used. Conversion failures go to ErrorReport rather than stopping anything.
 */
#include "recording/SamplingClock.h"

#include "meter/ReadingState.h"
#include "recording/ReadingRecorder.h"
#include "recording/RecordState.h"
#include "support/Clock.h"
#include "support/ErrorReport.h"
#include "support/LocaleTexts.h"
#include "support/Prompts.h"
#include "support/StrictInt.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <limits>

namespace {

// The edits of the start time with the largest value each may hold.
struct StartField
{
    QLineEdit *edit;
    qint32 *field;
    qint32 maximum;
};

} // namespace

SamplingClock::SamplingClock(const Controls &controls, RecordState &state,
                             const ReadingState &reading, Prompts &prompts, Clock &clock,
                             ErrorReport &errors, ReadingRecorder &recorder)
    : m_controls(controls)
    , m_state(state)
    , m_reading(reading)
    , m_prompts(prompts)
    , m_clock(clock)
    , m_errors(errors)
    , m_recorder(recorder)
{
    // The filter is installed here so that RecallCheckExit can run when the box loses focus;
    // eventFilter keeps the check box out of the digit check.
    m_controls.RecallCheck->installEventFilter(this);
}

void SamplingClock::report(const FrameDecoder::Result &failure)
{
    if (failure)
        m_errors.report(failure->message());
}

void SamplingClock::filterDigits(QLineEdit *edit)
{
    edit->installEventFilter(this);
}

bool SamplingClock::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true swallows the key. Every other event goes on to the base filter, so the edits
    // still handle it normally.
    if (event->type() == QEvent::KeyPress && watched != m_controls.RecallCheck)
        return RecordSITimeKeyPress(static_cast<QKeyEvent *>(event));
    if (event->type() == QEvent::KeyRelease
        && (watched == m_controls.TimeH || watched == m_controls.TimeM
            || watched == m_controls.TimeS))
        TimeHKeyUp();
    else if (event->type() == QEvent::FocusOut && watched == m_controls.RecallCheck)
        RecallCheckExit();
    return QObject::eventFilter(watched, event);
}

void SamplingClock::RecordSITimeChange()
{
    // Whichever edit changed, the countdown comes from the interval edit.
    report(m_recorder.reloadSampleCountdown());
}

bool SamplingClock::RecordSITimeKeyPress(QKeyEvent *event)
{
    // Only keys that type a character are judged; moving the cursor or deleting stays free.
    const QString text = event->text();
    // Keys that type nothing, and Delete and Tab, are let through so editing and moving focus
    // still work.
    if (text.isEmpty() || event->key() == Qt::Key_Delete || event->key() == Qt::Key_Tab
        || event->key() == Qt::Key_Backtab)
        return false;
    if (event->key() == Qt::Key_Backspace)
        return false;
    // A single digit passes; any other typed character brings up the warning and is dropped.
    if (text.size() == 1 && text[0] >= u'0' && text[0] <= u'9')
        return false;
    m_prompts.warningCancel(m_controls.dialogParent, u"Please input number 0-9"_qs);
    return true;
}

void SamplingClock::RecordSIClick()
{
    if (m_controls.RecordSI->isChecked())
        m_controls.Trecord->start();
    else
        m_controls.Trecord->stop();
}

void SamplingClock::TrecordTimer()
{
    m_recorder.rules().tick();
}

FrameDecoder::Result SamplingClock::readStartTime()
{
    RecallClock &clock = m_state.recall;
    // Each edit is stored as soon as it converts, so a failure in the minute edit leaves the new
    // hour already in the clock and the second unchanged. No range is checked here.
    for (const auto &[edit, field] :
         {std::pair {m_controls.TimeH, &clock.hour}, std::pair {m_controls.TimeM, &clock.minute},
          std::pair {m_controls.TimeS, &clock.second}}) {
        const std::optional<qint32> value = strictToInt(edit->text());
        if (!value)
            return ConversionError {edit->text()};
        *field = *value;
    }
    return {};
}

void SamplingClock::RecallCheckClick()
{
    const bool on = m_controls.RecallCheck->isChecked();
    // Checking starts the clock at 00:00:00; unchecking sets it to 23:59:59.
    m_controls.TimeH->setText(on ? u"00"_qs : u"23"_qs);
    m_controls.TimeM->setText(on ? u"00"_qs : u"59"_qs);
    m_controls.TimeS->setText(on ? u"00"_qs : u"59"_qs);
    report(readStartTime());
}

void SamplingClock::RecallCheckExit()
{
    report(readStartTime());
}

void SamplingClock::TimeHKeyUp()
{
    RecallClock &clock = m_state.recall;
    // The maxima keep the clock within a day, 23:59:59.
    const StartField fields[] = {{m_controls.TimeH, &clock.hour, 23},
                                 {m_controls.TimeM, &clock.minute, 59},
                                 {m_controls.TimeS, &clock.second, 59}};
    for (const StartField &f : fields) {
        const std::optional<qint32> value = strictToInt(f.edit->text());
        // A non-number stops the check, and the edits after it are not looked at.
        if (!value) {
            report(ConversionError {f.edit->text()});
            return;
        }
        if (*value <= f.maximum) {
            *f.field = *value;
            continue;
        }
        // Here the edit is reset to 00 but the field keeps its earlier value; the loop then goes
        // on to the next edit.
        m_prompts.information(m_controls.dialogParent, u"Input error!"_qs);
        f.edit->setText(u"00"_qs);
    }
}

FrameDecoder::Result SamplingClock::advanceRecallClock()
{
    if (!m_controls.RecallCheck->isChecked()) {
        // The time comes from the injected Clock rather than the system.
        m_state.RecallTime = m_clock.now().time();
        return {};
    }
    const std::optional<qint32> interval = strictToInt(m_controls.TimeInt->text());
    if (!interval)
        return ConversionError {m_controls.TimeInt->text()};
    // For example 23:59:50 with an interval of 15 gives 00:00:05.
    m_state.recall.advance(*interval);
    m_state.RecallTime = m_state.recall.time();
    return {};
}

void SamplingClock::RecallDataTestClick()
{
    // A failed interval adds no row and leaves RecordNo as it was.
    if (FrameDecoder::Result failure = advanceRecallClock()) {
        report(failure);
        return;
    }
    const Reading &r = m_reading.reading;
    ReadingTable::Row row;
    row.value = r.valueText;
    row.nval = qint32(r.numericValue);
    row.time = LocaleTexts::recordTimeText(m_state.RecallTime, m_reading.TimeSeparatorText);
    row.no = m_state.counters.RecordNo;
    // RecordNo stops at the largest qint32 rather than wrapping, the same way take() treats it.
    if (m_state.counters.RecordNo < std::numeric_limits<qint32>::max())
        ++m_state.counters.RecordNo;
    row.dcAc = r.functionText;
    row.unit = r.unitText;
    row.autoText = r.autoText;
    m_recorder.appendTestRow(row);
}
