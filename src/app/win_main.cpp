// Pakto's start: the single-instance guard, the start sequence and the end of the run.
#include <windows.h>

#include <commctrl.h>

#include <ole2.h>

#include "app/second_start.h"
#include "app/single_instance_guard.h"
#include "common/messages.h"
#include "common/utf16.h"
#include "archive/engine_adapter.h"
#include "platform/win32/application.h"
#include "platform/win32/desktop.h"
#include "platform/win32/file_handover.h"
#include "platform/win32/message_files.h"
#include "platform/win32/registry.h"
#include "platform/win32/services.h"
#include "platform/win32/simple_mapi.h"
#include "platform/win32/taskbar_progress.h"
#include "platform/win32/tray.h"
#include "settings/settings_file.h"
#include "ui/error_box_text.h"
#include "ui/win32/about_window.h"
#include "ui/win32/main_window.h"
#include "zip/platform.h"

namespace {

int RunPakto() {
    using namespace pakto;
    // Load nothing that someone placed beside the executable.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);

    win32::SingleInstanceGuard guard{win32::kInstanceMutexName};
    if (guard.AnotherInstanceRuns()) {
        switch (win32::HandArgumentsOver(guard)) {
        case win32::SecondStart::Handed:
            return 0;
        case win32::SecondStart::NoAnswer:
            MessageBoxW(nullptr, Widen(kPaktoNotAnswering).c_str(), Widen(kInformationTitle).c_str(),
                        MB_OK | MB_ICONINFORMATION);
            return 0;
        case win32::SecondStart::BecameFirst:
            break;
        }
    }

    // The taskbar's progress display is a COM object of the shell, and dragging the archive out of the
    // window is OLE's: the window's thread is a single-threaded apartment with OLE for the whole run.
    const bool oleReady = SUCCEEDED(OleInitialize(nullptr));

    INITCOMMONCONTROLSEX commonControls{sizeof commonControls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&commonControls);

    win32::Application application;
    application.SetTitle(kApplicationTitle);
    win32::ProfileReader ansiProfile;
    win32::FileSystem files;
    SettingsFileReader profile{ansiProfile, files};
    win32::Process process;
    win32::Dialogs dialogs{application, kInformationTitle};
    win32::Clock clock;
    win32::Tray tray;
    win32::Registry registry;
    win32::ProgramLauncher launcher{application};
    win32::WindowFinder windowFinder;
    win32::Waiter waiter{application};
    win32::SimpleMapi mapi;
    win32::MessageFiles messageFiles;
    win32::FileHandover fileHandover{application};
    ProcessValues values;
    {
        const Services services{profile,  files,    process,      application, dialogs, clock,        tray,
                                registry, launcher, windowFinder, waiter,      mapi,    messageFiles, fileHandover};
        win32::TaskbarProgress taskbar{application};
        EngineAdapter zipEngine{application, taskbar, zip::PasswordBytes};
        win32::MainWindow mainWindow{application, services, zipEngine, values};
        win32::AboutWindow aboutWindow{application, mainWindow.Window(), launcher, dialogs};
        mainWindow.Form().AttachAboutWindow(aboutWindow);
        if (application.ShowMainFormOnStart()) {
            ShowWindow(mainWindow.Window(), SW_SHOWNORMAL);
            UpdateWindow(mainWindow.Window());
        }
        application.Run();
    }
    if (oleReady) OleUninitialize();
    values.AppDir.clear();
    values.IniPath.clear();
    return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return RunPakto();
}
