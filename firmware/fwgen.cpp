// fwgen: writes the firmware images, the key tables and the constants both
// ends share, all from one seed, so every build makes the same bytes.
//   fwgen --seed N --out DIR --key-file PATH
// DIR gets include/FirmwareConstants.h, ShippedImages.cpp and
// BoardSecrets.cpp. A file whose content would not change is not rewritten.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Secrets.h"
#include "ShippedSet.h"
#include "SourceWriter.h"

namespace {

std::vector<char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

bool WriteIfChanged(const std::string& path, const char* data, size_t len) {
    const std::vector<char> old = ReadAll(path);
    if (old.size() == len && std::equal(old.begin(), old.end(), data))
        return true;
    std::error_code ignored; // a directory that cannot be made shows as a failed write
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, std::streamsize(len));
    return bool(out);
}

bool WriteText(const std::string& path, const std::string& text) {
    return WriteIfChanged(path, text.data(), text.size());
}

int Usage() {
    std::fprintf(stderr, "usage: fwgen --seed N --out DIR --key-file PATH\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string seedText, outDir, keyFile;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--seed")
            seedText = argv[i + 1];
        else if (a == "--out")
            outDir = argv[i + 1];
        else if (a == "--key-file")
            keyFile = argv[i + 1];
        else
            return Usage();
    }
    if (seedText.empty() || outDir.empty() || keyFile.empty())
        return Usage();
    char* end = nullptr;
    const uint64_t seed = std::strtoull(seedText.c_str(), &end, 0);
    if (end == nullptr || *end != '\0')
        return Usage();

    using namespace fwgen;
    const Secrets secrets = MakeSecrets(seed);
    std::vector<BuiltImage> images;
    for (int n = 1; n <= kShippedImageCount; ++n)
        images.push_back(BuildImage(ShippedImageParams(n), secrets.boardKey, ShippedImageSeed(seed, n)));
    const std::vector<uint8_t> keys = KeyFileBytes(secrets.keyTables);

    const bool ok =
        WriteText(outDir + "/include/FirmwareConstants.h", ConstantsHeader(secrets)) &&
        WriteText(outDir + "/ShippedImages.cpp", ShippedImagesSource(images)) &&
        WriteText(outDir + "/BoardSecrets.cpp", BoardSecretsSource(secrets)) &&
        WriteIfChanged(keyFile, reinterpret_cast<const char*>(keys.data()), keys.size());
    if (!ok) {
        std::fprintf(stderr, "fwgen: cannot write the outputs under %s\n", outDir.c_str());
        return 1;
    }
    return 0;
}
