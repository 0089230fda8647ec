// The generated files: C++ text for the constants header, the plug-in's
// image table and the board's data, and the key file's bytes.
#pragma once

#include <string>
#include <vector>

#include "Secrets.h"
#include "ShippedSet.h"

namespace fwgen {

// FirmwareConstants.h: the BOOT word and the key-index scrambling byte.
std::string ConstantsHeader(const Secrets& secrets);
// ShippedFirmwareImages(): the stored images (images[n - 1] is image n)
// and the table's rows.
std::string ShippedImagesSource(const std::vector<BuiltImage>& images);
// The board's key and key tables (board/BoardSecrets.h).
std::string BoardSecretsSource(const Secrets& secrets);

} // namespace fwgen
