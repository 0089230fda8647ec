#include "nfThreadReport.h"

#include <cstdio>
#include <cstring>
#include <wx/debug.h>
#include <wx/string.h>

#include "DebugOutput.h"

void nfReportAssert(const char* func, const char* cond, const char* msg) {
    if (wxTheAssertHandler == nullptr)
        return;
    wxTheAssertHandler(wxString("nfThread"), 0, wxString(func), wxString(cond), wxString(msg));
}

void nfReportApiError(int line, const char* call, int error) {
    char text[256];
    char sys[128];
    const char* msg = strerror_r(error, sys, sizeof sys);
    std::snprintf(text, sizeof text, "%s(%d): '%s' failed with error 0x%08lx (%s).\n", "nfThread",
                  line, call, static_cast<unsigned long>(error), msg);
    platform::DebugOutput(text);
}
