#pragma once

#include "links/CableLink.h"
#include "links/bridge/BridgeSource.h"

class FrameSink;
class LinkWatchdog;
class Prompts;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QWidget;

// The USB bridge cable's button and texts. Its source loads the maker's library at the first
// start and reads the cable on a worker thread, which wakes the window when it has found
// something; `Timer1Timer` takes it: each completed frame to the frame sink, and an open that
// failed to an information box with the button up again. Another link that runs stops once the
// bridge has opened; a start that fails leaves it running.
class BridgeLink : public CableLink
{
    Q_OBJECT
public:
    struct Controls
    {
        QWidget *dialogParent = nullptr;
        QPushButton *USB = nullptr;
        QPlainTextEdit *Memo3 = nullptr;
        QComboBox *cmbDevice = nullptr;
        QTimer *Timer1 = nullptr; // stopped with the link; the worker's wake takes the results
    };

    BridgeLink(const Controls &controls, FrameSink &sink, Prompts &prompts, LinkWatchdog &watchdog,
               LinkSet &links);
    ~BridgeLink() override;

    // Starts or stops by the state "USB Connect " is in now.
    void USBClick();
    // The open sequence, on the worker; its outcome arrives with Timer1Timer.
    void usb_dllClick();
    void Timer1Timer();
    void updatedeviceClick();

    bool isRunning() const override { return m_running; }
    bool showsRunning() const override;
    void stop() override;
    // At exit: the stop text, the poll stopped, the bridge closed when one was opened, and the
    // worker ended.
    void takeDown() override;

    // The stop text, "test finished".
    static QString stopText();
    // What a start found, for the information box (empty while it opened or has not answered).
    QString lastRefusal() const { return m_lastRefusal; }

private:
    void stopSteps();
    void refuse(const QString &message);

    Controls m_controls;
    FrameSink &m_sink;
    Prompts &m_prompts;
    LinkWatchdog &m_watchdog;
    LinkSet &m_links;
    BridgeSource m_source;
    bool m_running = false;
    QString m_lastRefusal;
};
