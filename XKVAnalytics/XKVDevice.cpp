/*
 * Collects device values in one static record, filled at first use and handed out by reference.
 * The kernel names come from uname, the address from a random value that XKVInstallValues keeps,
 * and macInfo is derived from that address.
 */
#include "XKVDevice.h"

#include "DataChangeHelper.h"
#include "XKVInstallValues.h"

#include <sys/utsname.h>

namespace {

struct DeviceValues {
    bool unameRead = false;
    std::string machine;
    std::string release;
    std::string macAddress;
    std::string macInfo;
};

DeviceValues& values()
{
    static DeviceValues device;
    return device;
}

void readUname()
{
    DeviceValues& device = values();
    if (device.unameRead)
        return;
    // Set before the call, so a failed uname is not tried again and leaves both texts empty.
    device.unameRead = true;
    struct utsname name {};
    if (::uname(&name) == 0) {
        device.machine = name.machine;
        device.release = name.release;
    }
}

} // namespace

const std::string& XKVDevice::machineIdentifier()
{
    readUname();
    return values().machine;
}

bool XKVDevice::isFirstGeneration()
{
    const std::string& machine = machineIdentifier();
    return machine == "iPhone1,1" || machine == "iPhone1,2" || machine == "iPod1,1";
}

const std::string& XKVDevice::osVersion()
{
    readUname();
    return values().release;
}

const std::string& XKVDevice::macAddress()
{
    DeviceValues& device = values();
    if (device.macAddress.empty()) {
        const std::string hex = XKVInstallValues::value("mac_address", 6, true);
        // Twelve digits become six pairs: "0A1B2C3D4E5F" gives "0A:1B:2C:3D:4E:5F". An empty text
        // leaves the address empty, and the next call tries again.
        for (size_t i = 0; i + 1 < hex.size(); i += 2) {
            if (i > 0)
                device.macAddress += ':';
            device.macAddress += hex.substr(i, 2);
        }
    }
    return device.macAddress;
}

const std::string& XKVDevice::macInfo()
{
    DeviceValues& device = values();
    if (device.macInfo.empty())
        device.macInfo = DataChangeHelper::XKVChange(macAddress()).value_or(std::string());
    return device.macInfo;
}

// XKVInstallValues is not reset along with it, so the next macAddress rebuilds the same address
// from there.
void XKVDevice::reset()
{
    values() = DeviceValues();
}
