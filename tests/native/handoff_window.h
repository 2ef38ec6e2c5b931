#pragma once
// Where the tests of both hand-offs start: The Bat! registered, one file listed, the window created.
#include <string>

#include "fakes/main_form_fixture.h"

namespace pakto::test {

inline constexpr const char* kBatExe = "C:\\Programme\\The Bat!\\thebat.exe";
inline constexpr const char* kArchive = "C:\\Temp\\files.zip";
inline constexpr const char* kListed = "D:\\Texte\\Brief.txt";

inline void PrepareHandOffWindow(fakes::MainFormFixture& f, const std::string& account = "Work") {
    f.registry.RegisterTheBat(kBatExe, account);
    f.SetSetting("Archiv", kArchive);
    f.SetSetting("EditorTitel", "Neue Nachricht");
    f.files.files = {kBatExe, kListed};
    f.files.directories = {"C:\\Temp\\"};
    f.windowFinder.editorTitle = "Neue Nachricht";
    f.form.FormCreate();
    f.ListBox.Add(kListed);
}

}  // namespace pakto::test
