#pragma once

#include <QtGlobal>
#include <csignal>

class Output;

// metersim's clock and its stop signals (SIGINT, SIGTERM, SIGHUP).

// The signal that asked the run to stop; 0 while none has.
int stopSignal();
// Now on the monotonic clock, in nanoseconds.
qint64 nowNs();
// Sets the stop signals' handler and blocks them outside the waits; *waitMask is the mask to
// wait with, under which they are delivered.
void installSignalHandlers(sigset_t *waitMask);
// Waits until the deadline, a stop signal, or input to discard.
void waitUntil(Output &out, qint64 deadlineNs, const sigset_t &waitMask);
