#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "fakes/main_form_fixture.h"
#include "handoff_window.h"
#include "mailclient/mail_client.h"
#include "mailclient/registry_reader.h"
#include "common/messages.h"

namespace pakto {
namespace {

using fakes::FakeWindowFinder;
using fakes::Journal;
using Texts = std::vector<std::string>;

using fakes::kTheBatKey;
using test::kArchive;
using test::kBatExe;
using test::kListed;
constexpr const char* kNotFound = "The Bat! nicht gefunden.";

TEST(MailClientCommandTest, QuotesTheExecutableAndPutsAccountAndArchiveInUnchanged) {
    struct Case {
        std::string account, archive, parameters;
    };
    const Case cases[] = {
        {"Work", kArchive, " /NOLOGO /MAILUSER=\"Work\";FILE=\"C:\\Temp\\files.zip\";EDIT"},
        {"Max Muster", "D:\\Mit Blank\\%TEMP%.zip", " /NOLOGO /MAILUSER=\"Max Muster\";FILE=\"D:\\Mit Blank\\%TEMP%.zip\";EDIT"},
        {" Büro ", "", " /NOLOGO /MAILUSER=\" Büro \";FILE=\"\";EDIT"},
    };
    for (const Case& c : cases) {
        const auto command = BuildMailClientCommand(kBatExe, c.account, c.archive);
        EXPECT_EQ(command.file, "\"C:\\Programme\\The Bat!\\thebat.exe\"");
        EXPECT_EQ(command.parameters, c.parameters);
        EXPECT_EQ(command.parameters.size(), 34 + c.account.size() + c.archive.size());
    }
    EXPECT_EQ(BuildMailClientCommand(kBatExe, "Work", kArchive).parameters.size(), 55u);
}

// ... and the archive written by the job, which enables "Neue Mail": a window ready for the hand-off.
void Prepare(fakes::MainFormFixture& f, const std::string& account = "Work") {
    test::PrepareHandOffWindow(f, account);
    f.form.btn_ArchiveClick();
    ASSERT_TRUE(f.btn_Mail.IsEnabled());
    ASSERT_TRUE(f.files.FileExists(kArchive));
}

class HandOffTest : public testing::Test, protected fakes::MainFormFixture {
protected:
    HandOffTest() {
        Prepare(*this);
        application.onProcessMessages = [this] { journal.push_back("ProcessMessages"); };
        waiter.onWait = [this] { busyWhileWaiting = busyWhileWaiting && form.IsBusy(); };
        journal.clear();
    }

