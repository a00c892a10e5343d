/*
 * Runs one frame through a fixed order of steps: decode into the shared Reading, select the scale,
 * compute the numeric value, place the needle, stamp the time, decide charting, record, place the
 * bar, then chart. The first failing step returns its Result and no later step runs, so members
 * from earlier steps keep this frame's values while the rest keep older ones. Hooks let a window
 * follow each step. Without hooks, the empty NoHooks stands in, and the template keeps both paths
 * identical.
 */
#include "pipeline/FrameSequence.h"

#include "recording/TableRecorder.h"

namespace {

// The hooks of a sequence that shows nothing.
struct NoHooks
{
    void frameStarted() { }
    void scaleSelected(const DisplayValues::Scale &) { }
    void valueComputed(const Reading &) { }
    void needleReset(const DialScale &) { }
    void needleMoved(int) { }
    // Succeeds without touching the time, so a run without hooks records with the caller's time of
    // day.
    FrameDecoder::Result recallClock(QTime &) { return {}; }
    void barMoved(int) { }
    void charted(int) { }
};

} // namespace

FrameSequence::FrameSequence(DisplayState &state, TableRecorder &recorder)
    : m_state(state)
    , m_recorder(recorder)
{
}

FrameDecoder::Result FrameSequence::run(QStringView frame, const QTime &timeOfDay, Hooks *hooks)
{
    // The flags are cleared first, so a frame that fails early reports neither charted nor
    // recorded.
    ++m_framesRun;
    m_charted = false;
    m_recorded = false;
    if (hooks)
        return runSteps(frame, timeOfDay, *hooks, hooks);
    NoHooks none;
    return runSteps(frame, timeOfDay, none, nullptr);
}

template<class StepHooks>
FrameDecoder::Result FrameSequence::runSteps(QStringView frame, QTime time, StepHooks &hooks,
                                             FrameDecoder::StepWatcher *watcher)
{
    using namespace FrameDecoder;
    // A reference into the shared state, so decoding updates in place the reading the other parts
    // read.
    Reading &r = m_state.reading;

    hooks.frameStarted();
    if (Result failure = decodeTexts(r, frame, m_state.DecimalSeparatorText, watcher))
        return failure;

    DisplayValues::Scale scale = DisplayValues::selectScale(r);
    m_state.scaleCode = std::move(scale.scaleCode);
    m_state.dialScale = scale.dialScale;
    m_barMaximum = scale.barMaximum;
    hooks.scaleSelected(scale);
    if (Result failure = computeNumericValue(r, m_state.dialScale.fullScale))
        return failure;
    hooks.valueComputed(r);

    hooks.needleReset(m_state.dialScale);
    // The scale's code was moved into the state, so the scale is rebuilt from the stored copies.
    const DisplayValues::Scale current {m_state.scaleCode, m_state.dialScale, m_barMaximum};
    if (Result failure = DisplayValues::needlePosition(r, current, m_needlePosition))
        return failure;
    hooks.needleMoved(m_needlePosition);

    // A reading the recall clock cannot stamp is neither recorded nor charted.
    if (Result failure = hooks.recallClock(time))
        return failure;
    // The chart takes the frames the record step would take, judged before that step changes
    // the key and the countdown it compares with.
    m_charted = DisplayValues::chartConditions(r, m_recorder.switches(), m_recorder.counters(),
                                               m_recorder.countdown());
    // Recording may change the key and countdown, so chartConditions must be judged before this
    // call; time may have been rewritten by the recall clock hook.
    if (Result failure = m_recorder.record(r, time, m_state.TimeSeparatorText))
        return failure;
    // The number is copied only for recorded frames, so m_recordedNo otherwise keeps the last
    // recorded frame's number.
    if (m_recorder.recorded()) {
        m_recorded = true;
        m_recordedNo = m_recorder.recordedNo();
    }

    if (Result failure = DisplayValues::barPosition(r, m_state.dialScale, m_barPosition))
        return failure;
    hooks.barMoved(m_barPosition);

    // An uncharted frame computes no chart value, leaving m_chartValue from an earlier frame.
    if (!m_charted)
        return {};
    if (Result failure = DisplayValues::chartValue(r, m_state.dialScale, m_chartValue))
        return failure;
    hooks.charted(m_chartValue);
    return {};
}
