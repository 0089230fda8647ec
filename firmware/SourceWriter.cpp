#include "SourceWriter.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace fwgen {

namespace {

constexpr const char* kBanner = "// Written by fwgen; do not edit.\n";

// Bytes as a brace-enclosed list, 16 to a line.
void AppendBytes(std::string& out, const uint8_t* data, size_t len) {
    char hex[8];
    out += "{\n";
    for (size_t i = 0; i < len; ++i) {
        std::snprintf(hex, sizeof hex, "0x%02x,", data[i]);
        out += (i % 16 == 0) ? "    " : " ";
        out += hex;
        if (i % 16 == 15 || i + 1 == len)
            out += '\n';
    }
    out += "}";
}

std::string Number(long long v) {
    return std::to_string(v);
}

} // namespace

std::string ConstantsHeader(const Secrets& s) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "%s"
                  "// The BOOT word that enters the boot loader and the byte that scrambles a\n"
                  "// firmware key index; both ends of the link share them.\n"
                  "#pragma once\n\n"
                  "#include <cstdint>\n\n"
                  "namespace proto {\n"
                  "constexpr uint32_t kBootEnterLoader = 0x%08Xu;\n"
                  "constexpr uint8_t kKeyIndexScramble = 0x%02X;\n"
                  "} // namespace proto\n",
                  kBanner, unsigned(s.bootEnterLoader), unsigned(s.keyIndexScramble));
    return text;
}

std::string ShippedImagesSource(const std::vector<BuiltImage>& images) {
    std::string out = kBanner;
    out += "// The firmware images the plug-in carries, enciphered for the board.\n";
    out += "#include \"FirmwareImage.h\"\n\nnamespace {\n\n";
    for (size_t i = 0; i < images.size(); ++i) {
        const std::vector<uint8_t>& bytes = images[i].stored;
        out += "const uint8_t kImage" + Number(static_cast<long long>(i + 1)) + "[" +
               Number(static_cast<long long>(bytes.size())) + "] = ";
        AppendBytes(out, bytes.data(), bytes.size());
        out += ";\n\n";
    }
    out += "} // namespace\n\n";
    out += "const std::vector<FirmwareImage>& ShippedFirmwareImages() {\n";
    out += "    static const std::vector<FirmwareImage> rows = {\n";
    for (const ShippedRow& row : ShippedRows()) {
        const ImageParams p = ShippedImageParams(row.image);
        const std::string name = "kImage" + Number(row.image);
        out += "        {" + name + ", sizeof " + name + ", " + Number(row.deviceType) + ", " +
               Number(p.major) + ", " + Number(p.minor) + ", " + Number(p.build) + ", " +
               Number(row.pcbLowest) + ", proto::image::kPcbAndNewer},\n";
    }
    out += "    };\n    return rows;\n}\n";
    return out;
}

std::string BoardSecretsSource(const Secrets& s) {
    std::string out = kBanner;
    out += "#include \"BoardSecrets.h\"\n\nnamespace boardsecrets {\n\n";
    out += "const uint8_t kImageKey[32] = ";
    AppendBytes(out, s.boardKey.key, sizeof s.boardKey.key);
    out += ";\n\nconst uint8_t kImageIv[16] = ";
    AppendBytes(out, s.boardKey.iv, sizeof s.boardKey.iv);
    out += ";\n\nconst uint8_t kKeyTables[2][64][48] = {\n";
    for (const auto& table : s.keyTables.tables) {
        out += "{\n";
        for (const FirmwareKeyEntry& e : table) {
            uint8_t entry[48];
            std::copy(std::begin(e.key), std::end(e.key), entry);
            std::copy(std::begin(e.iv), std::end(e.iv), entry + 32);
            AppendBytes(out, entry, sizeof entry);
            out += ",\n";
        }
        out += "},\n";
    }
    out += "};\n\n} // namespace boardsecrets\n";
    return out;
}

} // namespace fwgen
