// The Level 2 key tables are data installed beside the plug-in, not part of
// its code. They are checked whole when read and never written to any log.
#pragma once

#include <memory>
#include <string>

#include "FirmwareImage.h"

// The key tables in a file's bytes; null with *error set when the bytes are
// not a whole, unspoilt key-table file.
std::shared_ptr<const FirmwareKeyTable> ParseFirmwareKeyTable(const uint8_t* data, size_t size,
                                                              std::string* error);
std::shared_ptr<const FirmwareKeyTable> LoadFirmwareKeyTable(const std::string& path,
                                                             std::string* error);
// Where the plug-in's key tables are installed: the folder named like the
// plug-in beside it (Plugins/VEXL-Zentrel-USB/firmware-keys.bin); empty when
// the module's path is unknown or names no folder.
std::string InstalledFirmwareKeyPath();
// The same for a module path.
std::string FirmwareKeyPathFor(std::string modulePath);
