#pragma once

#include "TimeOfDay.h"
#include "pipeline/FrameSink.h"
#include "pipeline/HeadlessSequence.h"

#include <functional>

// The headless recorder's frame sink: every source's frames, with their assembler's verdict, to
// the headless sequence, through the same sink steps as the window's: a frame that is not
// accepted is dropped without being decoded, and a frame that fails at some step ends there while
// the next one starts afresh.
class FrameFeed : public FrameSink
{
public:
    // The frame, what became of it, and the failure of a failed frame. The sequence holds the
    // rest; the frame text is only valid during the call.
    using Listener = std::function<void(const QString &frame, Outcome outcome,
                                        const ConversionError *failure)>;

    explicit FrameFeed(HeadlessSequence &sequence)
        : m_sequence(sequence)
    {
    }

    void setListener(Listener listener) { m_listener = std::move(listener); }

    HeadlessSequence &sequence() { return m_sequence; }
    TimeOfDay &clock() { return m_clock; }
    qint64 frames() const { return m_frames; }
    qint64 dropped() const { return m_dropped; }
    qint64 failed() const { return m_failed; }

protected:
    void keep(const QString &frame) override;
    FrameDecoder::Result decode(const QString &frame) override;
    void report(const QString &frame, const ConversionError &failure) override;
    void dropped(const QString &frame) override;
    void decoded(const QString &frame) override;

private:
    HeadlessSequence &m_sequence;
    TimeOfDay m_clock;
    const QTime *m_now = nullptr;
    Listener m_listener;
    qint64 m_frames = 0;
    qint64 m_dropped = 0;
    qint64 m_failed = 0;
};
