#pragma once
// A real main window on the real Win32 services, with the dialogs, the zip engine and the process
// replaced so that nothing blocks and the settings file is the test's own.
#include "fakes/fake_desktop.h"
#include "fakes/fake_mapi.h"
#include "fakes/fake_file_handover.h"
#include "fakes/fake_message_files.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_registry.h"
#include "fakes/fake_zip_engine.h"
#include "platform/win32/services.h"
#include "ui/main_form_design.h"
#include "ui/win32/main_window.h"
#include "win_test_support.h"

namespace pakto::wintest {

struct MainWindowFixture {
    MainWindowFixture() { process.executablePath = temp.Utf8(L"Pakto.exe"); }

    win32::MainWindow& Create() { return Create(zipEngine); }
    win32::MainWindow& Create(IZipEngine& engine) {
        window = std::make_unique<win32::MainWindow>(
            application, Services{profile, files, process, application, dialogs, clock, tray, registry, launcher, windowFinder,
                     waiter, mapi, messageFiles, fileHandover}, engine, values);
        return *window;
    }
    HWND Control(int id) const {
        HWND main = window->Window();
        HWND direct = GetDlgItem(main, id);
        return direct ? direct : GetDlgItem(GetDlgItem(main, kIdPanel), id);
    }

    fakes::Journal journal;
    TempDirectory temp;
    win32::Application application;
    win32::ProfileReader profile;
    win32::FileSystem files;
    fakes::FakeProcess process;
    fakes::FakeDialogs dialogs;
    win32::Clock clock;
    fakes::FakeTray tray{journal};
    fakes::FakeRegistry registry;
    fakes::FakeProgramLauncher launcher{journal};
    fakes::FakeWindowFinder windowFinder{journal};
    fakes::FakeWaiter waiter{journal};
    fakes::FakeSimpleMapi mapi{journal};
    fakes::FakeMessageFiles messageFiles;
    fakes::FakeFileHandover fileHandover{journal};
    fakes::FakeZipEngine zipEngine;
    ProcessValues values;
    std::unique_ptr<win32::MainWindow> window;
};

}  // namespace pakto::wintest
