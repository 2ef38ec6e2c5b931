#include "ui/main_form_design.h"

#include <array>

namespace pakto {
namespace {

using K = ControlKind;

constexpr std::array kControls{
    ControlDesign{"ListBox", kIdListBox, K::ListBox, 0, {0, 4, 249, 85}, "", true, 6},
    ControlDesign{"btn_Close", kIdBtnClose, K::Button, 0, {256, 184, 75, 21}, "Beenden", true, 5},
    ControlDesign{"btn_Mail", kIdBtnMail, K::Button, 0, {256, 36, 75, 21}, "Neue Mail", false, 1},
    ControlDesign{"btn_Archive", kIdBtnArchive, K::Button, 0, {256, 4, 75, 21}, "Archiv erst.", true, 0},
    ControlDesign{"btn_Delete", kIdBtnDelete, K::Button, 0, {256, 68, 75, 21}, "Datei löschen", true, 2},
    ControlDesign{"btn_Clear", kIdBtnClear, K::Button, 0, {256, 100, 75, 21}, "Liste löschen", true, 3},
    ControlDesign{"Panel", kIdPanel, K::Panel, 0, {0, 92, 249, 113}, "", true, 7},
    ControlDesign{"cbx_AutoClose", kIdCbxAutoClose, K::CheckBox, kIdPanel, {4, 76, 97, 17}, "Autom. beenden", true, 5, true},
    ControlDesign{"cmb_Accounts", kIdCmbAccounts, K::DropDownList, kIdPanel, {40, 28, 205, 21}, "", true, 2},
    ControlDesign{"Label2", kIdLabel2, K::Label, kIdPanel, {4, 28, 32, 21}, "Konto"},
    ControlDesign{"Label1", kIdLabel1, K::Label, kIdPanel, {4, 4, 32, 21}, "Archiv"},
    ControlDesign{"edt_Archive", kIdEdtArchive, K::Edit, kIdPanel, {40, 4, 141, 21}, "", true, 0},
    ControlDesign{"cbx_DeleteArchive", kIdCbxDeleteArchive, K::CheckBox, kIdPanel, {184, 4, 61, 21}, "Löschen", true, 1, true},
    ControlDesign{"Label3", kIdLabel3, K::Label, 0, {0, 209, 32, 13}, "Status"},
    ControlDesign{"lbl_Status", kIdLblStatus, K::Label, 0, {36, 209, 213, 13}, ""},
    ControlDesign{"cbx_AlwaysVisible", kIdCbxAlwaysVisible, K::CheckBox, kIdPanel, {144, 76, 89, 17}, "Immer sichtbar", true, 6},
    ControlDesign{"btn_About", kIdBtnAbout, K::Button, 0, {256, 144, 75, 21}, "Über", true, 4},
    ControlDesign{"cbx_Passwort", kIdCbxPasswort, K::CheckBox, kIdPanel, {4, 52, 62, 21}, "Passwort", true, 3},
    ControlDesign{"edt_Passwort", kIdEdtPasswort, K::PasswordEdit, kIdPanel, {72, 52, 173, 21}, "", false, 4, false,
                  TextAlign::Left, BevelLine::None, false, 0, false, Colour::ButtonFace},
    ControlDesign{"cbx_DynArcName", kIdCbxDynArcName, K::CheckBox, kIdPanel, {4, 92, 141, 17}, "Dynamischer Archivname", true, 7},
    // the written archive, to drag into other programs: free space at the panel's corner, right-aligned
    // with the fields above
    ControlDesign{"img_Archive", kIdImgArchive, K::FileHandle, kIdPanel, {229, 95, 16, 16}, ""},
};

constexpr std::array kFieldLabels{FieldLabel{kIdLabel1, kIdEdtArchive}, FieldLabel{kIdLabel2, kIdCmbAccounts}};

constexpr FormDesign kMainForm{"frmMain", "Pakto", 333, 226, 663, 447, true, kControls, kFieldLabels};

}  // namespace

const FormDesign& MainFormDesign() {
    return kMainForm;
}

}  // namespace pakto
