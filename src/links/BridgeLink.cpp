/*
 * Runs the USB bridge link. Checking the USB button opens the MeterSource, and each frame it
 * delivers goes straight to the frame sink with its accepted flag. A failed open or a lost source
 * refuses the link, which stops it and then tells the user why. A stall tells the watchdog the
 * link is lost and explains it in the button's tooltip; resuming clears the tooltip. Timer1
 * collects the source's results, and takeDown stops the link and then shuts the source down.
 */
#include "links/BridgeLink.h"

#include "links/LinkWatchdog.h"
#include "pipeline/FrameSink.h"
#include "support/Prompts.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

BridgeLink::BridgeLink(const Controls &controls, FrameSink &sink, Prompts &prompts,
                       LinkWatchdog &watchdog, LinkSet &links)
    : m_controls(controls)
    , m_sink(sink)
    , m_prompts(prompts)
    , m_watchdog(watchdog)
    , m_links(links)
{
    m_source.setOnFrame(
        [this](const QString &frame, bool accepted) { m_sink.take(frame, accepted); });
    // The link set hears that this link is starting only when the source reports it opened, not
    // when the open is asked for.
    connect(&m_source, &MeterSource::opened, this, [this] { m_links.starting(this); });
    connect(&m_source, &MeterSource::openFailed, this, &BridgeLink::refuse);
    // Only a library that breaks a call's terms loses the bridge: it is not read again.
    connect(&m_source, &MeterSource::lost, this, [this](const QString &reason) {
        refuse(u"Reading the USB bridge cable stopped: "_qs + reason + u'.');
    });
    connect(&m_source, &MeterSource::stalled, this, [this] {
        m_watchdog.linkLost();
        m_controls.USB->setToolTip(
            u"The bridge cable has given no byte for %1 s: unplugged, or the meter is off"_qs.arg(
                BridgePoll::Timings().failingAfterMs / 1000));
    });
    connect(&m_source, &MeterSource::resumed, this,
            [this] { m_controls.USB->setToolTip(QString()); });
}

BridgeLink::~BridgeLink() = default;

QString BridgeLink::stopText()
{
    return u"\u6D4B\u8BD5\u7ED3\u675F"_qs;
}

bool BridgeLink::showsRunning() const
{
    return m_controls.USB->isChecked();
}

void BridgeLink::USBClick()
{
    if (!m_controls.USB->isChecked()) {
        stopSteps();
        return;
    }
    m_running = true;
    // The last refusal is forgotten, so a fresh start carries no earlier reason.
    m_lastRefusal.clear();
    usb_dllClick();
}

void BridgeLink::usb_dllClick()
{
    QString reason;
    // Only an open that fails at once is refused here, with the reason the open filled in.
    if (m_source.open(&reason) == MeterSource::Opening::Failed)
        refuse(reason);
}

void BridgeLink::Timer1Timer()
{
    m_source.takeResults();
}

void BridgeLink::refuse(const QString &message)
{
    // The link stops before the box shows, so nothing it would read waits behind the box.
    m_lastRefusal = message;
    stop();
    m_prompts.information(m_controls.dialogParent, message);
}

void BridgeLink::stop()
{
    // stopSteps leaves the check state alone, so the button is unchecked here; USBClick's
    // unchecked path skips this because the user already unchecked it.
    m_controls.USB->setChecked(false);
    stopSteps();
}

void BridgeLink::stopSteps()
{
    m_running = false;
    m_controls.Memo3->setPlainText(stopText());
    m_controls.Timer1->stop();
    m_controls.USB->setToolTip(QString());
    m_source.close();
}

void BridgeLink::updatedeviceClick()
{
    m_controls.cmbDevice->clear();
}

void BridgeLink::takeDown()
{
    stopSteps();
    // The source is closed by stopSteps before it is shut down.
    m_source.shutDown();
}
