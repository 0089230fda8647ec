// The host stand-in's own control surface, beside the host API: hostsim and
// the tests use it to set up the host (build text, profile names) and to read
// what the plug-ins handed to the host (log window lines, last-error texts,
// registrations). Exported by Mach4Core.so with C linkage; reached through
// the dynamic loader (see SimCoreClient.h) like the host API itself.
#pragma once

#include <cstdint>

extern "C" {

// Set-up. The build text is what mcCntlGetBuild returns (default "4809").
// Profile names default to "Default" for every instance 0..5. The profile
// folder root defaults to "./Profiles" relative to the working directory at
// core_start.
void simCore_SetBuild(const char* buildText);
void simCore_SetProfileName(int32_t inst, const char* name);
// Lines given to mcCntlLog and mcCntlSetLastError are echoed to stdout when on.
void simCore_SetEcho(int32_t on);

// Records, in arrival order. Get* copy entry `index` into buf (bounded and
// always terminated) and return 0, or -1 when there is no such entry.
int32_t simCore_LogCount(void);
int32_t simCore_GetLog(int32_t index, int32_t* inst, char* buf, int32_t bufSize);
int32_t simCore_LastErrorCount(void);
int32_t simCore_GetLastError(int32_t index, int32_t* inst, char* buf, int32_t bufSize);
int32_t simCore_RegistrationCount(void);
int32_t simCore_GetRegistration(int32_t index, int32_t* pluginId, int32_t* type, char* text,
                                int32_t textSize);  // text: "developer|description|version"
void simCore_ClearRecords(void);

}  // extern "C"
