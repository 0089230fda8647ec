// Boxes the machine layer shows: never waited for, since they come from the
// polling tick or a host message thread that must not stop on a user.
#pragma once

#include <string>

#include "HostApi.h"

// inst: the instance whose GUI shows the box.
void ShowMachineBox(MINSTANCE inst, const std::string& text, const char* caption);
