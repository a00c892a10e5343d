/*
 * Makes PortSource objects in two ways. One is by the window's COM number, with names from the
 * system's port list and the environment. The other is by a device path, set as the override name
 * of port 1. open passes the work to SerialSource::open and puts the device name in front of any
 * failure reason.
 */
#include "PortSource.h"

#include "links/SystemPorts.h"

std::unique_ptr<PortSource> PortSource::forComNumber(int number)
{
    std::unique_ptr<PortSource> port(new PortSource(systemSerialPorts, number, false));
    port->names.readEnvironment();
    return port;
}

std::unique_ptr<PortSource> PortSource::forPath(const QString &path)
{
    // No lister is given, so port 1's only name is the overriding path.
    std::unique_ptr<PortSource> port(new PortSource({}, 1, true));
    port->names.setOverride(1, path);
    return port;
}

// Base classes are built in declaration order, so names exists before SerialSource is handed a
// reference to it.
PortSource::PortSource(PortNames::PortLister lister, int number, bool namedByPath)
    : Names(std::move(lister))
    , SerialSource(names)
{
    setPortNumber(number);
    setNamedByPath(namedByPath);
    setNoDeviceAdvice(
        u"no serial port is present for this number. Plug in the cable, or name the device "
        "with --port PATH or METERLINK_COM"_qs
        + QString::number(number) + u"=PATH."_qs);
}

MeterSource::Opening PortSource::open(QString *reason)
{
    QString why;
    // The base's own reason is kept in why, and any outcome other than Open is reported as Failed.
    if (SerialSource::open(&why) == Opening::Open)
        return Opening::Open;
    if (reason)
        *reason = u"cannot open "_qs + deviceName() + u": "_qs + why;
    return Opening::Failed;
}
