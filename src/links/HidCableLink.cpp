#include "links/HidCableLink.h"

#include "links/hid/HidCable.h"
#include "links/hid/HidDeviceController.h"
#include "pipeline/FrameSink.h"
#include "support/Prompts.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

QString hex2(unsigned value)
{
    return QString::number(value, 16).toUpper().rightJustified(2, u'0');
}

} // namespace

HidCableLink::HidCableLink(const Controls &controls, HidDeviceController *HidCtl,
                           const Sinks &sinks, Prompts &prompts, LinkSet &links)
    : m_controls(controls)
    , m_ctl(HidCtl)
    , m_sinks(sinks)
    , m_prompts(prompts)
    , m_links(links)
    , m_source(HidCtl)
{
    m_controls.Memo1->setMaximumBlockCount(MaxLogLines);
    m_controls.Memo2->setMaximumBlockCount(MaxLogLines);
    m_source.setOnFrame([this](const QString &frame, bool accepted) {
        if (m_sinksGone)
            return;
        FrameSink &sink = m_source.reportFamily() == HidCableSource::Family::Meter
            ? m_sinks.meter
            : m_sinks.otherFamily;
        sink.take(frame, accepted);
    });
    m_source.setOnBurst([this](const QString &byteText, const QString &lowDigits) {
        addLine(m_controls.Memo2, byteText);
        addLine(m_controls.Memo1, lowDigits);
    });
    m_source.setOnReport([this](quint8 reportId, QByteArrayView data, HidBurst::Report kind) {
        onReport(reportId, data, kind);
    });
}

HidCableLink::~HidCableLink()
{
    // A report a reader still hands over while it stops goes nowhere.
    m_sinksGone = true;
    m_source.close();
    if (!m_ctl)
        return;
    // The controller outlives nothing of ours: leave it no handler of this object.
    m_ctl->setOnEnumerate(nullptr);
    m_ctl->setOnArrival(nullptr);
    m_ctl->setOnRemoval(nullptr);
    m_ctl->setOnDeviceDataError(nullptr);
    m_ctl->setOnDeviceChange(nullptr);
}

void HidCableLink::takeDown()
{
    // At exit, while the sinks still stand: nothing is read any more, and a report a reader
    // hands over while it stops goes nowhere.
    m_sinksGone = true;
    stop();
}

void HidCableLink::attach()
{
    if (!m_ctl)
        return;
    m_ctl->setOnEnumerate({this, &HidCableLink::HidCtlEnumerate});
    m_ctl->setOnArrival({this, &HidCableLink::HidCtlArrival});
    m_ctl->setOnRemoval({this, &HidCableLink::HidCtlRemoval});
    m_ctl->setOnDeviceDataError({this, &HidCableLink::HidCtlDeviceDataError});
    m_ctl->setOnDeviceChange({this, &HidCableLink::HidCtlDeviceChange});
}

QString HidCableLink::DescribeHidDevice(HidDevice *device)
{
    return HidCable::describe(device);
}

HidDevice *HidCableLink::selectedDevice() const
{
    const int row = m_controls.DevListBox->currentRow();
    if (row < 0 || row >= m_entryDevices.size() || !m_controls.DevListBox->currentItem()
        || !m_controls.DevListBox->currentItem()->isSelected())
        return nullptr;
    return m_entryDevices[row];
}

void HidCableLink::returnAll()
{
    for (QPointer<HidDevice> &d : m_entryDevices) {
        if (d && m_ctl)
            m_ctl->ReturnDevice(d);
    }
    m_entryDevices.clear();
    m_controls.DevListBox->clear();
}

