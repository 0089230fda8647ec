#include "nfThreadReport.h"

#include <cstdio>
#include <cstring>
#include <wx/debug.h>
#include <wx/string.h>

#include "DebugOutput.h"
#include "SystemError.h"

void nfReportAssert(const char* func, const char* cond, const char* msg) {
#if wxDEBUG_LEVEL
    if (wxTheAssertHandler == nullptr)
        return;
    wxTheAssertHandler(wxString("nfThread"), 0, wxString(func), wxString(cond), wxString(msg));
#else
    // A toolkit built without debug support has no assert handler: the
    // report goes to the debug channel so that it is not lost.
    char text[512];
    std::snprintf(text, sizeof text, "%s: %s: assert \"%s\" failed: %s\n", "nfThread", func, cond,
                  msg);
    platform::DebugOutput(text);
#endif
}

void nfReportApiError(int line, const char* call, int error) {
    char text[256];
    const std::string msg = platform::SystemErrorText(error);
    std::snprintf(text, sizeof text, "%s(%d): '%s' failed with error 0x%08lx (%s).\n", "nfThread",
                  line, call, static_cast<unsigned long>(error), msg.c_str());
    platform::DebugOutput(text);
}
