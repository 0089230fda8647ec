/*
 * Reads and checks the Level 2 key-table file, and works out where it is installed.
 * ParseFirmwareKeyTable accepts only bytes whose size, magic, format, entry count and CRC all
 * match. It then copies each entry's key and IV from both tables into a shared, read-only
 * FirmwareKeyTable. LoadFirmwareKeyTable feeds it the file's bytes. InstalledFirmwareKeyPath
 * derives the file's location from the loaded module's own path.
 */
#include "FirmwareKeys.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "Crc32Stm32.h"
#include "DynamicLibrary.h"
#include "Protocol.h"

std::shared_ptr<const FirmwareKeyTable> ParseFirmwareKeyTable(const uint8_t* data, size_t size,
                                                              std::string* error) {
    using namespace proto::keyfile;
    auto fail = [&](const char* why) {
        if (error != nullptr)
            *error = why;
        return nullptr;
    };
    // The checks run in order: size, magic and format, entry count, then a CRC over every byte
    // before kCrc. The first mismatch names the reason in *error and returns null.
    if (data == nullptr || size != kFileSize)
        return fail("wrong size");
    if (proto::GetU32(data + kMagic) != kMagicValue || proto::GetU32(data + kFormat) != kFormatValue)
        return fail("not a key-table file");
    if (proto::GetU32(data + kEntries) != uint32_t(kEntryCount))
        return fail("wrong number of entries");
    if (proto::GetU32(data + kCrc) != Crc32Stm32(data, kCrc))
        return fail("CRC mismatch");
    auto table = std::make_shared<FirmwareKeyTable>();
    for (int t = 0; t < 2; ++t) {
        for (int e = 0; e < kEntryCount; ++e) {
            // Entries are laid out table by table: first all of table 1, then all of table 2, each
            // entry being the key followed by its IV.
            const uint8_t* entry = data + kTables + t * kTableSize + e * kEntrySize;
            std::memcpy(table->tables[t][e].key, entry, kKeySize);
            std::memcpy(table->tables[t][e].iv, entry + kKeySize, kIvSize);
        }
    }
    return table;
}

std::shared_ptr<const FirmwareKeyTable> LoadFirmwareKeyTable(const std::string& path,
                                                             std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error != nullptr)
            *error = "cannot be opened";
        return nullptr;
    }
    // Read one byte past the expected size so that a longer file is refused.
    std::vector<uint8_t> bytes(proto::keyfile::kFileSize + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    // gcount gives the number of bytes actually read, so a short file fails the size check just as
    // a long one does.
    return ParseFirmwareKeyTable(bytes.data(), size_t(in.gcount()), error);
}

std::string FirmwareKeyPathFor(std::string module) {
    // Without the module's folder the name would resolve against whatever
    // folder is current (or the root): no file is read from there.
    const size_t slash = module.find_last_of("/\\");
    if (slash == std::string::npos || slash + 1 >= module.size())
        return "";
    // A dot counts as the start of an extension only when it lies after the last separator and is
    // not the first character of the name. So "/opt/x/plug.so" becomes "/opt/x/plug", and the
    // separator found in the path is reused for the file name.
    const size_t dot = module.find_last_of('.');
    if (dot != std::string::npos && dot > slash + 1)
        module.erase(dot);
    return module + module[slash] + proto::keyfile::kFileName;
}

std::string InstalledFirmwareKeyPath() {
    // The address of this function resolves to the module that contains this code.
    return FirmwareKeyPathFor(
        platform::ModulePathOf(reinterpret_cast<const void*>(&InstalledFirmwareKeyPath)));
}
