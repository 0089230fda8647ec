// COM names in a temporary directory of links.
#include "ComNameRegistry.h"

#include "DynamicLibrary.h"
#include "SerialPort.h"
#include "PtySupport.h"

#include <sys/stat.h>

using namespace platform;
using namespace testsupport;

namespace {

// Exercises ComNameRegistry against a fresh ComPorts folder inside a temporary directory, where
// each published COM name is a symbolic link to a device path. Name rules and USB CDC detection
// are checked as static functions on tables; the fixture tests publish, query, list and remove
// through the links, one test opens a pty through its published name, and the last checks how the
// default folder is chosen. Results are error numbers: 0 for success, EINVAL for a refused name or
// target, ENOENT for nothing to remove.
class ComNameRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(temp_.Path().empty()); }

    std::string Dir() const { return temp_.Path() + "/ComPorts"; }
    // lstat looks at the entry itself, so the link counts even though its target path does not
    // exist.
    bool IsLink(const std::string& entry) const {
        struct stat st {};
        return lstat((Dir() + "/" + entry).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    }
    // Every entry, link or not, sorted because directory order is unspecified; it shows that
    // nothing besides the expected links is left behind.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Dir()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir temp_;
    // Declared after temp_, so temp_ already holds its path when this member is built.
    ComNameRegistry registry_{temp_.Path() + "/ComPorts"};
};

} // namespace

