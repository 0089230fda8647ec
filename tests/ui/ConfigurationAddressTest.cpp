// The "Device Info" page's device address: filled from the profile's text,
// the scan or a typed address chosen, every typed address checked as the
// start-up would check it before OK is taken, and read back as the user
// left it.
#include <wx/textctrl.h>

#include "ConfigurationFixture.h"

namespace {

class ConfigurationAddress : public ConfigurationTest {
protected:
    void OpenWith(const std::string& address, const std::string& inUse = "COM3 (found by scan)") {
        ConfigDialogFill fill = FillFor(3);
        fill.values.deviceAddress = address;
        fill.addressInUse = inUse;
        Open(fill);
    }
    void Type(const std::string& text) {
        Get<wxTextCtrl>(ID_ADDRESS_TEXT)->SetValue(wxString::FromUTF8(text));
    }
    std::string Problem() const {
        std::string problem;
        return dialog->CheckAddress(&problem) ? std::string("ok") : problem;
    }
};

TEST_F(ConfigurationAddress, AnEmptySettingIsTheScanAndReadsBackEmpty) {
    OpenWith("");
    EXPECT_EQ(Label(ID_ADDRESS_IN_USE), "COM3 (found by scan)");
    EXPECT_TRUE(Selected(ID_ADDRESS_SCAN));
    EXPECT_FALSE(Enabled(ID_ADDRESS_TEXT)) << "nothing to type while the scan is chosen";
    EXPECT_EQ(Problem(), "ok");
    EXPECT_EQ(dialog->Read().deviceAddress, "");
}

TEST_F(ConfigurationAddress, ATypedAddressIsShownCheckedAndReadBack) {
    OpenWith("tcp:board.local:4000", "TCP:board.local:4000 (fixed address)");
    EXPECT_TRUE(Selected(ID_ADDRESS_FIXED));
    EXPECT_TRUE(Enabled(ID_ADDRESS_TEXT));
    EXPECT_EQ(Utf8(Get<wxTextCtrl>(ID_ADDRESS_TEXT)->GetValue()), "tcp:board.local:4000");
    EXPECT_EQ(dialog->Read().deviceAddress, "tcp:board.local:4000");

    // What the start-up would refuse is refused here, with the reason.
    const struct {
        const char* typed;
        const char* problem;
    } cases[] = {
        {"COM5", "ok"},
        {" com12 ", "ok"},
        {"TCP:10.0.0.5", "ok"},
        {"", "no address given"},
        {"COM0", "COM port must be COM1 to COM99"},
        {"TCP:board:70000", "TCP port must be a number from 1 to 65535"},
        {"USB", "expected COMn, TCP:host or TCP:host:port, or empty to scan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Type(c.typed);
        EXPECT_EQ(Problem(), c.problem);
    }
    Type(" com12 ");
    EXPECT_EQ(dialog->Read().deviceAddress, "com12") << "blanks around are not kept";
}

TEST_F(ConfigurationAddress, ChoosingTheScanSetsTheTypedTextAside) {
    OpenWith("BAD-TEXT", "None (the address in the profile is not valid)");
    EXPECT_NE(Problem(), "ok") << "a refused text from the profile must be mended";
    Choose(ID_ADDRESS_SCAN);
    EXPECT_FALSE(Enabled(ID_ADDRESS_TEXT));
    EXPECT_EQ(Problem(), "ok");
    EXPECT_EQ(dialog->Read().deviceAddress, "");
    Choose(ID_ADDRESS_FIXED);
    EXPECT_TRUE(Enabled(ID_ADDRESS_TEXT));
    Type("COM7");
    EXPECT_EQ(dialog->Read().deviceAddress, "COM7");
}

} // namespace
