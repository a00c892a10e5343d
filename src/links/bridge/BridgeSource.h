#pragma once

#include "links/MeterSource.h"
#include "links/bridge/BridgeLibrary.h"
#include "links/bridge/BridgePoll.h"

#include <QTimer>
#include <memory>
#include <vector>

// The USB bridge cable, driven through its maker's library. The library is loaded at the first
// open; the open sequence and the byte poll run on the poll's worker thread, which wakes this
// object when it has found something: each completed frame is handed on, an open that failed is
// told with its reason, and reads that fail for a while are told as a stall. The window never
// waits for the cable; the headless recorder may wait for the open's outcome (setOpenWait).
class BridgeSource : public MeterSource
{
    Q_OBJECT
public:
    BridgeSource();
    ~BridgeSource() override;

    // open() waits up to this long for the open sequence's outcome; 0 (the default): it does not
    // wait, and says Pending.
    void setOpenWait(int ms) { m_openWaitMs = ms; }

    Opening open(QString *reason) override;
    // Ends the reading after the read in progress and closes the bridge; what the poll completed
    // before is still handed on.
    void close() override;
    bool isOpen() const override { return m_running; }
    QString deviceName() const override { return u"the USB bridge cable"_qs; }

    // Takes what the worker found (`Timer1Timer`). A box shown for one result runs the event loop:
    // the results after it wait for the outer call, which takes them before it returns.
    void takeResults();
    // At the end: the reading ended and the bridge closed, what was completed before handed on,
    // and the worker ended. False when the library did not return from a call within
    // BridgePoll::ShutDownWaitMs: the worker is left to finish on its own.
    bool shutDown(QString *reason = nullptr) override;

private:
    bool ensurePoll(QString *reason);
    // The deadline by which a byte must have come, moved on by each check; not armed while
    // silence has been told or nothing is read.
    void watchSilence(int ms);
    void checkSilence();
    void take(const BridgePoll::Event &event);

    BridgeLibrary m_library;
    std::unique_ptr<BridgePoll> m_poll;
    // Taken with the open's outcome while open() waited, for the next takeResults().
    std::vector<BridgePoll::Event> m_held;
    quint32 m_session = 0; // the open whose results are taken
    int m_openWaitMs = 0;
    bool m_running = false;
    bool m_taking = false;
    QTimer m_silence;
};
