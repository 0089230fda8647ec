// Marks a function as part of the core library's exported interface (the
// project builds with hidden visibility).
#pragma once

#if defined(_WIN32)
#define VEXL_CORE_EXPORT __declspec(dllexport)
#else
#define VEXL_CORE_EXPORT __attribute__((visibility("default")))
#endif
