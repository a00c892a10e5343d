#include "links/bridge/BridgeSource.h"

#include "support/ReadingBatch.h"

#include <QDeadlineTimer>
#include <optional>

BridgeSource::BridgeSource()
{
    m_silence.setSingleShot(true);
    connect(&m_silence, &QTimer::timeout, this, &BridgeSource::checkSilence);
}

void BridgeSource::watchSilence(int ms)
{
    if (m_running && ms > 0)
        m_silence.start(ms);
    else
        m_silence.stop();
}

void BridgeSource::checkSilence()
{
    if (m_poll && m_running)
        watchSilence(m_poll->checkSilence());
}

BridgeSource::~BridgeSource()
{
    // The poll goes before the library it calls (the members' order), and calls nothing after.
    if (m_poll)
        m_poll->shutDown(BridgePoll::ShutDownWaitMs);
}

bool BridgeSource::ensurePoll(QString *reason)
{
    if (m_poll)
        return true;
    if (m_library.load() != BridgeLibrary::Status::Loaded) {
        if (reason)
            *reason = m_library.message();
        return false;
    }
    m_poll = std::make_unique<BridgePoll>(m_library.functions());
    // On the worker's thread: only a note to take the results here. A note that arrives after
    // this object is gone is dropped with it.
    m_poll->setWake([this] {
        QMetaObject::invokeMethod(this, &BridgeSource::takeResults, Qt::QueuedConnection);
    });
    return true;
}

MeterSource::Opening BridgeSource::open(QString *reason)
{
    if (!ensurePoll(reason))
        return Opening::Failed;
    m_running = true;
    m_held.clear();
    m_session = m_poll->start();
    if (m_openWaitMs <= 0)
        return Opening::Pending;

    // The open sequence's outcome comes first; reading may have begun behind it.
    std::optional<BridgePoll::OpenResult> outcome;
    const QDeadlineTimer deadline(m_openWaitMs);
    while (!outcome && m_poll->waitForEvents(int(deadline.remainingTime()))) {
        for (BridgePoll::Event &event : m_poll->takeEvents()) {
            if (event.session != m_session)
                continue;
            if (!outcome && event.kind == BridgePoll::Event::Kind::Open)
                outcome = event.open;
            else
                m_held.push_back(std::move(event));
        }
    }
    if (outcome && outcome->opened()) {
        watchSilence(m_poll->timings().failingAfterMs);
        // What came behind the outcome is taken from the event loop, with what follows.
        if (!m_held.empty())
            QMetaObject::invokeMethod(this, &BridgeSource::takeResults, Qt::QueuedConnection);
        return Opening::Open;
    }
    if (reason)
        *reason = outcome
            ? outcome->message()
            : u"The USB bridge cable did not answer within %1 s."_qs.arg(m_openWaitMs / 1000);
    m_running = false;
    m_poll->stop();
    m_held.clear();
    return Opening::Failed;
}

void BridgeSource::takeResults()
{
    if (m_taking || !m_poll)
        return;
    m_taking = true;
    // The worker wakes this once for a queue it filled from empty: what it queued while a box
    // was open is taken here before returning.
    for (;;) {
        std::vector<BridgePoll::Event> events;
        events.swap(m_held);
        for (BridgePoll::Event &event : m_poll->takeEvents())
            events.push_back(std::move(event));
        if (events.empty())
            break;
        // The frames of one wake are shown together.
        const ReadingBatch::Scope batch;
        for (const BridgePoll::Event &event : events) {
            if (event.session == m_session && m_running)
                take(event);
        }
    }
    m_taking = false;
}

void BridgeSource::take(const BridgePoll::Event &event)
{
    constexpr int silentSeconds = BridgePoll::Timings().failingAfterMs / 1000;
    switch (event.kind) {
    case BridgePoll::Event::Kind::Open:
        if (event.open.opened()) {
            watchSilence(m_poll->timings().failingAfterMs);
            Q_EMIT opened();
        } else {
            // Stopped before it is told, so nothing it would read waits behind a box.
            m_running = false;
            m_poll->stop();
            Q_EMIT openFailed(event.open.message());
        }
        break;
    case BridgePoll::Event::Kind::Frame:
        deliverFrame(event.frame, event.accepted);
        break;
    case BridgePoll::Event::Kind::Failing:
        Q_EMIT stalled(u"the bridge cable has given no byte for %1 s"_qs.arg(silentSeconds));
        break;
    case BridgePoll::Event::Kind::Back:
        watchSilence(m_poll->timings().failingAfterMs);
        Q_EMIT resumed(u"the bridge cable delivers bytes again"_qs);
        break;
    case BridgePoll::Event::Kind::LibraryFault:
        m_running = false;
        m_silence.stop();
        m_poll->stop();
        Q_EMIT lost(event.frame + u"; the cable is not read any more"_qs);
        Q_EMIT gone();
        break;
    }
}

void BridgeSource::close()
{
    if (!m_running)
        return;
    m_running = false;
    m_silence.stop();
    if (m_poll)
        m_poll->stop();
}

bool BridgeSource::shutDown(QString *reason)
{
    if (!m_poll) {
        m_running = false;
        return true;
    }
    m_silence.stop();
    const bool ended = m_poll->shutDown(BridgePoll::ShutDownWaitMs);
    // What the bridge completed before it closed is still handed on.
    if (m_running)
        takeResults();
    m_running = false;
    if (!ended && reason)
        *reason = u"the bridge library did not return from a call within %1 s; it is left to "
                  "finish on its own"_qs.arg(BridgePoll::ShutDownWaitMs / 1000);
    return ended;
}
