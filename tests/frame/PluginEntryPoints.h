// The plug-in's nine entry points, for tests that call them in this process
// from the plug-in's static library.
#pragma once

#include "HostApi.h"

extern "C" {
int32_t mcPluginLoad(HMCPLUG id);
int32_t mcPluginInit(MINSTANCE inst, HMCPLUG id);
int32_t mcPluginCleanup(MINSTANCE inst);
int32_t mcPluginMsg(MINSTANCE inst, int32_t msg, int32_t p1, int32_t p2);
int32_t mcPluginAsyncMsg(MINSTANCE inst, int32_t msg, int32_t p1, int32_t p2);
int32_t mcPluginConfig(MINSTANCE inst);
int32_t mcPluginDiag(MINSTANCE inst);
int32_t mcPluginProbe(MINSTANCE inst);
int32_t mcPluginUnload(void);
}
