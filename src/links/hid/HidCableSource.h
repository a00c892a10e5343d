#pragma once

#include "links/HidAssembly.h"
#include "links/MeterSource.h"
#include "links/hid/HidDeviceController.h"
#include "links/hid/HidPlatform.h"

#include <QByteArrayView>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

// The meter's HID cable ("USB to Serial"): the device chosen, its access checked, the speed
// report sent, and its input reports assembled into frames of the model's family. What the
// window and the headless recorder both do with the cable is here, once.
//
// It runs in one of two ways. On its own (the recorder) it has a controller of its own, takes the
// cable by its name (the last device described exactly "USB to Serial") or by a path, and when
// the cable goes away waits for it, and takes and sets it up again when it is back. Borrowing the
// window's controller it reads the device the window's list holds (read()), and the window's
// list decides what happens after a device change.
class HidCableSource : public MeterSource
{
    Q_OBJECT
public:
    enum class Family {
        Meter, // `HidReportToFrame`: the meter's frames
        Ferrant, // `HidReadReport`: the 22000-count family's
    };
    // A report: its identifier, its data bytes (valid during the call) and what it was to the
    // burst rules.
    using ReportObserver
        = std::function<void(quint8 reportId, QByteArrayView data, HidBurst::Report kind)>;
    // A burst that ended in a frame of the meter: its bytes as `HidByteText` and the frame before
    // its rotation.
    using BurstObserver = std::function<void(const QString &byteText, const QString &lowDigits)>;

    // On its own, with a controller made at open. An empty path: the cable by its name.
    explicit HidCableSource(QString path, std::unique_ptr<HidPlatform> platform = {});
    // Borrowing a controller: it reads what read() is given.
    explicit HidCableSource(HidDeviceController *controller);
    ~HidCableSource() override;

    void setFamily(Family family) { m_family = family; }
    Family family() const { return m_family; }
    void setOnReport(ReportObserver observer) { m_onReport = std::move(observer); }
    void setOnBurst(BurstObserver observer) { m_onBurst = std::move(observer); }
    void setReconnectSeconds(int seconds) override { m_reconnectSeconds = seconds; }

    Opening open(QString *reason) override;
    // Reads the device, a taken one the owner holds. False with the reason in words when it may
    // not be opened for reading and writing (nothing read then). With `speed`, the speed report
    // is sent first.
    bool read(HidDevice *device, bool speed, QString *reason);
    void close() override;
    bool isOpen() const override { return m_open; }
    bool waitingForDevice() const override { return m_open && !m_device; }
    // "USB to Serial (/dev/hidraw3)" or the path given.
    QString deviceName() const override;

    // The device read, or null.
    HidDevice *device() const { return m_device; }
    // One input report through the assembly of the family, as the device's reader hands it on.
    void takeReport(Family family, quint8 reportId, QByteArrayView data);
    // The family of the report being taken: a frame handed on belongs to it.
    Family reportFamily() const { return m_reportFamily; }
    // `HidIdleReports` and the open burst, shared by both families.
    HidBurst &burst() { return m_burst; }
    // Forgets a frame half received; the idle count stays.
    void forgetPartial() { m_burst.clear(); }

    // The speed report, 9600 bit/s; false when the device refused it.
    static bool sendSpeed(HidDevice *device);
    // Whether the device is the cable, by its description.
    static bool isCable(HidDevice *device);

private:
    bool takeCable(QString *error);
    bool onEnumerate(HidDevice *device, int index);
    void onDeviceChange(HidDeviceController *);
    void onReport(HidDevice *, quint8 reportId, const quint8 *data, quint16 size);
    HidDeviceController *controller() const { return m_borrowed ? m_borrowed : m_ownCtl.get(); }
    void stopReading();

    QString m_path;
    std::unique_ptr<HidPlatform> m_platform;
    std::unique_ptr<HidDeviceController> m_ownCtl;
    HidDeviceController *m_borrowed = nullptr;
    QPointer<HidDevice> m_device;
    bool m_tookDevice = false; // taken from the controller by this source, returned by it
    int m_chosen = -1;
    Family m_family = Family::Meter;
    Family m_reportFamily = Family::Meter;
    HidBurst m_burst;
    HidBurstAssembler m_assembler {m_burst};
    HidReadReportAssembler m_otherAssembler {m_burst};
    ReportObserver m_onReport;
    BurstObserver m_onBurst;
    int m_reconnectSeconds = 30;
    QTimer m_giveUp;
    bool m_open = false;
};
