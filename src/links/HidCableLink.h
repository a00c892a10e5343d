#pragma once

#include "links/CableLink.h"
#include "links/HidAssembly.h"
#include "links/hid/HidCableSource.h"
#include "links/hid/HidDevice.h"

#include <QPointer>

class FrameSink;
class HidDeviceController;
class Prompts;
class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// The HID cable's panel: the list of HID devices present with the cable selected, "USB Connect"
// and "SetFeature", the history of device events and reports, and the frames received. The cable
// source reads the device the list selects when a button is pressed, and keeps reading that one
// whatever is selected later; its frames go to the window's sink. The "Read" button reads the
// 22000-count family's frames instead, which are only echoed.
class HidCableLink : public CableLink
{
    Q_OBJECT
public:
    struct Controls
    {
        QWidget *dialogParent = nullptr;
        QListWidget *DevListBox = nullptr;
        QListWidget *HistoryListBox = nullptr;
        QPushButton *USBCon = nullptr;
        QPushButton *ReadBtn = nullptr;
        QPlainTextEdit *Memo1 = nullptr;
        QPlainTextEdit *Memo2 = nullptr;
        const QCheckBox *Brimlow = nullptr; // the model switch
        QLabel *status = nullptr; // says when no device, or no cable, is present
    };
    // Where frames go: the window's frame sink, and the one of the other meter family.
    struct Sinks
    {
        FrameSink &meter;
        FrameSink &otherFamily;
    };

    // The logs keep this many of their newest lines.
    static constexpr int MaxLogLines = 10000;
    // Reports without meter bytes after which the link stops and says the meter is silent.
    static constexpr qint32 IdleReportLimit = 1900;

    // Without a controller (another one exists) the list stays empty.
    HidCableLink(const Controls &controls, HidDeviceController *HidCtl, const Sinks &sinks,
                 Prompts &prompts, LinkSet &links);
    ~HidCableLink() override;

    // Hands the controller this link's handlers; the first device change fills the list.
    void attach();

    void USBConClick();
    void SetFeatureClick();
    void ReadBtnClick();
    void ClearBtnClick();

    bool HidCtlEnumerate(HidDevice *device, int index);
    void HidCtlDeviceChange(HidDeviceController *sender);
    void HidCtlArrival(HidDevice *device);
    void HidCtlRemoval(HidDevice *device);
    void HidCtlDeviceDataError(HidDevice *device, quint32 error);
    // The two report handlers: one report through the meter's assembly or the other family's.
    void HidReportToFrame(HidDevice *device, quint8 reportId, const quint8 *data, quint16 size);
    void HidReadReport(HidDevice *device, quint8 reportId, const quint8 *data, quint16 size);

    static QString DescribeHidDevice(HidDevice *device);

    // `HidIdleReports`, shared by both report handlers.
    HidBurst &burst() { return m_source.burst(); }
    // The device read, or null (`CurrentHidDevice`).
    HidDevice *currentDevice() const { return m_source.device(); }

    bool isRunning() const override;
    bool showsRunning() const override;
    void stop() override;
    void takeDown() override;
    // The cable answers but the meter sends nothing (IdleReportLimit reports without meter
    // bytes): the link stops and says so. Checked as the reports come and at the watchdog's
    // deadline.
    void silenceTick() override;

private:
    HidDevice *selectedDevice() const;
    // Reads the device with the model's assembly (the meter's reads nothing for another model)
    // after sending it the speed report.
    void startReading(HidDevice *device);
    void logSpeed();
    void notConnected();
    void showPresence(bool cableListed);
    void noAccess(HidDevice *device);
    void onReport(quint8 reportId, QByteArrayView data, HidBurst::Report kind);
    void addHistory(const QString &line);
    void addLine(QPlainTextEdit *memo, const QString &line);
    void returnAll();

    Controls m_controls;
    HidDeviceController *m_ctl;
    Sinks m_sinks;
    Prompts &m_prompts;
    LinkSet &m_links;
    QList<QPointer<HidDevice>> m_entryDevices; // the device of each DevListBox entry
    HidCableSource m_source;
    QString m_lastError; // the last READ ERROR line, before its repeat count
    int m_errorRepeats = 0;
    bool m_idleCheckQueued = false;
    bool m_sinksGone = false; // taken down: no report goes to the sinks any more
};
