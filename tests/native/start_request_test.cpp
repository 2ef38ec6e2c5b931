#include <gtest/gtest.h>

#include "fakes/main_form_fixture.h"
#include "ui/start_request.h"

namespace pakto {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Texts = std::vector<std::string>;

Bytes Units(std::initializer_list<std::uint16_t> units) {
    Bytes out;
    for (const auto unit : units) {
        out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return out;
}

TEST(StartRequestTest, WhatASecondStartSendsComesBackAsItWasSent) {
    struct Case {
        bool autoRun;
        std::vector<std::u16string> sent;
        Texts received;
    };
    const Case cases[] = {
        {false, {}, {}},
        {true, {}, {}},
        {true, {u"C:\\a.txt", u"D:\\Mit Blank\\b.txt"}, {"C:\\a.txt", "D:\\Mit Blank\\b.txt"}},
        {false, {u"C:\\Prüfung\\Żółw \u4E2D.txt"}, {"C:\\Prüfung\\Żółw \xE4\xB8\xAD.txt"}},
        {false, {u"C:\\\U0001D11E.txt"}, {"C:\\\xF0\x9D\x84\x9E.txt"}},  // a pair of surrogates
        {false, {std::u16string(kMaxStartRequestPathLength, u'x')}, {std::string(kMaxStartRequestPathLength, 'x')}},
    };
    for (const auto& c : cases) {
        const auto request = ParseStartRequest(EncodeStartRequest(c.autoRun, c.sent));
        ASSERT_TRUE(request) << c.received.size();
        EXPECT_EQ(request->autoRun, c.autoRun);
        EXPECT_EQ(request->paths, c.received);
    }
}

TEST(StartRequestTest, AnythingButThatFormIsRefused) {
    Bytes oversized = Units({1, 0});
    oversized.resize(kMaxStartRequestBytes + 2);
    Bytes tooMany = Units({1, 0});
    for (std::size_t i = 0; i <= kMaxStartRequestPaths; ++i) {
        const Bytes one = Units({1, 'a'});
        tooMany.insert(tooMany.end(), one.begin(), one.end());
    }
    const std::pair<const char*, Bytes> cases[] = {
        {"nothing", {}},
        {"no flags", Units({1})},
        {"odd size", [] { auto b = Units({1, 0, 1, 'a'}); b.push_back(0); return b; }()},
        {"another version", Units({2, 0})},
        {"version zero", Units({0, 0})},
        {"unknown flag", Units({1, 2})},
        {"empty path", Units({1, 0, 0})},
        {"path longer than its text", Units({1, 0, 3, 'a', 'b'})},
        {"path longer than any", [] {
             Bytes b = Units({1, 0, static_cast<std::uint16_t>(kMaxStartRequestPathLength + 1)});
             b.resize(b.size() + 2 * (kMaxStartRequestPathLength + 1), 'x');
             return b;
         }()},
        {"zero inside a path", Units({1, 0, 3, 'a', 0, 'b'})},
        {"lone high surrogate at the end", Units({1, 0, 2, 'a', 0xD834})},
        {"high surrogate before a letter", Units({1, 0, 2, 0xD834, 'a'})},
        {"lone low surrogate", Units({1, 0, 1, 0xDD1E})},
        {"more paths than a command line holds", tooMany},
        {"more bytes than allowed", oversized},
    };
    for (const auto& [name, payload] : cases) EXPECT_FALSE(ParseStartRequest(payload)) << name;
}

constexpr const char* kBatExe = "C:\\Programme\\The Bat!\\thebat.exe";
constexpr const char* kArchive = "C:\\Temp\\files.zip";

// A running Pakto with one file listed, The Bat! registered. The window's part is played here as the
// real window plays it: every handler counted, a request handled from a posted message once none runs,
// and posted messages delivered whenever messages are handled.
class SecondStartTest : public testing::Test, protected fakes::MainFormFixture {
protected:
    SecondStartTest() {
        registry.RegisterTheBat(kBatExe, "Work");
        SetSetting("Archiv", kArchive);
        SetSetting("EditorTitel", "Neue Nachricht");
        windowFinder.editorTitle = "Neue Nachricht";
        files.files = {kBatExe, "C:\\Alt\\liste.txt", "D:\\b.txt", "D:\\A.txt", "D:\\c.txt"};
        files.directories = {"C:\\Temp\\", "D:\\Ordner"};
        form.FormCreate();
        ListBox.Add("C:\\Alt\\liste.txt");
        application.onProcessMessages = [this] { DeliverPosted(); };
        journal.clear();
    }

    void Handler(const std::function<void()>& handler) {
        form.HandlerStarted();
        handler();
        const AfterHandler due = form.HandlerEnded();
        if (due == AfterHandler::HandleRequest) ++posted;
        if (due == AfterHandler::EndRun) ++runEnds;
    }
    void Arrive(bool autoRun, Texts paths) {
        form.StartRequestArrived({autoRun, std::move(paths)});
        ++posted;
    }
    void DeliverPosted() {
        while (posted > 0) {
            --posted;
            if (!form.HandlerInProgress()) Handler([this] { form.HandleStartRequest(); });
        }
    }
    Texts Listed() const {
        Texts listed;
        for (int i = 0; i < ListBox.Count(); ++i) listed.push_back(ListBox.Item(i));
        return listed;
    }

    // The window's close, as the real window answers it.
    void Close() {
        if (form.WMClose()) ++runEnds;
    }

    int posted = 0;
    int runEnds = 0;
};

TEST_F(SecondStartTest, FilesJoinTheListSortedMissingOnesSkippedAndTheWindowComesToTheFront) {
    Arrive(false, {"D:\\c.txt", "D:\\fehlt.txt", "D:\\Ordner", "D:\\A.txt", "D:\\b.txt"});
    DeliverPosted();
    EXPECT_EQ(Listed(), (Texts{"C:\\Alt\\liste.txt", "D:\\A.txt", "D:\\b.txt", "D:\\c.txt"}));
    EXPECT_EQ(journal, (Texts{"Show", "BringToFront"}));
    EXPECT_TRUE(dialogs.information.empty());
    EXPECT_TRUE(ZipMaster.jobs.empty());
}

TEST_F(SecondStartTest, WithoutPathsTheWindowIsOnlyShown) {
    Arrive(false, {});
    DeliverPosted();
    EXPECT_EQ(Listed(), Texts{"C:\\Alt\\liste.txt"});
    EXPECT_EQ(journal, (Texts{"Show", "BringToFront"}));
}

TEST_F(SecondStartTest, AutoReplacesTheListPacksHandsOffAndDeletesAndClosesAsTicked) {
    for (const bool ticked : {false, true}) {
        SCOPED_TRACE(ticked);
        cbx_DeleteArchive.SetChecked(ticked);
        cbx_AutoClose.SetChecked(ticked);
        window.closeRequests = 0;
        Arrive(true, {"D:\\b.txt", "D:\\fehlt.txt", "D:\\A.txt"});
        DeliverPosted();
        EXPECT_EQ(Listed(), (Texts{"D:\\A.txt", "D:\\b.txt"}));
        ASSERT_FALSE(ZipMaster.jobs.empty());
        EXPECT_EQ(ZipMaster.jobs.back().files, (Texts{"D:\\A.txt", "D:\\b.txt"}));
        EXPECT_EQ(launcher.launches.size(), ticked ? 2u : 1u);
        EXPECT_NE(files.FileExists(kArchive), ticked);
        EXPECT_EQ(window.closeRequests, ticked ? 1 : 0);
        EXPECT_TRUE(window.visible);
        EXPECT_TRUE(dialogs.information.empty());
    }
}

TEST_F(SecondStartTest, AutoWithoutExistingFilesReportsTheEmptyListAsAFreshStartWould) {
    Arrive(true, {"D:\\fehlt.txt"});
    DeliverPosted();
    EXPECT_EQ(Listed(), Texts{});
    EXPECT_EQ(dialogs.information, Texts{"Keine Dateien ausgewählt."});
    EXPECT_TRUE(launcher.launches.empty());
}

TEST_F(SecondStartTest, AutoTakesThePlaceOfARunStillPendingFromThisPaktosOwnStart) {
    values.AutoRun = true;  // started with "auto" and "Minimiert", never shown yet
    Arrive(true, {"D:\\A.txt"});
    DeliverPosted();
    EXPECT_EQ(ZipMaster.jobs.size(), 1u);
    EXPECT_FALSE(form.FormPaint());
}

TEST_F(SecondStartTest, RequestsDuringAJobWaitForItsEndAndRunInOrderOfArrival) {
    Texts seenDuringTheJob;
    ZipMaster.during = [&] {
        if (ZipMaster.jobs.size() > 1) return;
        Arrive(false, {"D:\\c.txt"});
        Arrive(true, {"D:\\A.txt"});
        application.ProcessMessages();
        seenDuringTheJob = Listed();
    };
    Handler([this] { form.btn_ArchiveClick(); });
    EXPECT_EQ(seenDuringTheJob, Texts{"C:\\Alt\\liste.txt"});
    DeliverPosted();
    // the first one's file joined the list before the second replaced it
    EXPECT_EQ(Listed(), Texts{"D:\\A.txt"});
    ASSERT_EQ(ZipMaster.jobs.size(), 2u);
    EXPECT_EQ(ZipMaster.jobs[1].files, Texts{"D:\\A.txt"});
    EXPECT_FALSE(form.StartRequestWaiting());
}

TEST_F(SecondStartTest, ARequestWaitsWhileABoxIsShown) {
    bool listChangedUnderTheBox = false;
    dialogs.onInformation = [&](const std::string&) {
        Arrive(false, {"D:\\c.txt"});
        application.ProcessMessages();  // the box's own loop
        listChangedUnderTheBox = ListBox.Count() > 1;
    };
    Handler([this] { form.WMDropFiles({"D:\\Ordner"}); });
    EXPECT_FALSE(listChangedUnderTheBox);
    DeliverPosted();
    EXPECT_EQ(Listed(), (Texts{"C:\\Alt\\liste.txt", "D:\\c.txt"}));
}

TEST_F(SecondStartTest, AutoCloseWaitsForARequestThatCameDuringTheHandOff) {
    cbx_AutoClose.SetChecked(true);
    Handler([this] { form.btn_ArchiveClick(); });
    ASSERT_TRUE(btn_Mail.IsEnabled());
    launcher.onLaunch = [this] { Arrive(false, {"D:\\c.txt"}); };
    Handler([this] { form.btn_MailClick(); });
    EXPECT_EQ(window.closeRequests, 0);
    EXPECT_FALSE(form.IsBusy());
    DeliverPosted();
    EXPECT_EQ(Listed(), (Texts{"C:\\Alt\\liste.txt", "D:\\c.txt"}));
    EXPECT_EQ(window.closeRequests, 0);
}

TEST_F(SecondStartTest, AutoCloseWaitsForARequestThatCameWhileTheDefaultMailProgramHadTheArchive) {
    SetSetting("Mailprogramm", "MAPI");
    registry.SetMachineText("Software\\Clients\\Mail", "", "Thunderbird");
    registry.SetMachineText("Software\\Clients\\Mail\\Thunderbird", "DLLPath", "C:\\mozMapi32.dll");
    form.LoadAccounts();  // the program is chosen at start, with the list
    cbx_AutoClose.SetChecked(true);
    Handler([this] { form.btn_ArchiveClick(); });
    ASSERT_TRUE(btn_Mail.IsEnabled());
    mapi.onSendMail = [this] { Arrive(false, {"D:\\c.txt"}); };
    Handler([this] { form.btn_MailClick(); });
    EXPECT_EQ(mapi.calls.size(), 1u);
    EXPECT_EQ(window.closeRequests, 0);
    DeliverPosted();
    EXPECT_EQ(Listed(), (Texts{"C:\\Alt\\liste.txt", "D:\\c.txt"}));
    EXPECT_EQ(window.closeRequests, 0);
}

// A running Pakto keeps "Neue Mail" enabled from its last job. A handed "auto" run whose own job stops
// at a check must not mail that earlier archive, which the user would take for the new files.
TEST_F(SecondStartTest, AnAutoRunWhoseJobStopsHandsNothingOffAfterAnEarlierJob) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        Texts paths;
        const char* box;
    };
    const Case cases[] = {
        {"a folder only", [] {}, {"D:\\Ordner"}, "Keine Dateien ausgewählt."},
        {"the archive itself", [] {}, {kArchive}, "Das Archiv würde eine der aufgelisteten Dateien ersetzen."},
        {"no password", [this] { cbx_Passwort.SetChecked(true); }, {"D:\\A.txt"}, "Kein Passwort angegeben."},
        {"no archive folder", [this] { files.directories.erase("C:\\Temp\\"); }, {"D:\\A.txt"},
         "Kein Archiv angegeben oder Pfad ungültig."},
    };
    for (const bool mapiMode : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (mapiMode ? ", MAPI" : ", The Bat!"));
            ListBox.Clear();
            files.directories.insert("C:\\Temp\\");
            cbx_Passwort.SetChecked(false);
            dialogs.information.clear();
            launcher.launches.clear();
            mapi.calls.clear();
            if (mapiMode) {
                SetSetting("Mailprogramm", "MAPI");
                registry.SetMachineText("Software\\Clients\\Mail", "", "Thunderbird");
                registry.SetMachineText("Software\\Clients\\Mail\\Thunderbird", "DLLPath", "C:\\mozMapi32.dll");
                form.LoadAccounts();
            }
            // pack and mail once
            Arrive(true, {"D:\\b.txt"});
            DeliverPosted();
            ASSERT_EQ(launcher.launches.size() + mapi.calls.size(), 1u);
            ASSERT_TRUE(btn_Mail.IsEnabled());
            // then "Senden an" on something the job stops at
            c.arrange();
            Arrive(true, c.paths);
            DeliverPosted();
            EXPECT_EQ(dialogs.information, Texts{c.box});
            EXPECT_EQ(launcher.launches.size() + mapi.calls.size(), 1u) << "the earlier archive was mailed again";
        }
    }
}

