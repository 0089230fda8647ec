// Thread names through pthread_setname_np, which refuses a name longer
// than the kernel's 15 characters instead of cutting it.
#include "ThreadName.h"

#include <pthread.h>

namespace platform {

void NameThisThread(const std::string& name) {
    const std::string cut = name.substr(0, kMaxThreadName);
    pthread_setname_np(pthread_self(), cut.c_str());
}

std::string ThisThreadName() {
    char name[kMaxThreadName + 1] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0)
        return {};
    return name;
}

} // namespace platform
