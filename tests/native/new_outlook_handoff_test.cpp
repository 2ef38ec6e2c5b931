#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "handoff_window.h"
#include "mailclient/new_outlook.h"

namespace pakto {
namespace {

using Texts = std::vector<std::string>;
using test::kArchive;

constexpr const char* kOlk = "C:\\Program Files\\WindowsApps\\Microsoft.OutlookForWindows\\olk.exe";
constexpr const char* kArchiveBytes = "PK\x03\x04 ein Archiv";

void PrepareNewOutlook(fakes::MainFormFixture& f, bool installed = true) {
    f.SetSetting("Mailprogramm", "neuesoutlook");
    if (installed) f.registry.SetText(kNewOutlookAppPathKey, "", kOlk);
    test::PrepareHandOffWindow(f);
    if (installed) f.files.files.insert(kOlk);
    // the job's archive, as the message file reads it
    f.ZipMaster.write = [&f](const std::string& path) {
        f.files.Write(path);
        f.messageFiles.archives[path] = kArchiveBytes;
    };
}

std::vector<std::string> MessageFilesIn(const fakes::FakeMessageFiles& files) {
    std::vector<std::string> names;
    for (const auto& [name, file] : files.folder) names.push_back(name);
    return names;
}

TEST(NewOutlookHandOffTest, TheListHoldsOutlookAndNeueMailOpensAMessageFileWithTheArchiveInIt) {
    fakes::MainFormFixture f;
    PrepareNewOutlook(f);
    EXPECT_EQ(f.cmb_Accounts.items(), Texts{"Outlook (neu)"});
    EXPECT_EQ(f.cmb_Accounts.Text(), "Outlook (neu)");
    f.cbx_DeleteArchive.SetChecked(true);
    f.cbx_AutoClose.SetChecked(true);
    f.form.btn_ArchiveClick();
    f.form.btn_MailClick();
    const auto names = MessageFilesIn(f.messageFiles);
    ASSERT_EQ(names.size(), 1u);
    const std::string& message = f.messageFiles.folder.at(names[0]).contents;
    EXPECT_NE(message.find("X-Unsent: 1\r\n"), std::string::npos);
    EXPECT_NE(message.find("filename=\"files.zip\""), std::string::npos);
    ASSERT_EQ(f.launcher.launches.size(), 1u);
    EXPECT_EQ(f.launcher.launches[0].file, kOlk);
    EXPECT_EQ(f.launcher.launches[0].parameters, "\"" + std::string(fakes::FakeMessageFiles::kFolder) + names[0] + "\"");
    // about two seconds later the archive goes; the message file holds its bytes and stays
    EXPECT_EQ(f.waiter.waited.count(), 2000);
    EXPECT_EQ(f.files.deleted, Texts{kArchive});
    EXPECT_EQ(f.window.closeRequests, 1);
    EXPECT_TRUE(f.dialogs.information.empty());
}

TEST(NewOutlookHandOffTest, WhatStopsTheHandOffKeepsTheArchiveAndPaktoOpen) {
    struct Case {
        const char* what;
        bool installed;
        std::function<void(fakes::MainFormFixture&)> arrange;
        std::string box;
        std::size_t launches;
    };
    const Case cases[] = {
        {"not installed", false, [](fakes::MainFormFixture&) {}, "Das neue Outlook ist nicht installiert.", 0},
        {"the program is gone", true, [](fakes::MainFormFixture& f) { f.files.files.erase(kOlk); },
         "Das neue Outlook ist nicht installiert.", 0},
        {"no message file", true,
         [](fakes::MainFormFixture& f) { f.messageFiles.createError = "Zugriff verweigert"; },
         "Die Nachricht für das neue Outlook konnte nicht geschrieben werden: Zugriff verweigert", 0},
        {"Outlook does not start", true,
         [](fakes::MainFormFixture& f) { f.launcher.launchFailure = "Das System kann die Datei nicht finden."; },
         "Das neue Outlook konnte nicht gestartet werden: Das System kann die Datei nicht finden.", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fakes::MainFormFixture f;
        PrepareNewOutlook(f, c.installed);
        f.cbx_DeleteArchive.SetChecked(true);
        f.cbx_AutoClose.SetChecked(true);
        f.form.btn_ArchiveClick();
        c.arrange(f);
        f.form.btn_MailClick();
        EXPECT_EQ(f.dialogs.information, Texts{c.box});
        EXPECT_EQ(f.launcher.launches.size(), c.launches);
        EXPECT_TRUE(f.files.FileExists(kArchive));
        EXPECT_EQ(f.window.closeRequests, 0);
        EXPECT_FALSE(f.form.IsBusy());
    }
}

// The new Outlook has no Simple MAPI: a user who chose MAPI with it installed learns how to reach it.
TEST(NewOutlookHandOffTest, WithoutADefaultMailProgramTheMapiBoxNamesTheSettingForTheNewOutlook) {
    for (const bool installed : {false, true}) {
        fakes::MainFormFixture f;
        f.SetSetting("Mailprogramm", "MAPI");
        if (installed) f.registry.SetText(kNewOutlookAppPathKey, "", kOlk);
        test::PrepareHandOffWindow(f);
        f.files.files.insert(kOlk);
        f.form.btn_ArchiveClick();
        f.form.btn_MailClick();
        const std::string plain =
            "Kein Standard-Mailprogramm eingerichtet. Bitte in Windows ein Standard-Mailprogramm wählen.";
        EXPECT_EQ(f.dialogs.information,
                  Texts{installed ? plain + " Für das installierte neue Outlook bitte Mailprogramm=NeuesOutlook in "
                                            "Pakto.ini eintragen."
                                  : plain});
    }
}

TEST(NewOutlookHandOffTest, MessageFilesOlderThanAnHourGoAtStartAndAtEachHandOff) {
    fakes::MainFormFixture f;
    const std::int64_t now = f.messageFiles.now;
    f.messageFiles.folder = {{"Pakto-00000000000000aa.eml", {"alt", now - 3600}},
                             {"Pakto-00000000000000bb.eml", {"neu", now - 3599}},
                             {"fremd.eml", {"nicht Paktos", now - 86400}}};
    PrepareNewOutlook(f);
    EXPECT_EQ(MessageFilesIn(f.messageFiles), (Texts{"Pakto-00000000000000bb.eml", "fremd.eml"}));
    f.messageFiles.now += 1;
    f.form.btn_ArchiveClick();
    f.form.btn_MailClick();
    const auto left = MessageFilesIn(f.messageFiles);
    EXPECT_EQ(left.size(), 2u);
    EXPECT_EQ(std::count(left.begin(), left.end(), "Pakto-00000000000000bb.eml"), 0);
}

// "Mailgrenze" asks before any hand-off, unattended too; Nein leaves everything as it is.
TEST(MailLimitTest, AnArchiveOverTheLimitAsksAndNeinStartsNothing) {
    enum class Program { TheBat, Mapi, NewOutlook };
    for (const Program program : {Program::TheBat, Program::Mapi, Program::NewOutlook}) {
        for (const bool yes : {false, true}) {
            SCOPED_TRACE(static_cast<int>(program) * 10 + yes);
            fakes::MainFormFixture f;
            f.SetSetting("Mailgrenze", "20");
            if (program == Program::Mapi) {
                f.SetSetting("Mailprogramm", "MAPI");
                f.registry.SetMachineText("Software\\Clients\\Mail", "", "Thunderbird");
                f.registry.SetMachineText("Software\\Clients\\Mail\\Thunderbird", "DLLPath", "C:\\mozMapi32.dll");
            }
            if (program == Program::NewOutlook) {
                PrepareNewOutlook(f);
            } else {
                test::PrepareHandOffWindow(f);
            }
            f.files.sizes[kArchive] = 25 * 1024 * 1024 + 300 * 1024;  // written by the job below
            f.cbx_DeleteArchive.SetChecked(true);
            f.cbx_AutoClose.SetChecked(true);
            f.dialogs.answer = yes;
            f.form.btn_ArchiveClick();
            f.form.btn_MailClick();
            EXPECT_EQ(f.dialogs.questions,
                      Texts{"Das Archiv ist 25,3 MB groß, die Mailgrenze ist 20,0 MB. Viele Mailanbieter nehmen so "
                            "große Mails nicht an. Trotzdem senden?"});
            EXPECT_EQ(f.launcher.launches.size() + f.mapi.calls.size(), yes ? 1u : 0u);
            EXPECT_NE(f.files.FileExists(kArchive), yes);
            EXPECT_EQ(f.window.closeRequests, yes ? 1 : 0);
            EXPECT_EQ(f.form.IsBusy(), yes);  // a window that closes stays locked
        }
    }
}

TEST(MailLimitTest, WithinTheLimitOrWithoutOneNothingIsAsked) {
    const std::pair<std::optional<std::string>, std::uint64_t> cases[] = {
        {std::nullopt, 500u << 20}, {"0", 500u << 20}, {"viel", 500u << 20}, {"20", 20u << 20}};
    for (const auto& [limit, size] : cases) {
        SCOPED_TRACE(limit.value_or("(missing)"));
        fakes::MainFormFixture f;
        if (limit) f.SetSetting("Mailgrenze", *limit);
        test::PrepareHandOffWindow(f);
        f.files.sizes[kArchive] = size;
        f.form.btn_ArchiveClick();
        f.form.btn_MailClick();
        EXPECT_TRUE(f.dialogs.questions.empty());
        EXPECT_EQ(f.launcher.launches.size(), 1u);
    }
}

}  // namespace
}  // namespace pakto
