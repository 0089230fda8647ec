#include "StatusWindows.h"

#include "DidazIraDevice.h"
#include "RealTimeStatus.h"

namespace {

constexpr const char* kTitle = "VEXL-Zentrel-USB I/O Status";

// VEXL-168 and VEXL-169 have the window with named terminals; the boot-loader
// bit does not change the model, and an unknown type (255) takes the generic one.
bool UsesVexl168Window(int deviceType) {
    int model = deviceType == 255 ? -1 : (deviceType & 0x7F);
    return model == 3 || model == 7;
}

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
    m_generic->ShowRelayLamp(deviceType == 5);
    m_vexl168->AdaptToModel(deviceType, pcbRevision);
    if (noUsableDevice) {
        m_generic->DisableLamps();
        m_vexl168->DisableLamps();
    }
}

void vexlStatusWindows::Feed(int deviceType, uint32_t inputBits, const OutputInfo& outputs,
                             int32_t encoder) {
    RealTimeStatusBase* window =
        UsesVexl168Window(deviceType) ? static_cast<RealTimeStatusBase*>(m_vexl168) : m_generic;
    window->UpdateInputs(inputBits);
    if (outputs.valid)
        window->UpdateOutputs(outputs.driven, outputs.extra, outputs.expandedInputs);
    window->SetEncoderPosition(encoder);
}

void vexlStatusWindows::Refresh(int deviceType) { WindowFor(deviceType)->RefreshLamps(); }

RealTimeStatusBase* vexlStatusWindows::WindowFor(int deviceType) {
    if (UsesVexl168Window(deviceType))
        return m_vexl168;
    return m_generic;
}
