// Files in the host profile folder of an instance: ./Profiles/<name>/<file>.
#pragma once

#include <string>

#include "HostApi.h"

// The profile folder with a trailing separator, from the host's profile name
// (read into a 100-byte buffer). Empty when the host gives no name.
std::string ProfileFolder(MINSTANCE inst);

// The path of a file in that folder.
std::string ProfileFilePath(MINSTANCE inst, const char* fileName);
