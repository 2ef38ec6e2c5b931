// The file list: drops, "Datei löschen" and "Liste löschen".
#include "common/messages.h"
#include "ui/main_form.h"

namespace pakto {

void TfrmMain::WMDropFiles(const std::vector<std::string>& paths) {
    for (const auto& path : paths) {
        // Once per folder, while the drop's other paths are still taken.
        if (s_.files.DirectoryExists(path)) {
            s_.dialogs.Information(kFoldersNotAllowed);
            continue;
        }
        c_.ListBox.Add(path);
    }
}

void TfrmMain::btn_DeleteClick() {
    if (IsBusy()) return;
    const int selected = c_.ListBox.SelectedIndex();
    if (selected != IListBox::kNoSelection) c_.ListBox.Remove(selected);
}

void TfrmMain::btn_ClearClick() {
    if (IsBusy()) return;
    c_.ListBox.Clear();
}

}  // namespace pakto
