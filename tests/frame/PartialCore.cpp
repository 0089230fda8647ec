// A core library that lacks most of the host API, for the binding's
// "function not found" path.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t core_start(void) { return 0; }

extern "C" __attribute__((visibility("default"))) int32_t mcCntlLog(int32_t, const char*,
                                                                    const char*, int32_t) {
    return 0;
}
