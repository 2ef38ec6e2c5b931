// The hand-off to the new Outlook of Windows 11, chosen by "Mailprogramm=NeuesOutlook": it has no
// Simple MAPI and opens an unsent message file instead, with the archive inside.
#include "common/messages.h"
#include "mailclient/handoff.h"
#include "mailclient/new_outlook.h"
#include "mailclient/unsent_message.h"
#include "ui/main_form.h"

namespace pakto {

void TfrmMain::LoadNewOutlook() {
    // No account is read: Outlook chooses its own.
    c_.cmb_Accounts.Add(kNewOutlook);
    c_.cmb_Accounts.Select(0);
}

void TfrmMain::SendWithNewOutlook(const std::string& archive) {
    const std::string executable = NewOutlookPath(s_.registry, s_.files, s_.process);
    if (executable.empty()) {
        s_.dialogs.Information(kNewOutlookNotInstalled);
        return;
    }
    if (!SendDespiteSize(archive)) return;
    RunHandOff(archive, [&] {
        RemoveOldUnsentMessages(s_.messageFiles);
        // A large archive takes a while to encode: the window goes on answering meanwhile.
        MessageFileOutcome message;
        s_.application.HandleMessagesWhile(
            [&](const IApplication::SignalFunction&) { message = WriteUnsentMessage(s_.messageFiles, archive); },
            [] {});
        if (state_.SessionEnding()) {
            // Written complete just before the session ended: Outlook will never open it.
            if (!message.path.empty()) s_.messageFiles.Remove(message.path);
            return false;
        }
        if (!message.error.empty()) {
            s_.dialogs.Information(message.error);
            return false;
        }
        const auto command = NewOutlookCommand(executable, message.path);
        if (const auto failure = s_.launcher.LaunchReportingFailure(command.file, command.parameters)) {
            // The archive stays and so does Pakto, so that the user can try again.
            s_.dialogs.Information(NewOutlookNotStarted(*failure));
            return false;
        }
        // Outlook reads the message file, not the archive: "Löschen" may take it after the pause.
        return true;
    });
}

}  // namespace pakto