    bool busyWhileWaiting = true;
};

void ExpectNothingChanged(fakes::MainFormFixture& f) {
    EXPECT_TRUE(f.window.IsTopmost());
    EXPECT_FALSE(f.form.IsBusy());
    EXPECT_TRUE(f.btn_Mail.IsEnabled());
    EXPECT_TRUE(f.launcher.launches.empty());
    EXPECT_EQ(f.ListBox.dropRegistrations, 1);
    EXPECT_EQ(f.registry.openKeys, 0);
}

Journal Attempts(int count, const std::string& title = "Neue Nachricht") {
    Journal steps;
    for (int i = 0; i < count; ++i) {
        steps.insert(steps.end(), {"Wait 500", "ProcessMessages", "Read EditorTitel", "Find " + title});
    }
    return steps;
}

Journal Pauses() {
    Journal steps;
    for (int i = 0; i < 5; ++i) steps.insert(steps.end(), {"Wait 400", "ProcessMessages"});
    return steps;
}

Journal Concat(std::initializer_list<Journal> parts) {
    Journal all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(HandOffTest, EditorFoundAtTheThirdAttemptThenArchiveDeletedAndPaktoClosed) {
    cbx_DeleteArchive.SetChecked(true);
    cbx_AutoClose.SetChecked(true);
    windowFinder.editorFromSearch = 3;
    form.btn_MailClick();
    EXPECT_EQ(journal, Concat({{"Read Mailgrenze", "SetTopmost off", "AcceptDroppedFiles", "TrayDelete", "TrayAdd", "ListWindows", "Launch",
                                "ProcessMessages"},
                               Attempts(3),
                               {"BringToFront"},
                               Pauses(),
                               {"Withdraw"}}));  // the deleted archive is no longer offered for dragging
    ASSERT_EQ(launcher.launches.size(), 1u);
    EXPECT_EQ(launcher.launches[0].file, "\"C:\\Programme\\The Bat!\\thebat.exe\"");
    EXPECT_EQ(launcher.launches[0].parameters, " /NOLOGO /MAILUSER=\"Work\";FILE=\"C:\\Temp\\files.zip\";EDIT");
    EXPECT_EQ(windowFinder.broughtToFront, std::vector<WindowId>{FakeWindowFinder::kEditor});
    EXPECT_TRUE(busyWhileWaiting);
    EXPECT_EQ(files.deleted, Texts{kArchive});
    EXPECT_EQ(window.closeRequests, 1);
    EXPECT_TRUE(form.IsBusy());  // closing ends the run; the busy state is not left
    EXPECT_TRUE(dialogs.information.empty());
}

TEST_F(HandOffTest, NoEditorWindowIsReportedAndTheStepsAfterStillRun) {
    cbx_DeleteArchive.SetChecked(true);
    cbx_AutoClose.SetChecked(true);
    windowFinder.editorFromSearch = 0;
    dialogs.onInformation = [this](const std::string&) { journal.push_back("Information"); };
    form.btn_MailClick();
    EXPECT_EQ(journal, Concat({{"Read Mailgrenze", "SetTopmost off", "AcceptDroppedFiles", "TrayDelete", "TrayAdd", "ListWindows", "Launch",
                                "ProcessMessages"},
                               Attempts(10),
                               {"Information"},
                               Pauses(),
                               {"Withdraw"}}));  // the deleted archive is no longer offered for dragging
    EXPECT_EQ(dialogs.information, Texts{"Starten des Editors war nicht möglich."});
    EXPECT_EQ(files.deleted, Texts{kArchive});
    EXPECT_EQ(window.closeRequests, 1);
}

TEST_F(HandOffTest, EditorTitleIsReadAnewAtEveryAttempt) {
    SetSetting("EditorTitel", "Entwurf");
    waiter.onWait = [this] {
        if (waiter.waited.count() == 1000) SetSetting("EditorTitel", "Neue Nachricht");
    };
    form.btn_MailClick();
    EXPECT_EQ(windowFinder.searches, 2);
    EXPECT_EQ(windowFinder.broughtToFront.size(), 1u);
    EXPECT_TRUE(dialogs.information.empty());
}

// A window without a title is no sign of the editor: Windows always has some. The editor is a window
// that comes after the start and belongs to the mail client, also when a running mail client took the
// start over; the deletion waits for it.
TEST_F(HandOffTest, WithoutEditorTitleTheEditorIsANewWindowOfTheMailClient) {
    profile.Remove(kIniPath, "Optionen", "EditorTitel");
    windowFinder.editorTitle = "";  // an unrelated window without a title, there all along
    windowFinder.programWindows = {{0x10, kBatExe, 0},                      // the mail client's main window
                                   {0x20, "C:\\Programme\\Andere\\x.exe", 1},  // another program's new window
                                   {0x30, kBatExe, 3}};                     // the editor
    cbx_DeleteArchive.SetChecked(true);
    form.btn_MailClick();
    Journal attempts;
    for (int i = 0; i < 3; ++i) {
        attempts.insert(attempts.end(), {"Wait 500", "ProcessMessages", "Read EditorTitel",
                                         std::string("Find new window of ") + kBatExe});
    }
    EXPECT_EQ(journal, Concat({{"Read Mailgrenze", "SetTopmost off", "AcceptDroppedFiles", "TrayDelete", "TrayAdd", "ListWindows", "Launch",
                                "ProcessMessages"},
                               attempts,
                               {"BringToFront"},
                               Pauses(),
                               {"Withdraw"}}));  // the deleted archive is no longer offered for dragging
    EXPECT_EQ(windowFinder.broughtToFront, std::vector<WindowId>{0x30});
    EXPECT_EQ(files.deleted, Texts{kArchive});
    EXPECT_TRUE(dialogs.information.empty());
}

TEST_F(HandOffTest, WithoutEditorTitleAndNoNewWindowOfTheMailClientTheWaitRunsOut) {
    SetSetting("EditorTitel", "");
    windowFinder.editorTitle = "";
    windowFinder.programWindows = {{0x10, kBatExe, 0}};
    form.btn_MailClick();
    EXPECT_EQ(windowFinder.searches, 10);
    EXPECT_TRUE(windowFinder.broughtToFront.empty());
    EXPECT_EQ(dialogs.information, Texts{"Starten des Editors war nicht möglich."});
}

TEST(HandOffCheckBoxTest, CheckBoxesDecideDeletionAndClose) {
    struct Case {
        bool deleteArchive, autoClose;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(::testing::Message() << "Löschen " << c.deleteArchive << ", Autom. beenden " << c.autoClose);
        fakes::MainFormFixture f;
        Prepare(f);
        f.cbx_DeleteArchive.SetChecked(c.deleteArchive);
        f.cbx_AutoClose.SetChecked(c.autoClose);
        f.form.btn_MailClick();
        EXPECT_EQ(f.files.deleted.size(), c.deleteArchive ? 1u : 0u);
        EXPECT_EQ(f.waiter.waited.count(), c.deleteArchive ? 2500 : 500);
        EXPECT_EQ(f.window.closeRequests, c.autoClose ? 1 : 0);
        // closing ends the run in the busy state; otherwise every working control is back
        EXPECT_EQ(f.form.IsBusy(), c.autoClose);
        if (!c.autoClose) {
            // a deleted archive leaves nothing for "Neue Mail" to hand off
            for (IControl* control : f.WorkingControls())
                EXPECT_EQ(control->IsEnabled(), control != &f.btn_Mail || !c.deleteArchive);
        }
    }
}

TEST_F(HandOffTest, HandsOffAndDeletesOnlyTheArchiveTheJobWrote) {
    cbx_DeleteArchive.SetChecked(true);
    files.files.insert("C:\\Daten\\wichtig.zip");
    edt_Archive.SetText("C:\\Daten\\wichtig.zip");
    form.btn_MailClick();
    EXPECT_TRUE(launcher.launches.empty());
    EXPECT_EQ(dialogs.information, Texts{kFieldNamesAnotherArchive});
    EXPECT_TRUE(files.deleted.empty());

    edt_Archive.SetText("c:\\temp\\FILES.zip");  // the same file, which Windows finds under any case
    form.btn_MailClick();
    EXPECT_EQ(launcher.launches.at(0).parameters,
              " /NOLOGO /MAILUSER=\"Work\";FILE=\"c:\\temp\\FILES.zip\";EDIT");
    EXPECT_EQ(files.deleted, Texts{kArchive});
    EXPECT_FALSE(btn_Mail.IsEnabled());
    EXPECT_EQ(lbl_Status.Text(), "16.12.2026 09:05:07 - Archiv übergeben und gelöscht");
}

TEST(HandOffDeletionTest, NothingIsHandedOffOrDeletedBeforeAnArchiveJobSucceeded) {
    fakes::MainFormFixture f;
    test::PrepareHandOffWindow(f);
    f.files.files.insert(kArchive);
    f.cbx_DeleteArchive.SetChecked(true);
    f.form.btn_MailClick();
    EXPECT_TRUE(f.launcher.launches.empty());
    EXPECT_EQ(f.dialogs.information, Texts{kNoArchiveWritten});
    EXPECT_TRUE(f.files.deleted.empty());
}

TEST(HandOffDeletionTest, TheArchiveTheJobWroteUnderItsDynamicNameIsTheOneDeleted) {
    fakes::MainFormFixture f;
    test::PrepareHandOffWindow(f);
    f.files.Write(kArchive);  // an archive of an earlier run, under the name in the field
    f.cbx_DynArcName.SetChecked(true);
    f.cbx_DeleteArchive.SetChecked(true);
    f.form.btn_ArchiveClick();
    ASSERT_EQ(f.edt_Archive.Text(), "C:\\Temp\\Brief.zip");
    f.form.btn_MailClick();
    EXPECT_EQ(f.launcher.launches.at(0).parameters,
              " /NOLOGO /MAILUSER=\"Work\";FILE=\"C:\\Temp\\Brief.zip\";EDIT");
    EXPECT_EQ(f.files.deleted, Texts{"C:\\Temp\\Brief.zip"});
    EXPECT_TRUE(f.files.FileExists(kArchive));
}

TEST_F(HandOffTest, AFileThatTookTheArchivesPlaceIsNeitherHandedOffNorDeleted) {
    cbx_DeleteArchive.SetChecked(true);
    files.Write(kArchive);  // another program put its own file there after the job
    form.btn_MailClick();
    EXPECT_TRUE(launcher.launches.empty());
    EXPECT_EQ(dialogs.information, Texts{kWrittenArchiveChanged});
    EXPECT_TRUE(files.deleted.empty());
    EXPECT_TRUE(files.FileExists(kArchive));
}

TEST_F(HandOffTest, AnErrorDuringTheWaitGivesTheControlsBack) {
    waiter.onWait = [] { throw std::runtime_error("Nicht genug Speicher"); };
    EXPECT_THROW(form.btn_MailClick(), std::runtime_error);
    EXPECT_FALSE(form.IsBusy());
    for (IControl* control : WorkingControls()) EXPECT_TRUE(control->IsEnabled());
}

TEST_F(HandOffTest, ALogoffWaitsForTheHandOff) {
    std::optional<std::string> heldFor;
    bool mayEnd = true;
    waiter.onWait = [&] {
        heldFor = window.shutdownHeldFor;
        mayEnd = mayEnd && form.WMQueryEndSession();
    };
    form.btn_MailClick();
    EXPECT_EQ(heldFor, "Pakto übergibt ein Archiv an das Mailprogramm.");
    EXPECT_FALSE(mayEnd);
    EXPECT_FALSE(window.shutdownHeldFor);
    EXPECT_TRUE(form.WMQueryEndSession());
}

TEST_F(HandOffTest, AlwaysVisibleKeepsTheWindowOnTop) {
    cbx_AlwaysVisible.SetChecked(true);
    form.btn_MailClick();
    EXPECT_TRUE(window.IsTopmost());
    EXPECT_EQ(ListBox.dropRegistrations, 1);
}

TEST_F(HandOffTest, AWindowAlreadyNormalKeepsItsStyleAndRenewsTheDropTarget) {
    form.btn_MailClick();
    journal.clear();
    form.btn_MailClick();
    EXPECT_FALSE(window.IsTopmost());
    EXPECT_EQ(journal.at(1), "AcceptDroppedFiles");
    EXPECT_EQ(ListBox.dropRegistrations, 3);
}

TEST(HandOffCheckTest, MailClientThatCannotBeFoundChangesNothing) {
    using Arrange = std::function<void(fakes::MainFormFixture&)>;
    const std::pair<const char*, Arrange> cases[] = {
        {"no key", [](auto& f) { f.registry.keys.erase(kTheBatKey); }},
        {"no EXE path", [](auto& f) { f.registry.Remove(kTheBatKey, "EXE path"); }},
        {"empty EXE path", [](auto& f) { f.registry.SetText(kTheBatKey, "EXE path", ""); }},
        {"missing file", [](auto& f) { f.files.files.erase(kBatExe); }},
        {"a folder",
         [](auto& f) {
             f.registry.SetText(kTheBatKey, "EXE path", "C:\\Programme\\The Bat!");
             f.files.directories.insert("C:\\Programme\\The Bat!");
         }},
        {"quoted path", [](auto& f) { f.registry.SetText(kTheBatKey, "EXE path", std::string("\"") + kBatExe + "\""); }},
        {"unexpanded variable",
         [](auto& f) {
             f.registry.SetText(kTheBatKey, "EXE path", "%ProgramFiles%\\The Bat!\\thebat.exe",
                                RegistryType::ExpandString);
             f.files.files.insert("C:\\Program Files\\The Bat!\\thebat.exe");
         }},
    };
    for (const auto& [what, arrange] : cases) {
        SCOPED_TRACE(what);
        fakes::MainFormFixture f;
        Prepare(f);
        arrange(f);
        f.form.btn_MailClick();
        EXPECT_EQ(f.dialogs.information, Texts{kNotFound});
        ExpectNothingChanged(f);
    }
}

TEST(HandOffCheckTest, AccountThatCannotBePassedChangesNothing) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "Kein Konto gewählt."},
        {"Max \"Chef\" Muster",
         "Der Kontoname enthält ein Anführungszeichen und kann The Bat! nicht übergeben werden."},
    };
    for (const auto& [account, message] : cases) {
        SCOPED_TRACE(account);
        fakes::MainFormFixture f;
        Prepare(f, account);
        f.form.btn_MailClick();
        EXPECT_EQ(f.dialogs.information, Texts{message});
        ExpectNothingChanged(f);
    }
}

