/*
 * Builds paths under the host's profile folder for an instance.
 */
#include "ProfilePaths.h"

std::string ProfileFolder(MINSTANCE inst) {
    char name[100] = {};
    // A failed lookup leaves the name empty, which gives "./Profiles//".
    if (mcProfileGetName(inst, name, sizeof name) != kMcOk)
        name[0] = '\0';
    name[sizeof name - 1] = '\0';  // the host's copy may lack its terminator
    return std::string("./Profiles/") + name + "/";
}

std::string ProfileFilePath(MINSTANCE inst, const char* fileName) {
    return ProfileFolder(inst) + fileName;
}
