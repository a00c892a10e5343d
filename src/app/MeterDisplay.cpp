/*
 * Implements the window's frame sink and the hooks of its per-frame sequence. As a FrameSink it
 * stores each completed frame in the shared DisplayState and the echo label, decodes it by running
 * the FrameSequence on that stored frame, and reports a conversion failure's message through
 * ErrorReport. While it runs, the sequence calls the hook methods below one step at a time: the
 * watchdog, the panel texts, the bar scale, the alarms and min/max tracker, the needle, the recall
 * clock, the bar and the chart. Panel and dial changes are committed once, after the sequence
 * returns.
 */
#include "app/MeterDisplay.h"

#include "chart/AlarmLimits.h"
#include "chart/AnalogDial.h"
#include "chart/ChartControl.h"
#include "links/LinkWatchdog.h"
#include "meter/BarGraph.h"
#include "meter/LcdPanel.h"
#include "recording/ReadingRecorder.h"
#include "recording/SamplingClock.h"
#include "support/Clock.h"
#include "support/ErrorReport.h"
#include "support/LocaleTexts.h"

#include <QLabel>
#include <QToolButton>

MeterDisplay::MeterDisplay(const Controls &controls, DisplayState &state, Clock &clock,
                           ErrorReport &errors, const Parts &parts)
    : m_controls(controls)
    , m_state(state)
    , m_clock(clock)
    , m_errors(errors)
    , m_parts(parts)
    , m_sequence(state, parts.recorder.rules())
{
}

void MeterDisplay::keep(const QString &frame)
{
    keepFrame(frame);
}

void MeterDisplay::keepFrame(const QString &frame)
{
    m_state.ReadingFrame = frame;
    m_controls.USBtxt->setText(frame);
}

// The argument is ignored: the sequence reads m_state.ReadingFrame, so keep must have stored the
// frame before decode is called.
FrameDecoder::Result MeterDisplay::decode(const QString &)
{
    return LcdDisplayGostel();
}

void MeterDisplay::report(const QString &, const ConversionError &failure)
{
    m_errors.report(failure.message());
}

FrameDecoder::Result MeterDisplay::LcdDisplayGostel()
{
    // A null QTime is handed in, and this object serves as the hooks the sequence calls back at
    // each step.
    const FrameDecoder::Result result = m_sequence.run(m_state.ReadingFrame, QTime(), this);
    // Whatever step the frame reached, the panel shows what the steps before it set.
    m_controls.Panel1->commit();
    m_controls.KD1->commit();
    return result;
}

void MeterDisplay::frameStarted()
{
    m_parts.watchdog.frameArrived();
}

// The reading is not used here. The panel is blanked, then given the clock text and the echo of
// the stored frame again.
void MeterDisplay::textsCleared(const Reading &)
{
    LcdPanel &panel = *m_controls.Panel1;
    panel.blank();
    panel.setClockText(LocaleTexts::clockLabelText(m_clock.now(), m_state.TimeSeparatorText));
    m_controls.USBtxt->setText(m_state.ReadingFrame);
    panel.showSend();
}

void MeterDisplay::functionDecoded(const Reading &r)
{
    // The function markers are shown only when the decoded reading marks them valid; otherwise the
    // panel keeps what blank left.
    if (r.markersValid)
        m_controls.Panel1->showFunction(r);
}

void MeterDisplay::flagsDecoded(const Reading &r)
{
    m_controls.Panel1->showFlags(r);
}

void MeterDisplay::signDecoded(const Reading &r)
{
    m_controls.Panel1->showDecimalPoint(r.decimalPoint);
    m_controls.Panel1->setDigits(r.digitTexts);
}

void MeterDisplay::scaleSelected(const DisplayValues::Scale &scale)
{
    m_controls.PBar2->setMaximum(scale.barMaximum);
}

void MeterDisplay::valueComputed(const Reading &r)
{
    // The alarm compares the numeric value, while the min/max tracker works from the shown texts
    // and the unit.
    m_parts.limits.alarmTest(r.numericValue);
    m_parts.limits.trackMinMax(r.valueText, r.unitText, r.functionText);
}

void MeterDisplay::needleReset(const DialScale &scale)
{
    // The dial is set up again before the needle is placed at the scale's offset.
    m_controls.KD1->KDsetup(1);
    m_controls.KD1->KDrun(scale.needleOffset);
}

void MeterDisplay::needleMoved(int position)
{
    m_controls.KD1->KDrun(position);
}

FrameDecoder::Result MeterDisplay::recallClock(QTime &time)
{
    // A result that tests true is a failure: it ends the step and leaves time unchanged. On
    // success, time takes the recorder's record time and an empty result is returned.
    if (FrameDecoder::Result failure = m_parts.sampling.advanceRecallClock())
        return failure;
    time = m_parts.recorder.recordTime();
    return {};
}

void MeterDisplay::barMoved(int position)
{
    m_controls.PBar2->setValue(position);
}

void MeterDisplay::charted(int value)
{
    // The value that AppendValue returns is written to the chart's page indicator button.
    m_controls.Bt10->setText(QString::number(m_parts.chart.AppendValue(double(value))));
}
