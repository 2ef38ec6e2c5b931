/*
 * Drives the main window on fake registry, files, dialogs and mail interfaces, and checks how a
 * finished archive reaches the mail program. The tests follow one order: registry and settings are
 * filled, the window is created, an archive is written, then the mail button is clicked, and the
 * outcome is read from what the fakes recorded. The first tests cover the choice between The Bat!
 * and MAPI and the account list that depends on it. The later ones cover the MAPI path: the
 * sequence around the call, result codes, refusals before the call, and the unattended run.
 */
#include <gtest/gtest.h>
#include <optional>

#include "common/messages.h"
#include "fakes/main_form_fixture.h"
#include "handoff_window.h"
#include "mailclient/default_mail_program.h"
#include "settings/settings.h"

namespace pakto {
namespace {

using Texts = std::vector<std::string>;

// The default value of this key names the chosen mail program, and that name is also the subkey
// holding its DLL path. The name written here and the last part of kClient must therefore match,
// or the registration is not found.
constexpr const char* kClients = "Software\\Clients\\Mail";
constexpr const char* kClient = "Software\\Clients\\Mail\\Thunderbird";
using test::kArchive;
using test::kListed;

// Both mail programs registered, one file listed, the window created with "Mailprogramm" as given
// (nothing: the key is missing).
void PrepareWindow(fakes::MainFormFixture& f, const std::optional<std::string>& mailProgram = "MAPI") {
    // Registry and setting must be in place before the window is created, because the mail program
    // and the account list are read at that moment.
    f.registry.SetMachineText(kClients, "", "Thunderbird");
    f.registry.SetMachineText(kClient, "DLLPath", "C:\\Programme\\Thunderbird\\mozMapi32.dll");
    if (mailProgram) f.SetSetting("Mailprogramm", *mailProgram);
    test::PrepareHandOffWindow(f);
}

TEST(MailProgramOptionTest, OnlyMapiChoosesTheDefaultMailProgramAnythingElseKeepsTheBat) {
    struct Case {
        std::optional<std::string> value;
        bool mapi;
    };
    // Letter case does not matter, but the whole value must match: "mapi" selects MAPI while
    // "MAPI32" falls back to The Bat!, as do an empty value and a missing key.
    const Case cases[] = {
        {std::nullopt, false}, {"", false},    {"TheBat", false}, {"thebat", false}, {"THEBAT", false},
        {"MAPI", true},        {"mapi", true}, {"Mapi", true},    {"MAPI32", false}, {"Outlook", false},
        {"1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.value_or("(missing)"));
        fakes::MainFormFixture f;
        PrepareWindow(f, c.value);
        EXPECT_EQ(ReadMailProgram(f.profile, f.kIniPath), c.mapi ? MailProgram::Mapi : MailProgram::TheBat);
        // The list shows which program was chosen at start: the registered mail program's name for
        // MAPI, the account "Work" for The Bat!.
        EXPECT_EQ(f.cmb_Accounts.items(), c.mapi ? Texts{"Thunderbird"} : Texts{"Work"});
        f.form.btn_ArchiveClick();
        f.form.btn_MailClick();
        // Exactly one of the two routes may be used for a click, so a row with one MAPI call must
        // show no launch and the reverse.
        EXPECT_EQ(f.mapi.calls.size(), c.mapi ? 1u : 0u);
        EXPECT_EQ(f.launcher.launches.size(), c.mapi ? 0u : 1u);
        EXPECT_TRUE(f.dialogs.information.empty());
        EXPECT_TRUE(f.dialogs.errors.empty());
    }
}

// The account list was filled for the program chosen at start: another one would be handed a name
// from that list (The Bat! started with the MAPI program's name as its account).
TEST(MailProgramOptionTest, IsReadOnceAtStartWithTheAccountList) {
    for (const bool startedWithMapi : {false, true}) {
        SCOPED_TRACE(startedWithMapi);
        fakes::MainFormFixture f;
        PrepareWindow(f, startedWithMapi ? std::optional<std::string>("MAPI") : std::nullopt);
        f.form.btn_ArchiveClick();
        // The setting is switched to the opposite program after the window exists; the click below
        // must still follow the value read at start.
        f.SetSetting("Mailprogramm", startedWithMapi ? "TheBat" : "mapi");
        f.form.btn_MailClick();
        EXPECT_EQ(f.mapi.calls.size(), startedWithMapi ? 1u : 0u);
        // Stops the test on a wrong count, since the next line indexes the first launch.
        ASSERT_EQ(f.launcher.launches.size(), startedWithMapi ? 0u : 1u);
        if (!startedWithMapi) EXPECT_NE(f.launcher.launches[0].parameters.find("\"Work\""), std::string::npos);
    }
}

TEST(DefaultMailProgramListTest, HoldsTheUsersChoiceBeforeTheMachinesAndReadsNoAccounts) {
    struct Case {
        std::string user, machine, shown;
    };
    const Case cases[] = {
        {"Outlook", "Thunderbird", "Outlook"},
        {"", "Thunderbird", "Thunderbird"},
        {"", "", "Standard-Mailprogramm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        fakes::MainFormFixture f;
        f.registry.SetText(fakes::kTheBatDepot, "Count", "kein REG_DWORD: ein Lesen gäbe einen Fehler");
        // An empty string in the table means the value is not written at all. With neither value
        // present the list falls back to the generic entry "Standard-Mailprogramm".
        if (!c.user.empty()) f.registry.SetText(kClients, "", c.user);
        if (!c.machine.empty()) f.registry.SetMachineText(kClients, "", c.machine);
        f.SetSetting("Mailprogramm", "MAPI");
        f.form.FormCreate();
        EXPECT_EQ(f.cmb_Accounts.items(), Texts{c.shown});
        EXPECT_EQ(f.cmb_Accounts.SelectedIndex(), 0);
        // only the standard values of the mail programs' key: nothing of The Bat!'s
        for (const auto& query : f.registry.queries) EXPECT_EQ(query, "");
        EXPECT_TRUE(f.dialogs.errors.empty());
        // Each key opened while filling the list must have been closed again.
        EXPECT_EQ(f.registry.openKeys, 0);
    }
}

// Inheriting from the window fixture lets the tests use form, mapi, files and the other fakes
// directly. Every test starts with a new object in which an archive has already been written and
// the mail button is enabled.
class MapiHandOffTest : public testing::Test, protected fakes::MainFormFixture {
protected:
    MapiHandOffTest() {
        PrepareWindow(*this);
        form.btn_ArchiveClick();
        EXPECT_TRUE(btn_Mail.IsEnabled());
        application.onProcessMessages = [this] { journal.push_back("ProcessMessages"); };
        // Runs inside the fake's send call and captures state that can be different by the time
        // the click returns: the busy flag is reset or the archive deleted afterwards.
        mapi.onSendMail = [this] {
            busyDuringCall = form.IsBusy();
            archiveDuringCall = files.FileExists(kArchive);
            heldDuringCall = window.shutdownHeldFor;
        };
        window.handle = 0x1234;
        // Drops the entries from window creation and packing, so a journal comparison starts with
        // the mail click.
        journal.clear();
    }

    // For refusals that come before the send call. The window must still be topmost, because that
    // is switched off only after preparation has succeeded. Message boxes are left to the caller
    // to check.
    void ExpectNothingHappened() {
        EXPECT_TRUE(mapi.calls.empty());
        EXPECT_TRUE(launcher.launches.empty());
        EXPECT_FALSE(form.IsBusy());
        EXPECT_TRUE(window.IsTopmost());
        EXPECT_TRUE(files.deleted.empty());
        EXPECT_EQ(window.closeRequests, 0);
    }

    bool busyDuringCall = false;
    bool archiveDuringCall = false;
    // Stays empty if the send call never ran or no shutdown block was held during it.
    std::optional<std::string> heldDuringCall;
};

TEST_F(MapiHandOffTest, HandsTheArchiveToTheMailProgramInTheBusyStateWithoutEditorWait) {
    cbx_DeleteArchive.SetChecked(true);
    cbx_AutoClose.SetChecked(true);
    form.btn_MailClick();
    ASSERT_EQ(mapi.calls.size(), 1u);
    EXPECT_EQ(mapi.calls[0].parent, 0x1234u);
    EXPECT_EQ(mapi.calls[0].path, kArchive);
    EXPECT_EQ(mapi.calls[0].name, "files.zip");
    EXPECT_TRUE(busyDuringCall);
    EXPECT_TRUE(archiveDuringCall);
    EXPECT_EQ(heldDuringCall, "Pakto übergibt ein Archiv an das Mailprogramm.");
    // no The Bat!, no search for its editor; the deletion comes about two seconds after the call
    Texts expected{"MapiPrepare C:\\Temp\\files.zip", "Read Mailgrenze", "SetTopmost off", "AcceptDroppedFiles",
                   "TrayDelete", "TrayAdd", "ProcessMessages", "MapiSendMail"};
    // Five rounds of 400 ms make the 2000 ms wait, and messages are processed after each round so
    // the window keeps responding.
    for (int i = 0; i < 5; ++i) expected.insert(expected.end(), {"Wait 400", "ProcessMessages"});
    expected.push_back("Withdraw");  // the deleted archive is no longer offered for dragging
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(files.deleted, Texts{kArchive});
    EXPECT_EQ(window.closeRequests, 1);
}

TEST_F(MapiHandOffTest, ResultCodesDecideDeletionCloseAndBox) {
    struct Case {
        // Unsigned, so that 0x80004005 appears in the box as 2147500037 and not as a negative
        // number.
        std::uint32_t code;
        std::string box;  // empty: none
    };
    const Case cases[] = {
        {0, ""},  // SUCCESS_SUCCESS
        {1, ""},  // MAPI_USER_ABORT: the user closed the message
        {2, "Das Mailprogramm hat das Archiv nicht übernommen: allgemeiner Fehler (MAPI-Code 2)."},
        {3, "Das Mailprogramm hat das Archiv nicht übernommen: Anmeldung fehlgeschlagen (MAPI-Code 3)."},
        {11, "Das Mailprogramm hat das Archiv nicht übernommen: Anhang nicht gefunden (MAPI-Code 11)."},
        {26, "Das Mailprogramm hat das Archiv nicht übernommen: vom Mailprogramm nicht unterstützt (MAPI-Code 26)."},
        {0x80004005, "Das Mailprogramm hat das Archiv nicht übernommen: unbekannter Fehler (MAPI-Code 2147500037)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        fakes::MainFormFixture f;
        PrepareWindow(f);
        f.form.btn_ArchiveClick();
        f.cbx_DeleteArchive.SetChecked(true);
        f.cbx_AutoClose.SetChecked(true);
        f.mapi.result = c.code;
        f.form.btn_MailClick();
        // An empty box text marks the codes that count as handed over. Code 1 is among them: a
        // message closed by the user still leads to deletion and closing.
        const bool taken = c.box.empty();
        EXPECT_EQ(f.dialogs.information, taken ? Texts{} : Texts{c.box});
        EXPECT_EQ(f.files.FileExists(kArchive), !taken);
        EXPECT_EQ(f.waiter.waited, std::chrono::milliseconds(taken ? 2000 : 0));
        EXPECT_EQ(f.window.closeRequests, taken ? 1 : 0);
        // a failure leaves Pakto ready to try again
        EXPECT_EQ(f.form.IsBusy(), taken);
        EXPECT_EQ(f.btn_Mail.IsEnabled(), !taken);
    }
}

TEST_F(MapiHandOffTest, WithoutTheCheckBoxesTheArchiveStaysAndPaktoWithIt) {
    form.btn_MailClick();
    EXPECT_EQ(mapi.calls.size(), 1u);
    EXPECT_TRUE(files.FileExists(kArchive));
    EXPECT_EQ(window.closeRequests, 0);
    EXPECT_FALSE(form.IsBusy());
    EXPECT_TRUE(btn_Mail.IsEnabled());
    EXPECT_TRUE(dialogs.information.empty());
}

TEST_F(MapiHandOffTest, HandsOffAndDeletesOnlyTheArchiveTheLastJobWrote) {
    cbx_DeleteArchive.SetChecked(true);
    // Path and name stay the same, so the refusal cannot rest on the path alone: the file has to
    // be compared with what the job left behind.
    files.Write(kArchive);  // replaced by another program after the job
    form.btn_MailClick();
    EXPECT_TRUE(mapi.calls.empty());
    EXPECT_EQ(dialogs.information, std::vector<std::string>{kWrittenArchiveChanged});
    EXPECT_TRUE(files.deleted.empty());
}

TEST_F(MapiHandOffTest, WithoutARegisteredMailProgramOnlyABoxAppears) {
    struct Case {
        std::string what;
        std::function<void(fakes::FakeRegistry&)> change;
    };
    // Each row breaks one step of the lookup: the default value that names the program, the subkey
    // of that name, and the DLL path inside it.
    const Case cases[] = {
        {"no name", [](fakes::FakeRegistry& r) { r.machineKeys.erase(kClients); }},
        {"no key of that name", [](fakes::FakeRegistry& r) { r.machineKeys.erase(kClient); }},
        {"no DLLPath", [](fakes::FakeRegistry& r) { r.machineKeys[kClient].erase("DLLPath"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakes::MainFormFixture f;
        PrepareWindow(f);
        f.form.btn_ArchiveClick();
        // The registration is removed only after the window was created and the archive written,
        // so the click has to look it up again. The choice of MAPI itself remains fixed from the
        // start.
        c.change(f.registry);
        f.cbx_DeleteArchive.SetChecked(true);
        f.form.btn_MailClick();
        EXPECT_EQ(f.dialogs.information, Texts{kNoDefaultMailProgram});
        EXPECT_TRUE(f.mapi.calls.empty());
        EXPECT_FALSE(f.form.IsBusy());
        EXPECT_TRUE(f.window.IsTopmost());
        EXPECT_TRUE(f.files.FileExists(kArchive));
    }
}

TEST_F(MapiHandOffTest, AUsersOwnRegistrationCounts) {
    registry.machineKeys.clear();
    registry.SetText(kClients, "", "Eigenes");
    // With the machine's keys gone, the user's keys alone must suffice, and DLLPathEx is accepted
    // in place of DLLPath.
    registry.SetText("Software\\Clients\\Mail\\Eigenes", "DLLPathEx", "C:\\Eigenes\\mapi.dll");
    form.btn_MailClick();
    EXPECT_EQ(mapi.calls.size(), 1u);
    EXPECT_TRUE(dialogs.information.empty());
}

TEST_F(MapiHandOffTest, NoSimpleMapiOrAPathItCannotTakeGivesABoxAndNothingElse) {
    const std::pair<MapiReadiness, std::string> cases[] = {
        {MapiReadiness::NoLibrary, kNoSimpleMapi},
        {MapiReadiness::PathNotInCodePage, kArchivePathNotForMailProgram},
    };
    for (const auto& [readiness, box] : cases) {
        SCOPED_TRACE(box);
        // Both rows share one window, so the box of the first must be cleared before the second.
        // The second click also shows that a refusal leaves the form usable.
        dialogs.information.clear();
        mapi.readiness = readiness;
        form.btn_MailClick();
        EXPECT_EQ(dialogs.information, Texts{box});
        ExpectNothingHappened();
    }
}

TEST_F(MapiHandOffTest, TheUnattendedRunPacksAndHandsOver) {
    // A separate fixture is needed because the inherited one has already created its window and
    // packed, whereas here settings and arguments must be set before FormCreate.
    fakes::MainFormFixture f;
    f.SetSetting("Mailprogramm", "MAPI");
    f.SetSetting("Beenden", "1");
    f.registry.SetMachineText(kClients, "", "Thunderbird");
    f.registry.SetMachineText(kClient, "DLLPath", "mozMapi32.dll");
    f.SetSetting("Archiv", kArchive);
    f.files.files = {kListed};
    f.files.directories = {"C:\\Temp\\"};
    f.process.arguments = {"auto", kListed};
    f.form.FormCreate();
    // The run starts only once the window has been created and painted, and a false result here
    // ends the test.
    ASSERT_TRUE(f.form.FormPaint());
    f.form.RunUnattended();
    ASSERT_EQ(f.mapi.calls.size(), 1u);
    EXPECT_EQ(f.mapi.calls[0].path, kArchive);
    // The close request comes from the "Beenden" setting; no check box is set by the test.
    EXPECT_EQ(f.window.closeRequests, 1);
    EXPECT_TRUE(f.dialogs.information.empty());
}

}  // namespace
}  // namespace pakto
