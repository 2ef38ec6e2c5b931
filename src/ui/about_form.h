#pragma once
// The About window's logic.
#include "platform/controls.h"
#include "platform/desktop.h"

namespace pakto {

// Ours to choose, kept together here.
inline constexpr const char* kAuthorLine = "© 2026 Das Pakto-Team";
inline constexpr const char* kDownloadAddress = "https://pakto.app/download";
inline constexpr const char* kForumAddress = "https://pakto.app/forum/feedback";

class TfrmAbout {
public:
    TfrmAbout(IFormWindow& window, ILabel& lbl_Title, const IFormWindow& mainWindow, IProgramLauncher& launcher)
        : window_(window), lbl_Title_(lbl_Title), mainWindow_(mainWindow), launcher_(launcher) {}

    // At every showing: the title is the main window's caption, so it shows the running version.
    void FormShow() { lbl_Title_.SetText(mainWindow_.Caption()); }
    // The addresses open in the user's browser; a failure to open one is not reported.
    void lbl_DownloadClick() { launcher_.Launch(kDownloadAddress, ""); }
    void lbl_HilfeClick() { launcher_.Launch(kForumAddress, ""); }
    void btn_ExitClick() { window_.Close(); }

private:
    IFormWindow& window_;
    ILabel& lbl_Title_;
    const IFormWindow& mainWindow_;
    IProgramLauncher& launcher_;
};

}  // namespace pakto
