// Invalid communication timeouts offered to the user for repair.
#pragma once

#include "CommTimeouts.h"

// Checks the settings; valid ones are copied to `configured`. Invalid ones
// are offered to the user for repair (a box on the GUI thread for
// `instance`): a repair puts the defaults into `settings`. Returns true when
// the timeouts are left invalid, so the machine must not be enabled.
bool CheckCommTimeouts(int instance, CommTimeouts& settings, CommTimeouts& configured);