// The second start was told its request was taken: a close lets it run first, then ends the run.
TEST_F(SecondStartTest, ACloseWhileRequestsWaitLetsThemRunFirstThenEnds) {
    // during a job
    ZipMaster.during = [&] {
        if (ZipMaster.jobs.size() > 1) return;
        Arrive(true, {"D:\\A.txt"});
        Close();
    };
    Handler([this] { form.btn_ArchiveClick(); });
    EXPECT_EQ(runEnds, 0);
    DeliverPosted();
    ASSERT_EQ(ZipMaster.jobs.size(), 2u);
    EXPECT_EQ(ZipMaster.jobs[1].files, Texts{"D:\\A.txt"});
    EXPECT_EQ(launcher.launches.size(), 1u);
    EXPECT_EQ(runEnds, 1);
}

// Idle, a request posted just before the close runs before the run ends; with none, it ends at once.
TEST_F(SecondStartTest, ACloseWhileIdleEndsAtOnceOrOnceThePostedRequestHasRun) {
    Arrive(false, {"D:\\c.txt"});
    Close();
    EXPECT_EQ(runEnds, 0);
    DeliverPosted();
    EXPECT_EQ(Listed(), (Texts{"C:\\Alt\\liste.txt", "D:\\c.txt"}));
    EXPECT_EQ(runEnds, 1);

    fakes::MainFormFixture idle;
    idle.form.FormCreate();
    EXPECT_TRUE(idle.form.WMClose());
}

}  // namespace
}  // namespace pakto
