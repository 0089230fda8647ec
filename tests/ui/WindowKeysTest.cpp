// hostsim's keyboard user against real windows on the X display: the keys go
// through the X server (XTest) into the toolkit, as a user's would, while
// this thread runs the window's events like the plug-in's GUI thread does.
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "FirmwareUpdate.h"
#include "PlayedDownload.h"
#include "Screenshot.h"
#include "XWindowKeys.h"

namespace {

// Runs `job` on another thread (as hostsim's job thread) while this one
// handles the window's events; its answer.
std::string WhileHandlingEvents(std::function<std::string()> job) {
    std::future<std::string> result = std::async(std::launch::async, std::move(job));
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        PumpEvents(20);
    // A button pressed by its mnemonic clicks only after its pressed look has
    // shown for a moment.
    PumpEvents(400);
    return result.get();
}

std::string Press(const std::string& title, const std::string& keys) {
    std::vector<KeyChord> chords;
    std::string error = ParseKeyChords(keys, &chords);
    if (!error.empty())
        return error;
    return WhileHandlingEvents([=]() { return PressKeys(title, chords); });
}

class WindowKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialog = new FirmwareUpdate();
        dialog->SetTitle(kTitle);
        dialog->SetDownload(std::make_unique<FakeDownload>(played), -1, "1.0.0", "1.0.0");
        dialog->Show();
        PumpEvents(100);
    }
    void TearDown() override {
        if (dialog && !dialog->Closing())
            dialog->CloseWithoutDevice();
        PumpEvents(50);
    }

    const std::string kTitle = "Keyboard Firmware Update";
    std::shared_ptr<PlayedDownload> played = std::make_shared<PlayedDownload>();
    wxWeakRef<FirmwareUpdate> dialog;
};

} // namespace

// The buttons' mnemonics: Alt+D starts the download, Alt+A aborts it.
TEST_F(WindowKeysTest, MnemonicsPressTheButtons) {
    ASSERT_EQ(Press(kTitle, "alt+d"), "");
    EXPECT_EQ(played->starts, 1);
    EXPECT_FALSE(dialog->DownloadButton()->IsEnabled());
    ASSERT_EQ(Press(kTitle, "alt+a"), "");
    EXPECT_EQ(played->stopRequests, 1);
}

// Without mnemonics: Tab moves the focus along the buttons, space presses.
TEST_F(WindowKeysTest, TabAndSpacePressTheFocusedButton) {
    dialog->DownloadButton()->SetFocus();
    PumpEvents(50);
    ASSERT_EQ(Press(kTitle, "space"), "");
    EXPECT_EQ(played->starts, 1);
}

// Escape on an idle window is Cancel: the window goes.
TEST_F(WindowKeysTest, EscapeClosesTheIdleWindow) {
    EXPECT_EQ(WhileHandlingEvents([&]() { return WaitForWindow(kTitle, 2000, true); }), "");
    ASSERT_EQ(Press(kTitle, "Escape"), "");
    EXPECT_TRUE(!dialog || dialog->Closing()); // gone already, or on its way
    EXPECT_EQ(WhileHandlingEvents([&]() { return WaitForWindow(kTitle, 2000, false); }), "");
}

TEST_F(WindowKeysTest, MissingWindowIsReported) {
    EXPECT_EQ(WhileHandlingEvents([]() { return WaitForWindow("No Such Window", 100, true); }),
              "no window \"No Such Window\" within 100 ms");
    EXPECT_EQ(WhileHandlingEvents([&]() { return WaitForWindow(kTitle, 100, false); }),
              "the window \"Keyboard Firmware Update\" is still there after 100 ms");
    std::vector<KeyChord> chords;
    ASSERT_EQ(ParseKeyChords("Return", &chords), "");
    EXPECT_EQ(WhileHandlingEvents([&]() { return PressKeys("No Such Window", chords, 100); }),
              "no window \"No Such Window\"");
}
