/*
 * Owns both status windows and routes each call to the one that fits the device type, as decided
 * by UsesVexl168StatusWindow. Prepare configures both once at start-up, Feed records board bits
 * from the polling thread, and Refresh colours lamps on the GUI thread. Feed and WindowFor make
 * the same choice, so the window that records a type's bits is the one refreshed for it.
 */
#include "StatusWindows.h"

#include "DeviceTypes.h"
#include "OutputSummary.h"
#include "RealTimeStatus.h"

namespace {

constexpr const char* kTitle = "VEXL-Zentrel-USB I/O Status";

}  // namespace

vexlStatusWindows::vexlStatusWindows()
    : m_generic(new RealTimeStatus()), m_vexl168(new RealTimeStatusVEXL168()) {}

vexlStatusWindows::~vexlStatusWindows() {
    // Top-level windows: the toolkit deletes them once it is safe.
    m_generic->Destroy();
    m_vexl168->Destroy();
}

void vexlStatusWindows::Prepare(int deviceType, int pcbRevision, bool expandedInputs,
                                bool hasEncoder, bool noUsableDevice) {
    m_generic->SetTitle(kTitle);
    m_vexl168->SetTitle(kTitle);
    m_generic->ShowExpandedInputs(expandedInputs);
    if (!hasEncoder)
        m_generic->HideEncoderPosition();
    m_generic->ShowEncoderInputs(hasEncoder);
    m_generic->ShowRelayLamp(HasRelayLamp(deviceType));
    m_vexl168->AdaptToModel(deviceType, pcbRevision);
    // Applied after the per-model setup, so it overrides whatever lamps that setup showed.
    if (noUsableDevice) {
        m_generic->DisableLamps();
        m_vexl168->DisableLamps();
    }
}

void vexlStatusWindows::Feed(int deviceType, const StatusSnapshot& status,
                             const OutputInfo& outputs) {
    // The cast gives the conditional one common pointer type.
    RealTimeStatusBase* window =
        UsesVexl168StatusWindow(deviceType) ? static_cast<RealTimeStatusBase*>(m_vexl168) : m_generic;
    window->UpdateInputs(status.inputs);
    // Outputs are recorded only when the info is valid; inputs and encoder count are recorded on
    // every call.
    if (outputs.valid)
        window->UpdateOutputs(outputs.driven, outputs.extra, outputs.expandedInputs);
    window->SetEncoderPosition(status.encoder);
}

void vexlStatusWindows::Refresh(int deviceType) { WindowFor(deviceType)->RefreshLamps(); }

RealTimeStatusBase* vexlStatusWindows::WindowFor(int deviceType) {
    if (UsesVexl168StatusWindow(deviceType))
        return m_vexl168;
    return m_generic;
}