void HidCableLink::HidCtlDeviceChange(HidDeviceController *)
{
    m_controls.ReadBtn->setChecked(false);
    // A device returned below is never read again; what it left half-sent is forgotten.
    m_source.close();
    returnAll();
    if (m_ctl)
        m_ctl->ListDevices();
    bool cableListed = false;
    for (int i = 0; i < m_controls.DevListBox->count(); ++i) {
        QListWidgetItem *item = m_controls.DevListBox->item(i);
        if (item->text() == HidCable::name()) {
            m_controls.DevListBox->setCurrentItem(item);
            cableListed = true;
        }
    }
    showPresence(cableListed);
    if (!m_controls.USBCon->isChecked())
        return;
    // The link was reading: with the cable there again it goes on by itself (a cable plugged in
    // again has forgotten its speed); without it the button shows that nothing is read.
    HidDevice *cable = selectedDevice();
    if (cable && cable->ReadWriteAccess() && !m_sinksGone)
        startReading(cable);
    else
        m_controls.USBCon->setChecked(false);
}

void HidCableLink::showPresence(bool cableListed)
{
    if (!m_controls.status)
        return;
    if (m_controls.DevListBox->count() == 0)
        m_controls.status->setText(u"No HID device is present. Plug in the meter's USB cable."_qs);
    else if (!cableListed)
        m_controls.status->setText(
            u"None of the HID devices present is the meter's cable (\u201C"_qs + HidCable::name()
            + u"\u201D)."_qs);
    else
        m_controls.status->clear();
}

bool HidCableLink::HidCtlEnumerate(HidDevice *device, int index)
{
    m_controls.DevListBox->addItem(DescribeHidDevice(device));
    m_entryDevices.append(m_ctl ? m_ctl->TakeDeviceAt(index) : nullptr);
    return true;
}

void HidCableLink::HidCtlArrival(HidDevice *device)
{
    addHistory(u"Arrival of "_qs + DescribeHidDevice(device));
}

void HidCableLink::HidCtlRemoval(HidDevice *device)
{
    addHistory(u"Removal of "_qs + DescribeHidDevice(device));
}

void HidCableLink::HidCtlDeviceDataError(HidDevice *, quint32 error)
{
    const QString line = u"READ ERROR: "_qs + (m_ctl ? m_ctl->errorText(error) : QString())
        + u" ("_qs + QString::number(error, 16).toUpper() + u')';
    QListWidget *history = m_controls.HistoryListBox;
    // The same refusal again: one line with a count, not one line each.
    if (line == m_lastError && history->count() > 0
        && history->item(history->count() - 1)->text().startsWith(line)) {
        ++m_errorRepeats;
        history->item(history->count() - 1)
            ->setText(line + u" \u00D7"_qs + QString::number(m_errorRepeats));
        return;
    }
    m_lastError = line;
    m_errorRepeats = 1;
    addHistory(line);
}

void HidCableLink::noAccess(HidDevice *device)
{
    // The button goes up without a box; the history says why and what helps.
    addHistory(u"Cannot open "_qs + DescribeHidDevice(device) + u" ("_qs + device->path()
               + u") for reading and writing: "_qs + HidCable::accessAdvice());
}

void HidCableLink::ClearBtnClick()
{
    m_controls.HistoryListBox->clear();
    m_lastError.clear();
}

void HidCableLink::addHistory(const QString &line)
{
    QListWidget *history = m_controls.HistoryListBox;
    if (!line.startsWith(u"READ ERROR: "))
        m_lastError.clear();
    while (history->count() >= MaxLogLines)
        delete history->takeItem(0);
    history->addItem(line);
    history->setCurrentRow(history->count() - 1);
}

void HidCableLink::addLine(QPlainTextEdit *memo, const QString &line)
{
    memo->appendPlainText(line);
}

void HidCableLink::USBConClick()
{
    if (!m_controls.USBCon->isChecked()) {
        // Released: the device read stops, whichever entry is selected now, and the cable gets
        // its speed report again, as it did when pressed.
        m_controls.ReadBtn->setChecked(false);
        m_source.close();
        SetFeatureClick();
        return;
    }
    // A start that cannot read changes nothing else: the link that runs goes on running.
    HidDevice *device = selectedDevice();
    if (!device) {
        m_controls.USBCon->setChecked(false);
        notConnected();
        return;
    }
    if (!device->ReadWriteAccess()) {
        m_controls.USBCon->setChecked(false);
        noAccess(device);
        return;
    }
    m_links.starting(this);
    m_controls.ReadBtn->setChecked(false);
    m_source.burst().resetHidIdleReports();
    startReading(device);
}

