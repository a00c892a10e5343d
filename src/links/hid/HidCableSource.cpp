/*
 * Opens the meter's HID cable, with a controller made at open() or one that is borrowed, and turns
 * its input reports into frames. takeCable() lists the devices through onEnumerate() to choose an
 * index, takes that device and hands it to read(), which checks access, sends the speed report and
 * installs onReport() as the data handler. onReport() passes each report to takeReport(), which
 * writes the capture line and feeds the assembler of the family. With its own controller,
 * onDeviceChange() notices the device unplugged, tells lost(), and retries takeCable() until
 * back() or until m_giveUp runs out.
 */
#include "links/hid/HidCableSource.h"

#include "links/hid/HidCable.h"
#include "links/hid/HidReportFile.h"
#include "links/hid/HidrawPlatform.h"
#include "support/ReadingBatch.h"

HidCableSource::HidCableSource(QString path, std::unique_ptr<HidPlatform> platform)
    : m_path(std::move(path))
    , m_platform(platform ? std::move(platform) : std::make_unique<HidrawPlatform>())
{
    // When the reconnect wait runs out, the source stops being open, so later device changes are
    // ignored, and gone() is told.
    m_giveUp.setSingleShot(true);
    connect(&m_giveUp, &QTimer::timeout, this, [this] {
        m_open = false;
        Q_EMIT gone();
    });
}

// No platform is kept and open() makes no controller; onDeviceChange is never hooked up, so the
// window's list handles device changes.
HidCableSource::HidCableSource(HidDeviceController *controller)
    : m_borrowed(controller)
{
}

HidCableSource::~HidCableSource()
{
    // Returns a taken device and unhooks the own controller's callback before the controller is
    // destroyed.
    close();
}

bool HidCableSource::isCable(HidDevice *device)
{
    return HidCable::describe(device) == HidCable::name();
}

bool HidCableSource::sendSpeed(HidDevice *device)
{
    return device->SendFeatureReport(HidCable::speedReport());
}

QString HidCableSource::deviceName() const
{
    if (!m_path.isEmpty())
        return m_path;
    const QString path = m_device ? m_device->path() : QString();
    return path.isEmpty() ? HidCable::name() : QString(HidCable::name() + u" ("_qs + path + u')');
}

bool HidCableSource::onEnumerate(HidDevice *device, int index)
{
    // Each match overwrites m_chosen, so the last matching index in the list is the one taken.
    const bool chosen = m_path.isEmpty() ? isCable(device) : device->path() == m_path;
    if (chosen)
        m_chosen = index;
    return true;
}

bool HidCableSource::read(HidDevice *device, bool speed, QString *reason)
{
    // A device read before loses its handler and, when taken, goes back to the controller before
    // the new one is installed.
    stopReading();
    m_device = device;
    if (!device->ReadWriteAccess()) {
        if (reason)
            *reason = u"cannot open "_qs + deviceName() + u" for reading and writing: "_qs
                + HidCable::accessAdvice();
        // On refusal nothing is read and the handler is not set; m_open is left as it was.
        m_device = nullptr;
        return false;
    }
    // A cable that refuses the speed report is read all the same.
    if (speed)
        sendSpeed(device);
    // A frame half received from another device, or before a loss, cannot be finished now.
    m_burst.clear();
    m_open = true;
    device->setDataHandler({this, &HidCableSource::onReport});
    return true;
}

bool HidCableSource::takeCable(QString *error)
{
    HidDeviceController *ctl = controller();
    // Reset so that a list without any match shows as -1.
    m_chosen = -1;
    ctl->setOnEnumerate({this, &HidCableSource::onEnumerate});
    ctl->ListDevices();
    ctl->setOnEnumerate(nullptr);
    if (m_chosen < 0) {
        if (error)
            *error = m_path.isEmpty()
                ? u"no HID cable \""_qs + HidCable::name() + u"\" is plugged in"_qs
                : u"cannot open "_qs + m_path + u": no HID device of that path is present"_qs;
        return false;
    }
    // A null device is told as in use.
    QPointer<HidDevice> taken = ctl->TakeDeviceAt(m_chosen);
    if (!taken) {
        if (error)
            *error = u"cannot open "_qs + deviceName() + u": it is in use"_qs;
        return false;
    }
    m_tookDevice = true;
    // read() leaves m_device null on failure, so the taken device is returned here.
    if (!read(taken, true, error)) {
        ctl->ReturnDevice(taken);
        m_tookDevice = false;
        return false;
    }
    return true;
}

