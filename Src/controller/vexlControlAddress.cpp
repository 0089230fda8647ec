// Where the board is: the profile's "DeviceAddress" read at start-up (the
// scan when it is empty, else the one port or host it names), what the user
// is told about it, and its change in the configuration dialog, which takes
// effect at the next start.
#include "DebugLog.h"
#include "DeviceAddress.h"
#include "DeviceTypes.h"
#include "DidazIraDevice.h"
#include "FieldText.h"
#include "LinkTypes.h"
#include "StatusNames.h"
#include "vexlControl.h"

namespace {

constexpr const char* kConfigCaption = "VEXL-Zentrel-USB PlugIn Config";

std::string AddressChoiceText(const DeviceAddress& address) {
    return address.Fixed() ? "'" + address.connectText + "'" : "the scan of the USB serial ports";
}

} // namespace

int vexlControl::ConnectFixedAddress(const DeviceAddress& address) {
    const char* text = address.connectText.c_str();
    vexlLog::Write(LOG_INFO, "Using DeviceAddress from INI, '%s' (no port scan)", text);
    m_device->SetFixedAddress(true);
    const int status = m_device->connect(address.connectText);
    if (status == 0)
        return 0;
    const std::string name = DeviceStatusName(status);
    vexlLog::Write(LOG_ERROR, "Could not connect to %s at %s, error %d (%s)", kVexlDeviceName, text,
                   status, name.c_str());
    vexlLog::StatusLine(m_instanceValue,
                        "No device at " + address.connectText + " (fixed address): " + name);
    ShowBox(std::string("ERROR: Could not connect to the ") + kVexlDeviceName + " device at " +
                address.connectText + ".\n" +
                "Please check the device, its cable or network and the device address\n" +
                "(configuration dialog, \"Device Info\" page) and re-start Mach4.\n\n" +
                "Error message: " + name + "\n",
            kVexlInitCaption);
    return status;
}

// A text that names no address is not guessed at: no port is opened, and
// the profile keeps the text for the user to mend.
void vexlControl::RefuseDeviceAddress(const DeviceAddress& address) {
    const std::string text = PrintableText(m_settings.deviceAddress);
    vexlLog::Write(LOG_ERROR, "Invalid DeviceAddress in INI '%s' (%s), no device used",
                   text.c_str(), address.problem.c_str());
    vexlLog::StatusLine(m_instanceValue,
                        "Invalid device address '" + text + "' in the profile, no device used");
    ShowBox("ERROR: The device address '" + text + "' in the profile is not valid:\n" +
                address.problem + ".\n\nEnter COMn, TCP:host or TCP:host:port, or choose the " +
                "scan of the USB serial ports,\non the \"Device Info\" page of the configuration " +
                "dialog, and re-start Mach4.",
            kVexlInitCaption);
}

void vexlControl::LogBoardAddress() {
    vexlLog::Write(LOG_INFO, "Device at %s",
                   DescribeBoardAddress(m_device->Address(), m_device->FixedAddress()).c_str());
}

// Once the link is synchronised (at start-up, and after a recovery) the
// status line says where the board is.
void vexlControl::ReportBoardAddress(int commState) {
    if (!m_device)
        return;
    if (const std::string notice = m_device->TakeLinkNotice(); !notice.empty()) {
        vexlLog::Write(LOG_ERROR, "%s", notice.c_str());
        vexlLog::StatusLine(m_instanceValue, PrintableText(notice));
    }
    if (commState != CommsSyncd)
        return;
    const int type = m_device->GetDeviceType();
    vexlLog::StatusLine(m_instanceValue,
                        GetDeviceTypeName(type == kUnknownDeviceType ? -1 : type) + " at " +
                            DescribeBoardAddress(m_device->Address(), m_device->FixedAddress()));
}

std::string vexlControl::AddressInUseText() {
    if (!m_pluginEnabled)
        return "None (the plug-in is disabled)";
    if (m_startAddress.kind == DeviceAddress::Kind::Invalid)
        return "None (the address in the profile is not valid)";
    if (m_device && m_device->IsConnected() && m_device->IdentityValid())
        return DescribeBoardAddress(m_device->Address(), m_device->FixedAddress());
    if (m_startAddress.Fixed())
        return "None (no device at " + m_startAddress.connectText + ")";
    return "None (the scan found no device)";
}

// The link in use is left alone: a new address is the next start's.
void vexlControl::ApplyAddressChoice(const std::string& chosen, vexlSettings& next) {
    const DeviceAddress address = ParseDeviceAddress(chosen);
    if (address.kind == DeviceAddress::Kind::Invalid) {
        vexlLog::Write(LOG_ERROR, "Config dialog device address '%s' refused (%s), kept '%s'",
                       PrintableText(chosen).c_str(), address.problem.c_str(),
                       PrintableText(next.deviceAddress).c_str());
        return;
    }
    const DeviceAddress old = ParseDeviceAddress(next.deviceAddress);
    if (old.kind == address.kind && old.connectText == address.connectText)
        return;
    vexlLog::Write(LOG_INFO, "Device address set to '%s' (was '%s'), used from the next start",
                   address.connectText.c_str(), PrintableText(next.deviceAddress).c_str());
    next.deviceAddress = address.connectText;
    next.deviceAddressChanged = true;
    ShowBox("The plug-in will use " + AddressChoiceText(address) +
                " when Mach4 is started again.\nUntil then it goes on as it is: " +
                AddressInUseText() + ".",
            kConfigCaption);
}