void HidCableLink::startReading(HidDevice *device)
{
    m_source.close();
    if (m_controls.Brimlow->isChecked()) {
        m_source.setFamily(HidCableSource::Family::Meter);
        m_source.read(device, true, nullptr);
    } else {
        HidCableSource::sendSpeed(device);
    }
    logSpeed();
}

void HidCableLink::logSpeed()
{
    const QByteArray speed = HidCable::speedReport();
    QString line;
    for (int i = 1; i < speed.size(); ++i)
        line += hex2(quint8(speed[i])) + u' ';
    addHistory(line);
}

void HidCableLink::notConnected()
{
    m_prompts.information(m_controls.dialogParent,
                          u"USB interface cable is not securely connected, please check and "
                          "re-try."_qs);
}

void HidCableLink::SetFeatureClick()
{
    HidDevice *device = selectedDevice();
    if (!device) {
        // Raised before the box shows: a cable plugged in while it is open is not read behind it.
        m_controls.USBCon->setChecked(false);
        m_source.close();
        notConnected();
        return;
    }
    HidCableSource::sendSpeed(device);
    logSpeed();
}

void HidCableLink::ReadBtnClick()
{
    if (!m_controls.ReadBtn->isChecked()) {
        m_source.close();
        return;
    }
    HidDevice *device = selectedDevice();
    if (!device) {
        m_controls.ReadBtn->setChecked(false);
        return;
    }
    if (!device->ReadWriteAccess()) {
        m_controls.ReadBtn->setChecked(false);
        noAccess(device);
        return;
    }
    m_links.starting(this);
    m_controls.USBCon->setChecked(false);
    m_source.setFamily(HidCableSource::Family::Ferrant);
    m_source.read(device, false, nullptr);
}

void HidCableLink::HidReportToFrame(HidDevice *, quint8 reportId, const quint8 *data, quint16 size)
{
    m_source.takeReport(HidCableSource::Family::Meter, reportId, QByteArrayView(data, size));
}

void HidCableLink::HidReadReport(HidDevice *, quint8 reportId, const quint8 *data, quint16 size)
{
    m_source.takeReport(HidCableSource::Family::Ferrant, reportId, QByteArrayView(data, size));
}

void HidCableLink::onReport(quint8 reportId, QByteArrayView data, HidBurst::Report kind)
{
    if (m_sinksGone)
        return;
    if (kind == HidBurst::Report::Carried) {
        addHistory(HidBurst::reportText(reportId, data));
        return;
    }
    if (m_source.reportFamily() != HidCableSource::Family::Meter
        || m_source.burst().hidIdleReports() < IdleReportLimit || m_idleCheckQueued)
        return;
    // Told after the hand-over: the check stops this reader and may show a box.
    m_idleCheckQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_idleCheckQueued = false;
            if (isRunning())
                silenceTick();
        },
        Qt::QueuedConnection);
}

bool HidCableLink::isRunning() const
{
    // What reads, not what the buttons show: another link's button raises them first.
    return m_source.device() != nullptr;
}

bool HidCableLink::showsRunning() const
{
    return m_controls.USBCon->isChecked() || m_controls.ReadBtn->isChecked();
}

void HidCableLink::stop()
{
    m_controls.USBCon->setChecked(false);
    m_controls.ReadBtn->setChecked(false);
    m_source.close();
}

void HidCableLink::silenceTick()
{
    if (m_source.burst().hidIdleReports() < IdleReportLimit)
        return;
    m_source.burst().resetHidIdleReports();
    m_controls.USBCon->setChecked(false);
    m_source.close();
    m_prompts.information(m_controls.dialogParent,
                          u"USB interface cable is securely connected, please check if the meter "
                          "is ready."_qs);
}