MeterSource::Opening HidCableSource::open(QString *reason)
{
    if (!m_borrowed) {
        QString failure;
        m_ownCtl = HidDeviceController::create(*m_platform, &failure);
        if (!m_ownCtl) {
            if (reason)
                *reason = failure;
            return Opening::Failed;
        }
    }
    if (!takeCable(reason))
        return Opening::Failed;
    // Hooked up only after the cable is taken, so no change is handled during the first open.
    if (!m_borrowed)
        m_ownCtl->setOnDeviceChange({this, &HidCableSource::onDeviceChange});
    return Opening::Open;
}

void HidCableSource::onDeviceChange(HidDeviceController *)
{
    if (!m_open)
        return;
    // The device read is still plugged in: the change concerns some other device.
    if (m_device && m_device->pluggedIn())
        return;
    // Only the first change after the loss gets here; later ones find m_device null and only try
    // takeCable() again.
    if (m_device) {
        stopReading();
        Q_EMIT lost(QString());
        if (m_reconnectSeconds <= 0) {
            m_open = false;
            Q_EMIT gone();
            return;
        }
        // For example 30 seconds arms the timer for 30000 ms.
        m_giveUp.start(m_reconnectSeconds * 1000);
    }
    if (takeCable(nullptr)) {
        // Stopping the timer keeps gone() from being told after the cable came back.
        m_giveUp.stop();
        Q_EMIT back();
    }
}

void HidCableSource::onReport(HidDevice *, quint8 reportId, const quint8 *data, quint16 size)
{
    takeReport(m_family, reportId, QByteArrayView(data, size));
}

void HidCableSource::takeReport(Family family, quint8 reportId, QByteArrayView bytes)
{
    // Written before assembly, so the capture holds every report, including those that complete no
    // frame.
    if (capturing())
        deliverCapture(HidReportFile::line(reportId, bytes));
    // A burst's end is one frame; it is shown on its own.
    const ReadingBatch::Scope batch;
    // Set before feeding, so whoever takes a delivered frame can ask reportFamily().
    m_reportFamily = family;
    HidBurst::Report kind;
    if (family == Family::Meter) {
        const auto onFrame = [this](const QString &frame) {
            deliverFrame(frame, HidBurstAssembler::plausible(frame));
        };
        kind = m_onBurst ? m_assembler.feed(bytes, onFrame, m_onBurst)
                         : m_assembler.feed(bytes, onFrame);
    } else {
        kind = m_otherAssembler.feed(
            bytes, [this](const QString &frame, bool accepted) { deliverFrame(frame, accepted); });
    }
    // Called after assembly, with the kind the assembler returned.
    if (m_onReport)
        m_onReport(reportId, bytes, kind);
}

void HidCableSource::stopReading()
{
    if (!m_device)
        return;
    m_device->setDataHandler(nullptr);
    // What the device left half-sent cannot belong to anything read after this.
    m_burst.clear();
    // A device the owner passed to read() is left with the owner; only one taken here is returned.
    if (m_tookDevice) {
        if (HidDeviceController *ctl = controller())
            ctl->ReturnDevice(m_device);
        m_tookDevice = false;
    }
    m_device = nullptr;
}

void HidCableSource::close()
{
    m_open = false;
    // Stopped so that gone() is not told after close().
    m_giveUp.stop();
    stopReading();
    if (m_ownCtl) {
        m_ownCtl->setOnDeviceChange(nullptr);
        m_ownCtl.reset();
    }
}
