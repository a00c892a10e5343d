/*
 * Keeps the monotonic clock and the stop-signal state for the run loop: the handler only records
 * the signal, the stop signals stay blocked except inside ppoll, and waitUntil sleeps to a
 * deadline while draining input from the pty.
 */
#include "SimSignals.h"

#include "SimOutput.h"

#include <algorithm>
#include <ctime>
#include <poll.h>

namespace {

// It is written from the signal handler, hence volatile sig_atomic_t; a later signal overwrites an
// earlier one.
volatile std::sig_atomic_t g_stopSignal = 0;

void onStopSignal(int signal)
{
    g_stopSignal = signal;
}

} // namespace

int stopSignal()
{
    return g_stopSignal;
}

qint64 nowNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void installSignalHandlers(sigset_t *waitMask)
{
    struct sigaction action
    {
    };
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(s, &action, nullptr);
        sigaddset(&stopSignals, s);
    }
    // Ignored so that a write to a broken pipe or socket returns EPIPE rather than ending the
    // process.
    signal(SIGPIPE, SIG_IGN);
    // Delivered only while waiting in ppoll, so none slips in between a check and a wait.
    sigprocmask(SIG_BLOCK, &stopSignals, waitMask);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigdelset(waitMask, s);
}

void waitUntil(Output &out, qint64 deadlineNs, const sigset_t &waitMask)
{
    const qint64 left = std::max<qint64>(0, deadlineNs - nowNs());
    const timespec timeout {time_t(left / 1'000'000'000), long(left % 1'000'000'000)};
    pollfd pfd {out.fd(), POLLIN, 0};
    // Without a pty the descriptor count is 0, so ppoll is only a timed sleep; for example, 1.5 s
    // left gives a timeout of {1, 500000000}.
    const int n = ppoll(&pfd, out.isPty() ? 1 : 0, &timeout, &waitMask);
    if (n > 0 && (pfd.revents & POLLIN))
        out.discardInput();
}