// Names are accepted in any case and come back upper-cased; only COM followed by 1 to 99, with no
// leading zero and nothing around it, passes, and "" means refused.
TEST(ComNameRegistryNames, CanonicalNames) {
    struct Case {
        const char* name;
        const char* canonical;
    };
    const Case cases[] = {
        {"COM1", "COM1"}, {"com4", "COM4"}, {"Com99", "COM99"}, {"cOM42", "COM42"},
        {"COM0", ""},     {"COM100", ""},   {"COM", ""},        {"COM01", ""},
        {"COM4 ", ""},    {" COM4", ""},    {"COM-1", ""},      {"COM4x", ""},
        {"LPT1", ""},     {"", ""},         {"CON", ""},        {"\\\\.\\COM4", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.canonical, ComNameRegistry::CanonicalName(c.name)) << "'" << c.name << "'";
}

// ttyACM counts only under /dev, so /tmp/ttyACM0 is not USB.
TEST(ComNameRegistryNames, UsbCdcTargets) {
    struct Case {
        const char* target;
        bool usb;
    };
    const Case cases[] = {
        {"/tmp/x/devices/USBSER003", true},
        {"/dev/ttyACM0", true},
        {"/dev/ttyACM12", true},
        {"\\Device\\USBSER000", true},
        {"/dev/ttyUSB0", false},
        {"/dev/ttyS0", false},
        {"/dev/pts/3", false},
        {"/tmp/ttyACM0", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.usb, ComNameRegistry::IsUsbCdc(c.target)) << c.target;
}

TEST_F(ComNameRegistryTest, PublishQueryUnpublish) {
    EXPECT_EQ("", registry_.QueryDevice("COM4"));
    EXPECT_EQ("", registry_.DevicePath("COM4"));

    // The directory is made on first use.
    ASSERT_EQ(0, registry_.Publish("com4", "/tmp/x/devices/USBSER003"));
    EXPECT_TRUE(IsLink("COM4"));
    for (const char* name : {"COM4", "com4", "Com4"}) {
        EXPECT_EQ("/tmp/x/devices/USBSER003", registry_.QueryDevice(name)) << name;
        // DevicePath gives the link inside the folder, not the device it points to.
        EXPECT_EQ(Dir() + "/COM4", registry_.DevicePath(name)) << name;
    }
    EXPECT_TRUE(ComNameRegistry::IsUsbCdc(registry_.QueryDevice("COM4")));
    EXPECT_EQ("", registry_.QueryDevice("COM5"));

    ASSERT_EQ(0, registry_.Unpublish("COM4"));
    EXPECT_EQ("", registry_.QueryDevice("COM4"));
    EXPECT_EQ(ENOENT, registry_.Unpublish("COM4"));
}

TEST_F(ComNameRegistryTest, RepublishReplacesTheLinkAndLeavesNoLitter) {
    ASSERT_EQ(0, registry_.Publish("COM7", "/dev/ttyACM0"));
    ASSERT_EQ(0, registry_.Publish("COM7", "/tmp/y/devices/USBSER004"));
    EXPECT_EQ("/tmp/y/devices/USBSER004", registry_.QueryDevice("com7"));
    EXPECT_EQ(std::vector<std::string>{"COM7"}, Entries());
}

TEST_F(ComNameRegistryTest, HandMadeLowerCaseLinksCount) {
    ASSERT_TRUE(std::filesystem::create_directories(Dir()));
    ASSERT_EQ(0, symlink("/dev/ttyACM3", (Dir() + "/com12").c_str()));
    EXPECT_EQ("/dev/ttyACM3", registry_.QueryDevice("COM12"));
    EXPECT_EQ(std::vector<std::string>{"COM12"}, registry_.ListPorts());
    // Publishing under the canonical name supersedes the other spelling.
    ASSERT_EQ(0, registry_.Publish("COM12", "/dev/ttyACM4"));
    EXPECT_EQ("/dev/ttyACM4", registry_.QueryDevice("com12"));
    EXPECT_EQ(std::vector<std::string>{"COM12"}, Entries());
    // A hand-made lower-case link is also removed by its canonical name.
    ASSERT_EQ(0, symlink("/dev/ttyACM5", (Dir() + "/com13").c_str()));
    EXPECT_EQ(0, registry_.Unpublish("COM13"));
    EXPECT_EQ(std::vector<std::string>{"COM12"}, Entries());
}

TEST_F(ComNameRegistryTest, ListsPortsInNumberOrder) {
    EXPECT_TRUE(registry_.ListPorts().empty());
    for (const char* name : {"COM10", "COM2", "COM99", "COM1"})
        ASSERT_EQ(0, registry_.Publish(name, "/tmp/z/devices/USBSER000"));
    // Things in the directory that are not COM links are not ports.
    ASSERT_EQ(0, symlink("/dev/null", (Dir() + "/COM100").c_str()));
    ASSERT_EQ(0, symlink("/dev/null", (Dir() + "/LPT1").c_str()));
    // A directory under a valid COM name is not a port, and QueryDevice gives "" for it.
    ASSERT_EQ(0, mkdir((Dir() + "/COM50").c_str(), 0755));
    // Number order, not text order: COM10 follows COM2.
    EXPECT_EQ((std::vector<std::string>{"COM1", "COM2", "COM10", "COM99"}), registry_.ListPorts());
    EXPECT_EQ("", registry_.QueryDevice("COM50"));
}

TEST_F(ComNameRegistryTest, RejectsNamesOutOfRange) {
    for (const char* name : {"COM0", "COM100", "LPT1", ""}) {
        EXPECT_EQ(EINVAL, registry_.Publish(name, "/dev/ttyACM0")) << name;
        EXPECT_EQ(EINVAL, registry_.Unpublish(name)) << name;
        EXPECT_EQ("", registry_.QueryDevice(name)) << name;
        EXPECT_EQ("", registry_.DevicePath(name)) << name;
    }
    EXPECT_EQ(EINVAL, registry_.Publish("COM1", ""));
    // The refused calls above left the folder uncreated.
    EXPECT_FALSE(std::filesystem::exists(Dir()));
}

TEST_F(ComNameRegistryTest, OpensAPtyThroughItsPublishedName) {
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    ASSERT_EQ(0, registry_.Publish("COM3", pty.SlavePath()));
    SerialPort port;
    // The lower-case name resolves to the link, which the serial port opens like the device
    // itself.
    ASSERT_EQ(0, port.Open(registry_.DevicePath("com3").c_str()));
    ASSERT_EQ(0, port.Configure(115200, 8, Parity::None, 1));
    ASSERT_TRUE(pty.Write({0x10, 0x02, 0x10, 0x10, 0x10, 0x03}));
    Bytes got;
    // Reads until six bytes have arrived or WaitReadable(2000) reports anything but 1.
    while (got.size() < 6 && port.WaitReadable(2000) == 1) {
        uint8_t buf[16];
        size_t count = 0;
        ASSERT_EQ(0, port.Read(buf, sizeof buf, &count));
        got.insert(got.end(), buf, buf + count);
    }
    EXPECT_EQ((Bytes{0x10, 0x02, 0x10, 0x10, 0x10, 0x03}), got);
}

TEST(ComNameRegistryDefault, DirectoryFollowsOverrideThenEnvironmentThenWorkingDirectory) {
    ComNameRegistry registry;
    const char* saved = std::getenv("VEXL_COM_DIR");
    // The value is copied because setenv and unsetenv below may invalidate the pointer getenv
    // returned.
    const std::string savedValue = saved != nullptr ? saved : "";

    unsetenv("VEXL_COM_DIR");
    EXPECT_EQ(CurrentDirectory() + "/ComPorts", ComNameRegistry::DefaultDirectory());
    setenv("VEXL_COM_DIR", "/tmp/vexl-env-ports", 1);
    // Directory is worked out on each call, so the same registry follows the environment and the
    // override as they change: the override wins, an empty one clears it, and a folder given to
    // the constructor is used as given.
    EXPECT_EQ("/tmp/vexl-env-ports", registry.Directory());
    ComNameRegistry::SetDefaultDirectory("/tmp/vexl-test-ports");
    EXPECT_EQ("/tmp/vexl-test-ports", registry.Directory());
    ComNameRegistry::SetDefaultDirectory("");
    EXPECT_EQ("/tmp/vexl-env-ports", registry.Directory());
    EXPECT_EQ("/explicit", ComNameRegistry("/explicit").Directory());

    // The old value is put back so later tests see the environment as it was.
    if (saved != nullptr)
        setenv("VEXL_COM_DIR", savedValue.c_str(), 1);
    else
        unsetenv("VEXL_COM_DIR");
}
