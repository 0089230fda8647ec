#include "ConfigurationRun.h"

#include <wx/tooltip.h>

#include "Configuration.h"

bool RunConfigurationDialog(const ConfigDialogFill& fill, const ConfigDialogActions& actions,
                            ConfigDialogValues* chosen) {
    auto* dialog = new Configuration(nullptr, "VEXL-Zentrel-USB Plug-In Configuration",
                                     wxSize(400, 300));
    dialog->Fill(fill, actions);
    // The notes in the tooltips are long: give the user time to read them.
    wxToolTip::SetAutoPop(30000);
    const bool ok = dialog->ShowModal() == wxID_OK;
    if (ok && chosen != nullptr)
        *chosen = dialog->Read();
    dialog->Destroy();
    return ok;
}
