#pragma once

#include "links/SerialSource.h"
#include "support/PortNames.h"

#include <memory>

namespace PortSourceDetail {
// The port names, made before the source that reads through them.
struct Names
{
    explicit Names(PortNames::PortLister lister)
        : names(std::move(lister))
    {
    }
    PortNames names;
};
} // namespace PortSourceDetail

// The meter's serial line as the window opens it, named by the window's port number (the ports
// present, or METERLINK_COMn) or by a device path.
class PortSource : private PortSourceDetail::Names, public SerialSource
{
public:
    // The window's COM n (1..4), named as the window names it; or any device path.
    static std::unique_ptr<PortSource> forComNumber(int number);
    static std::unique_ptr<PortSource> forPath(const QString &path);

    // A failure names the device: "cannot open COM 2 (/dev/ttyUSB1): ...".
    Opening open(QString *reason) override;

private:
    PortSource(PortNames::PortLister lister, int number, bool namedByPath);
};
