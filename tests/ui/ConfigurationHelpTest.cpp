// The help pages the dialog's help buttons open: the address built from the
// host's folder, and the pages being where that address points in the
// installed plug-in folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Configuration.h"

namespace {

TEST(ConfigurationHelp, TheAddressJoinsTheHostFolderAndThePluginsFolder) {
    struct Case {
        const char* dir;
        const char* url;
    };
    const Case cases[] = {
        {"/opt/mach4", "file:///opt/mach4/Plugins/VEXL-Zentrel-USB/EncoderHelp.html"},
        {"/opt/mach4/", "file:///opt/mach4/Plugins/VEXL-Zentrel-USB/EncoderHelp.html"},
        {"/home/a b/Mach4", "file:///home/a b/Mach4/Plugins/VEXL-Zentrel-USB/EncoderHelp.html"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Configuration::HelpPageUrl(c.dir, "EncoderHelp.html").utf8_string(), c.url)
            << c.dir;
}

TEST(ConfigurationHelp, EveryHelpButtonsPageIsInstalledWithThePlugin) {
    for (const char* page : {"EncoderHelp.html", "SpindleRPMHelp.html", "ThreadingHelp.html"}) {
        const std::string url = Configuration::HelpPageUrl(VEXL_STAGE_DIR, page).utf8_string();
        ASSERT_EQ(url.rfind("file://", 0), 0u) << url;
        struct stat info {};
        EXPECT_EQ(stat(url.substr(7).c_str(), &info), 0) << url;
        EXPECT_GT(info.st_size, 200) << url;
    }
}

}  // namespace