// A quote would end the file name early and hand the rest of the path to the mail client as parameters.
TEST(HandOffCheckTest, ArchivePathWithAQuoteIsRefusedAndNothingIsStartedOrDeleted) {
    fakes::MainFormFixture f;
    test::PrepareHandOffWindow(f);
    f.edt_Archive.SetText("C:\\Temp\\a\";EDIT /X=\"b.zip");
    f.form.btn_ArchiveClick();  // no file system names a file so, but the check must not rely on it
    ASSERT_TRUE(f.btn_Mail.IsEnabled());
    f.cbx_DeleteArchive.SetChecked(true);
    f.cbx_AutoClose.SetChecked(true);
    f.form.btn_MailClick();
    EXPECT_EQ(f.dialogs.information,
              Texts{"Der Archivpfad enthält ein Anführungszeichen und kann The Bat! nicht übergeben werden."});
    ExpectNothingChanged(f);
    EXPECT_TRUE(f.files.deleted.empty());
    EXPECT_EQ(f.window.closeRequests, 0);
}

TEST_F(HandOffTest, MailClientPathOfTheWrongTypeFailsBeforeAnyChange) {
    registry.SetDword(kTheBatKey, "EXE path", 1);
    try {
        form.btn_MailClick();
        FAIL() << "no error";
    } catch (const RegistryError& error) {
        EXPECT_STREQ(error.what(), "Ungültiger Datentyp für 'EXE path'");
    }
    ExpectNothingChanged(*this);
}

}  // namespace
}  // namespace pakto
