// Marks a function as part of the core library's exported interface (the
// project builds with hidden visibility).
#pragma once

#define VEXL_CORE_EXPORT __attribute__((visibility("default")))
