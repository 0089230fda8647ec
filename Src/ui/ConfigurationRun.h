// The configuration dialog shown modally: built, filled, customised for the
// board, run, and read back on OK.
#pragma once

#include "ConfigDialogData.h"

// GUI thread. True on OK, with the user's choices in `chosen`.
bool RunConfigurationDialog(const ConfigDialogFill& fill, const ConfigDialogActions& actions,
                            ConfigDialogValues* chosen);
