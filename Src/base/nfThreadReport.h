// How nfThread reports what goes wrong: assertions to the GUI toolkit's
// assertion handler (when one is installed) and failed system calls to the
// debugger's output channel.
#pragma once

// Reports a failed assertion through the toolkit's handler, if any.
void nfReportAssert(const char* func, const char* cond, const char* msg);

// "%s(%d): '%s' failed with error 0x%08lx (%s)." for a failed system call.
void nfReportApiError(int line, const char* call, int error);
