// The hand-off to the user's default mail program through Simple MAPI, chosen by
// "Mailprogramm=MAPI" in the settings file instead of The Bat!.
#include "ui/archive_path.h"
#include "common/messages.h"
#include "mailclient/default_mail_program.h"
#include "mailclient/handoff.h"
#include "mailclient/new_outlook.h"
#include "ui/main_form.h"

namespace pakto {

void TfrmMain::LoadDefaultMailProgram() {
    // No account of any mail client is read: the mail program chooses its own.
    const std::string name = DefaultMailProgramName(s_.registry);
    c_.cmb_Accounts.Add(name.empty() ? kDefaultMailProgram : name);
    c_.cmb_Accounts.Select(0);
}

void TfrmMain::SendWithDefaultMailProgram(const std::string& archive) {
    if (!DefaultMailProgramRegistered(s_.registry)) {
        // The new Outlook is never the default mail program Simple MAPI reaches: say how it is.
        const bool newOutlook = !NewOutlookPath(s_.registry, s_.files, s_.process).empty();
        s_.dialogs.Information(newOutlook ? std::string(kNoDefaultMailProgram) + " " + kNewOutlookByItsOwnSetting
                                          : std::string(kNoDefaultMailProgram));
        return;
    }
    switch (s_.mapi.Prepare(archive)) {
    case MapiReadiness::Ready:
        break;
    case MapiReadiness::NoLibrary:
        s_.dialogs.Information(kNoSimpleMapi);
        return;
    case MapiReadiness::PathNotInCodePage:
        s_.dialogs.Information(kArchivePathNotForMailProgram);
        return;
    }
    if (!SendDespiteSize(archive)) return;
    RunHandOff(archive, [&] {
        // Some mail programs keep the call until their message window closes: the window goes on
        // answering meanwhile, in the busy state, as during a job.
        std::uint32_t code = kMapiSuccess;
        const std::uintptr_t parent = window_.Handle();
        s_.application.HandleMessagesWhile(
            [&](const IApplication::SignalFunction&) {
                code = s_.mapi.SendMail(parent, archive, FileNamePart(archive));
            },
            [] {});
        // The session ended during the call: nobody is left to read a box, and "Löschen" waits for
        // nothing any more.
        if (state_.SessionEnding()) return false;
        if (MailProgramTookArchive(code)) return true;
        // The archive stays and so does Pakto, so that the user can try again.
        s_.dialogs.Information(MailProgramFailed(code));
        return false;
    });
}

}  // namespace pakto
