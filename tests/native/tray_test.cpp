/*
 * Calls the form's handlers directly and checks what they leave behind in the fixture's fakes: the
 * recorded tray icons, the window, the journal of window calls and the list of zip jobs.
 * googletest builds a new fixture for each test, so nothing carries over between them.
 * Command-line arguments are set before FormCreate. A true result from FormPaint is the caller's
 * signal to call RunUnattended.
 */
#include <gtest/gtest.h>

#include "fakes/main_form_fixture.h"

namespace pakto {
namespace {

class TrayTest : public testing::Test, protected fakes::MainFormFixture {
protected:
    TrayTest() {
        files.directories = {"C:\\Temp\\"};
        files.files = {"C:\\a.txt", "C:\\b.txt"};
    }
};

TEST_F(TrayTest, IconIsAddedAtCreationForTheWindowAndRemovedAtTheEnd) {
    form.FormCreate();
    ASSERT_EQ(tray.added.size(), 1u);
    const NotifyIconRecord& record = tray.added[0];
    EXPECT_EQ(record.hWnd, window.handle);
    EXPECT_EQ(record.uID, 0u);
    EXPECT_EQ(record.uFlags, 7u);
    EXPECT_EQ(record.uCallbackMessage, 1025u);
    EXPECT_EQ(record.szTip, "Pakto");
    form.FormDestroy();
    ASSERT_EQ(tray.deleted.size(), 1u);
    EXPECT_EQ(tray.deleted[0].hWnd, window.handle);
}

TEST_F(TrayTest, RenewMovesTheIconToTheCurrentWindowAndARestartedShellGetsItBack) {
    form.FormCreate();
    // Kept because the icon was added under this handle: the deletion has to name it, not the
    // handle the window has by then.
    const std::uintptr_t former = window.handle;
    window.handle = 0x2002;
    form.RenewTrayIcon();
    ASSERT_EQ(tray.deleted.size(), 1u);
    EXPECT_EQ(tray.deleted[0].hWnd, former);
    EXPECT_EQ(tray.added.back().hWnd, 0x2002u);
    form.TrayCreated();
    // One icon each from FormCreate, RenewTrayIcon and TrayCreated.
    EXPECT_EQ(tray.added.size(), 3u);
    EXPECT_EQ(tray.added.back().hWnd, 0x2002u);
}

TEST_F(TrayTest, LeftButtonShowsAndRaisesRightButtonHidesOthersDoNothing) {
    form.FormCreate();
    const std::pair<std::uint32_t, std::vector<std::string>> cases[] = {
        {513, {"Show", "BringToFront"}},
        {516, {"Hide"}},
        {512, {}},  // mouse move
        {514, {}},  // left button up
        {515, {}},  // double click: its first press already showed the window
        {517, {}},
        {519, {}},  // middle button
    };
    for (const auto& [message, expected] : cases) {
        // Drops what FormCreate or the previous case recorded, so an empty expectation really
        // means no call.
        journal.clear();
        form.WMTrayNotify(message);
        EXPECT_EQ(journal, expected) << message;
    }
}

TEST_F(TrayTest, MinimizeHidesInsteadOtherCommandsGoOn) {
    const std::pair<std::uint32_t, bool> cases[] = {
        {0xF020, true}, {0xF022, true}, {0xF02F, true},  // minimize, low four bits set by the system
        {0xF060, false}, {0xF010, false}, {0xF120, false}, {0xF030, false}};
    for (const auto& [command, handled] : cases) {
        // A handled command leaves the window hidden, so each case starts from a visible one.
        window.visible = true;
        EXPECT_EQ(form.WMSysCommand(command), handled) << std::hex << command;
        EXPECT_EQ(window.visible, !handled) << std::hex << command;
    }
}

TEST_F(TrayTest, UnattendedRunStartsAtTheFirstPaintOnlyEvenWhenTheJobRepaints) {
    process.arguments = {"AUTO", "C:\\a.txt", "C:\\b.txt"};
    form.FormCreate();
    int repaintsThatStartedIt = 0;
    // Paints again from inside the job. A second true here would start the same job twice.
    ZipMaster.during = [&] { repaintsThatStartedIt += form.FormPaint() ? 1 : 0; };
    ASSERT_TRUE(form.FormPaint());
    form.RunUnattended();
    EXPECT_EQ(repaintsThatStartedIt, 0);
    EXPECT_FALSE(form.FormPaint());
    ASSERT_EQ(ZipMaster.jobs.size(), 1u);
    EXPECT_EQ(ZipMaster.jobs[0].files, (std::vector<std::string>{"C:\\a.txt", "C:\\b.txt"}));
}

TEST_F(TrayTest, WithoutAutoPaintsStartNothing) {
    process.arguments = {"C:\\a.txt"};
    form.FormCreate();
    EXPECT_FALSE(form.FormPaint());
    EXPECT_TRUE(ZipMaster.jobs.empty());
}

TEST_F(TrayTest, AutoAloneShowsTheEmptyListMessageAndGoesNoFurther) {
    // Lower case works like the "AUTO" above, and the first paint still starts the run although no
    // file was named.
    process.arguments = {"auto"};
    form.FormCreate();
    ASSERT_TRUE(form.FormPaint());
    form.RunUnattended();
    EXPECT_EQ(dialogs.information, std::vector<std::string>{"Keine Dateien ausgewählt."});
    EXPECT_FALSE(btn_Mail.IsEnabled());
    EXPECT_EQ(window.closeRequests, 0);
}

}  // namespace
}  // namespace pakto
