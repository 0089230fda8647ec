// The controller's settings loaded from arbitrary profile text: the text is
// the instance's Machine.ini in a host tree of the host stand-in, read by its
// profile store and by the settings through the host binding, as the
// plug-in reads a profile the user edited by hand. Input: a byte for the
// device type, one for the PCB revision, then the file's text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "FuzzTarget.h"
#include "Settings.h"
#include "SimCoreClient.h"

namespace {

// A temp folder with a link to the staged core and a profile, made the
// working directory (the host binding looks for the core there).
class HostTree {
public:
    HostTree() {
        char tmpl[] = "/tmp/vexl-fuzzhost-XXXXXX";
        if (mkdtemp(tmpl) == nullptr)
            std::abort();
        dir_ = tmpl;
        const std::string core = std::string(VEXL_STAGE_DIR) + "/" + MC_CORE_LIBRARY_NAME;
        if (symlink(core.c_str(), (dir_ + "/" + MC_CORE_LIBRARY_NAME).c_str()) != 0)
            std::abort();
        mkdir((dir_ + "/Profiles").c_str(), 0755);
        mkdir((dir_ + "/Profiles/Default").c_str(), 0755);
        WriteProfile("");
        if (chdir(dir_.c_str()) != 0 || !core_.Load(dir_)) {
            std::fprintf(stderr, "cannot load the host core: %s\n", core_.Error().c_str());
            std::abort();
        }
        core_.Start();
    }
    ~HostTree() {
        // The core would write what it holds into a removed tree later.
        core_.api.mcProfileFlush(0);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Replaced by a rename, as an editor would. The new file is made while
    // the old one still exists, so its inode differs and the store re-reads it.
    void WriteProfile(const uint8_t* text, size_t size) {
        const std::string path = dir_ + "/Profiles/Default/Machine.ini";
        const std::string temp = path + ".new";
        FILE* f = std::fopen(temp.c_str(), "wb");
        if (f == nullptr)
            std::abort();
        if (size > 0 && std::fwrite(text, 1, size, f) != size)
            std::abort();
        std::fclose(f);
        if (std::rename(temp.c_str(), path.c_str()) != 0)
            std::abort();
    }
    void WriteProfile(const char* text) {
        WriteProfile(reinterpret_cast<const uint8_t*>(text), std::char_traits<char>::length(text));
    }

private:
    std::string dir_;
    SimCoreClient core_;
};

bool OneOf(int32_t value, std::initializer_list<int32_t> allowed) {
    for (int32_t a : allowed) {
        if (value == a)
            return true;
    }
    return false;
}

// What Load promises whatever the file held.
void CheckRanges(const vexlSettings& s) {
    for (int m = 0; m < vexlSettings::kMotorCount; ++m) {
        FUZZ_CHECK(OneOf(s.motorStepDirMode[m], {1, 2}));
        FUZZ_CHECK(OneOf(s.motorStepPolarity[m], {0, 1}));
        FUZZ_CHECK(OneOf(s.motorPulseWidth[m], {5, 10, 20}));
    }
    FUZZ_CHECK(s.spindleSpeedMode >= 0 && s.spindleSpeedMode <= 2);
    FUZZ_CHECK(s.spindlePin >= 0 && s.spindlePin <= 5);
    FUZZ_CHECK(s.spindleRPMMode >= 0 && s.spindleRPMMode <= 4);
    FUZZ_CHECK(s.encoderCfg >= 0 && s.encoderCfg <= 6);
    FUZZ_CHECK(OneOf(s.useIniThreadLimits, {0, 1}));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static HostTree tree;
    if (size < 2)
        return 0;
    // Every model code and unknown (-1), every PCB revision and unknown.
    const int deviceType = data[0] == 0xFF ? -1 : data[0] & 0x7F;
    const int pcbRevision = int(data[1] % 9) - 1;
    tree.WriteProfile(data + 2, size - 2);
    (void)vexlSettings::ReadLastDevice(0);
    vexlSettings settings;
    settings.Load(0, deviceType, pcbRevision);
    CheckRanges(settings);
    return 0;
}
