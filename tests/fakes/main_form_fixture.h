#pragma once
// A main window on fakes: every control and platform service in memory.
#include <vector>

#include "fakes/fake_desktop.h"
#include "fakes/fake_file_handover.h"
#include "fakes/fake_mapi.h"
#include "fakes/fake_message_files.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_zip_engine.h"
#include "fakes/fake_registry.h"
#include "ui/main_form.h"
#include "ui/main_form_design.h"

namespace pakto::fakes {

// First, so that the controls made from the design can write to it.
struct JournalFirst {
    Journal journal;
};

// The designed controls are the fixture's own members (ListBox, btn_Mail, edt_Passwort...), as
// their fakes.
struct MainFormFixture : JournalFirst, FakeControlsById, MainFormControlSet<AsFake> {
    FakeFormWindow window{journal};
    FakeProfileReader profile{journal};
    FakeFileSystem files;
    FakeProcess process;
    FakeApplication application;
    FakeDialogs dialogs;
    FakeClock clock;
    FakeTray tray{journal};
    FakeZipEngine ZipMaster;
    FakeRegistry registry;
    FakeProgramLauncher launcher{journal};
    FakeWindowFinder windowFinder{journal};
    FakeWaiter waiter{journal};
    FakeSimpleMapi mapi{journal};
    FakeMessageFiles messageFiles;
    FakeFileHandover fileHandover{journal};
    ProcessValues values;

    TfrmMain form{window, MainFormControls{*this, ZipMaster},
                  Services{profile, files, process, application, dialogs, clock, tray, registry, launcher,
                           windowFinder, waiter, mapi, messageFiles, fileHandover},
                  values};

    static constexpr const char* kIniPath = "C:\\Programme\\Pakto\\Pakto.ini";

    MainFormFixture() : FakeControlsById(MainFormDesign(), journal), MainFormControlSet(static_cast<FakeControlsById&>(*this)) {
        // A job that succeeds leaves a new file at the archive path.
        ZipMaster.write = [this](const std::string& path) { files.Write(path); };
    }

    void SetSetting(const std::string& key, const std::string& value) {
        profile.Set(kIniPath, "Optionen", key, value);
    }

    std::vector<IControl*> WorkingControls() {
        return {&Panel,         &btn_Clear,    &btn_Delete,        &btn_Archive,       &btn_Mail,
                &btn_About,     &btn_Close,    &edt_Archive,       &cmb_Accounts,      &ListBox,
                &cbx_DeleteArchive, &cbx_AutoClose, &cbx_AlwaysVisible, &cbx_Passwort, &cbx_DynArcName};
    }
};

}  // namespace pakto::fakes
