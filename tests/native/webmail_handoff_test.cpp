// "Mailprogramm=Webmail": the archive made ready for a mail service in the browser, and "Löschen"
// and "Autom. beenden" waiting for the browser to read it.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/messages.h"
#include "handoff_window.h"

namespace pakto {
namespace {

using Texts = std::vector<std::string>;
using test::kArchive;

constexpr const char* kGmail = "https://mail.google.com/mail/?view=cm&fs=1";

void PrepareWebmail(fakes::MainFormFixture& f, const std::optional<std::string>& address = kGmail) {
    f.SetSetting("Mailprogramm", "webMAIL");
    if (address) f.SetSetting("Webmail", *address);
    test::PrepareHandOffWindow(f);
}

// The journal's lines of the hand-off's own steps, in order.
Texts HandOffSteps(const fakes::Journal& journal) {
    Texts steps;
    std::copy_if(journal.begin(), journal.end(), std::back_inserter(steps), [](const std::string& line) {
        return line.starts_with("CopyToClipboard") || line.starts_with("ShowInFolder") ||
               line.starts_with("OpenInBrowser") || line.starts_with("Launch") || line.starts_with("Wait");
    });
    return steps;
}

TEST(WebmailHandOffTest, TheListNamesTheServerOfThePageToOpen) {
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {kGmail, "Webmail (mail.google.com)"},
        {" HTTPS://Outlook.Live.com/mail/0/deeplink/compose ", "Webmail (outlook.live.com)"},
        {std::nullopt, "Webmail"},
        {"C:\\Windows\\notepad.exe", "Webmail"},
    };
    for (const auto& [address, entry] : cases) {
        SCOPED_TRACE(address.value_or("(none)"));
        fakes::MainFormFixture f;
        PrepareWebmail(f, address);
        EXPECT_EQ(f.cmb_Accounts.items(), Texts{entry});
        EXPECT_EQ(f.cmb_Accounts.Text(), entry);
    }
}

TEST(WebmailHandOffTest, NeueMailPutsTheArchiveOnTheClipboardShowsItInItsFolderThenOpensThePage) {
    fakes::MainFormFixture f;
    PrepareWebmail(f);
    f.cbx_DeleteArchive.SetChecked(true);
    f.cbx_AutoClose.SetChecked(true);
    f.form.btn_ArchiveClick();
    f.journal.clear();
    f.form.btn_MailClick();
    EXPECT_EQ(HandOffSteps(f.journal),
              (Texts{"CopyToClipboard C:\\Temp\\files.zip", "ShowInFolder C:\\Temp\\files.zip", std::string("OpenInBrowser ") + kGmail}));
    EXPECT_EQ(f.fileHandover.clipboard, kArchive);
    EXPECT_EQ(f.lbl_Status.Text(), "16.12.2026 09:05:07 - Strg+V im Mailfenster");
    EXPECT_TRUE(f.dialogs.information.empty());
    // the browser reads the archive when the user attaches it: it stays, and so does Pakto
    EXPECT_TRUE(f.files.deleted.empty());
    EXPECT_EQ(f.window.closeRequests, 0);
    EXPECT_FALSE(f.form.IsBusy());
    EXPECT_TRUE(f.btn_Mail.IsEnabled());
    // a second "Neue Mail", for a second recipient, hands it off again
    f.form.btn_MailClick();
    EXPECT_EQ(f.fileHandover.shownInFolder.size(), 2u);
}

TEST(WebmailHandOffTest, LoeschenDeletesTheArchiveHandedOffWhenPaktoEndsAndOnlyThatFile) {
    struct Case {
        const char* what;
        bool deleteArchive;
        bool replaced;  // another program's file at the archive's path by the end
        bool logoff;    // the run ends with the session instead of a close
        bool deleted;
    };
    const Case cases[] = {
        {"Löschen, Beenden", true, false, false, true},
        {"Löschen, logoff", true, false, true, true},
        {"without Löschen", false, false, false, false},
        {"another file at the path", true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakes::MainFormFixture f;
        PrepareWebmail(f);
        f.cbx_DeleteArchive.SetChecked(c.deleteArchive);
        f.form.btn_ArchiveClick();
        f.form.btn_MailClick();
        ASSERT_TRUE(f.files.deleted.empty());
        if (c.replaced) f.files.Write(kArchive);
        if (c.logoff) {
            f.form.WMEndSession(true);
        } else {
            f.form.btn_CloseClick();
            f.form.FormDestroy();
        }
        EXPECT_EQ(f.files.deleted, c.deleted ? Texts{kArchive} : Texts{});
        EXPECT_TRUE(f.files.FileExists(kArchive) != c.deleted);
    }
}

TEST(WebmailHandOffTest, AnArchiveNotHandedOffStaysAtTheEnd) {
    fakes::MainFormFixture f;
    PrepareWebmail(f);
    f.cbx_DeleteArchive.SetChecked(true);
    f.form.btn_ArchiveClick();
    f.form.FormDestroy();
    EXPECT_TRUE(f.files.deleted.empty());
}

TEST(WebmailHandOffTest, AnAddressThatIsNotAWebAddressStopsTheHandOffWithABox) {
    for (const char* address : {"C:\\Windows\\notepad.exe", "file:///C:/Windows/notepad.exe", "javascript:alert(1)"}) {
        SCOPED_TRACE(address);
        fakes::MainFormFixture f;
        PrepareWebmail(f, address);
        f.form.btn_ArchiveClick();
        f.form.btn_MailClick();
        EXPECT_EQ(f.dialogs.information, Texts{kWebmailAddressRefused});
        EXPECT_FALSE(f.fileHandover.clipboard);
        EXPECT_TRUE(f.fileHandover.shownInFolder.empty());
        EXPECT_TRUE(f.fileHandover.opened.empty());
        EXPECT_FALSE(f.form.IsBusy());
    }
}

TEST(WebmailHandOffTest, WithoutAnAddressNoPageOpensAndTheRestHappens) {
    fakes::MainFormFixture f;
    PrepareWebmail(f, std::nullopt);
    f.form.btn_ArchiveClick();
    f.form.btn_MailClick();
    EXPECT_EQ(f.fileHandover.clipboard, kArchive);
    EXPECT_EQ(f.fileHandover.shownInFolder, Texts{kArchive});
    EXPECT_TRUE(f.fileHandover.opened.empty());
    EXPECT_TRUE(f.dialogs.information.empty());
}

TEST(WebmailHandOffTest, WhatFailedIsSaidInOneBoxAndTheArchiveStaysReady) {
    fakes::MainFormFixture f;
    PrepareWebmail(f);
    f.fileHandover.clipboardFailure = "Zugriff verweigert.";
    f.fileHandover.browserFailure = "Anwendung nicht gefunden.";
    f.cbx_DeleteArchive.SetChecked(true);
    f.form.btn_ArchiveClick();
    f.form.btn_MailClick();
    EXPECT_EQ(f.dialogs.information,
              Texts{std::string(kNotOnClipboard) + "Zugriff verweigert.\n" + kPageNotOpened + "Anwendung nicht gefunden."});
    EXPECT_EQ(f.fileHandover.shownInFolder, Texts{kArchive});
    f.form.FormDestroy();
    EXPECT_EQ(f.files.deleted, Texts{kArchive});
}

// Explorer's "Senden an" with "auto": packed and made ready, and Pakto stays for the browser.
TEST(WebmailHandOffTest, TheUnattendedRunHandsOffAndAutoCloseLeavesPaktoOpen) {
    fakes::MainFormFixture f;
    PrepareWebmail(f);
    f.cbx_AutoClose.SetChecked(true);
    f.form.RunUnattended();
    EXPECT_EQ(f.ZipMaster.jobs.size(), 1u);
    EXPECT_EQ(f.fileHandover.clipboard, kArchive);
    EXPECT_EQ(f.fileHandover.opened, Texts{kGmail});
    EXPECT_EQ(f.window.closeRequests, 0);
}

// The archive waits to be dragged into any program after every job that wrote it, in every mode,
// and goes with it.
TEST(ArchiveHandleTest, TheWrittenArchiveIsOfferedForDraggingUntilItIsGone) {
    for (const char* program : {"TheBat", "MAPI", "NeuesOutlook", "Webmail"}) {
        SCOPED_TRACE(program);
        const bool webmail = std::string(program) == "Webmail";
        fakes::MainFormFixture f;
        f.SetSetting("Mailprogramm", program);
        test::PrepareHandOffWindow(f);
        EXPECT_FALSE(f.img_Archive.Offered());
        f.form.btn_ArchiveClick();
        EXPECT_EQ(f.img_Archive.Offered(), kArchive);
        EXPECT_EQ(f.img_Archive.hint, webmail ? kWebmailDragHint : kDragHint);
        // a job that stops at a check leaves the last archive as it was
        f.form.btn_ClearClick();
        f.form.btn_ArchiveClick();
        EXPECT_EQ(f.img_Archive.Offered(), kArchive);
        // a job that fails takes it: it deleted the file before it failed
        f.ListBox.Add(test::kListed);
        f.ZipMaster.outcome = {false, "Datenträger voll"};
        f.form.btn_ArchiveClick();
        EXPECT_FALSE(f.img_Archive.Offered());
    }
}

TEST(ArchiveHandleTest, AnArchiveDeletedByLoeschenIsNoLongerOffered) {
    fakes::MainFormFixture f;
    test::PrepareHandOffWindow(f);
    f.cbx_DeleteArchive.SetChecked(true);
    f.form.btn_ArchiveClick();
    f.form.btn_MailClick();
    ASSERT_EQ(f.files.deleted, Texts{kArchive});
    EXPECT_FALSE(f.img_Archive.Offered());
}

}  // namespace
}  // namespace pakto
