// While the host creates a package of the profile, the plug-in's files in it
// are closed: the extra logs, and the debug log when it is a file (it goes to
// the debugger's channel meanwhile). Afterwards all are opened again for
// appending.
#pragma once

#include <initializer_list>

#include "HostApi.h"

class vexlExtraLog;

// The controller's own copy of the log's level and destination is used, as
// the log may have been redirected since.
void CloseLogsForPackage(int level, int device, MINSTANCE inst,
                         std::initializer_list<vexlExtraLog*> extraLogs);
void ReopenLogsAfterPackage(int level, int device, MINSTANCE inst,
                            std::initializer_list<vexlExtraLog*> extraLogs);
