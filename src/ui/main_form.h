#pragma once
// The main window's logic: its start-up, its settings and its handlers, written against the control
// and platform interfaces so that it runs the same on real windows and on the test fakes.
#include <array>
#include <string>

#include "platform/controls.h"
#include "platform/services.h"

namespace pakto {

// The designed components the logic works with (the plain labels are only drawn).
struct MainFormControls {
    IListBox& ListBox;
    IButton& btn_Close;
    IButton& btn_Mail;
    IButton& btn_Archive;
    IButton& btn_Delete;
    IButton& btn_Clear;
    IPanel& Panel;
    ICheckBox& cbx_AutoClose;
    IDropDownList& cmb_Accounts;
    IEdit& edt_Archive;
    ICheckBox& cbx_DeleteArchive;
    ILabel& lbl_Status;
    ICheckBox& cbx_AlwaysVisible;
    IButton& btn_About;
    ICheckBox& cbx_Passwort;
    IEdit& edt_Passwort;
    ICheckBox& cbx_DynArcName;
};

// Process-wide values computed while the main window is created.
struct ProcessValues {
    std::string AppDir;   // the executable's directory, with its trailing backslash
    std::string IniPath;  // AppDir + "Pakto.ini"
    bool AutoRun = false;
};

class TfrmMain {
public:
    TfrmMain(IFormWindow& window, const MainFormControls& controls, Services services,
             ProcessValues& values);

    // Runs once while the platform creates the window. An error in a step is shown in the
    // application error box and skips the remaining steps; the window is created all the same.
    void FormCreate();
    void LoadSettings();

    // Switches the busy state: the fifteen working controls disabled, or all enabled again.
    void ToggleControls();
    bool IsBusy() const { return busy_; }

    void cbx_PasswortClick();
    void btn_CloseClick();

    // Fills the account list from The Bat!'s registry key; a failed read passes on as RegistryError.
    void LoadAccounts();
    // Starts The Bat!'s editor for the chosen account with the archive attached.
    void btn_MailClick();
    // The archive job tells which file it wrote: "Löschen" deletes that file and no other.
    void NoteArchiveWritten(const std::string& path);

private:
    void FormCreateSteps();
    void TakeCommandLine(const std::vector<std::string>& arguments);
    void LeaveAlwaysOnTop();
    // The tray icon stays bound to the window it was added to; nothing to do until it exists.
    void RenewTrayIcon() {}
    void DeleteWrittenArchive();

    IFormWindow& window_;
    MainFormControls c_;
    Services s_;
    ProcessValues& values_;
    std::array<IControl*, 15> workingControls_;
    bool busy_ = false;
    std::string writtenArchive_;
};

}  // namespace pakto
