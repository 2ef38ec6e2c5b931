#pragma once
// Both windows as designed, written out here rather than taken from the program's own design table,
// with every place worked out for 120, 144 and 192 DPI: left, top, width and height in the parent's
// client area, each scaled on its own and rounded half up. A slip in the program's table or in its
// scaling then shows as a difference.
#include "ui/about_form_design.h"
#include "platform/form_design.h"
#include "ui/main_form_design.h"

namespace pakto::wintest {

inline constexpr unsigned kLaidOutDpis[] = {96, 120, 144, 192};

struct PixelRect {
    int left, top, width, height;
};

struct ClientSize {
    int width, height;
};

struct LaidOutControl {
    int id;
    const char* name;
    ControlKind kind;
    int parentId;      // 0: the window itself
    PixelRect at[4];   // at each of kLaidOutDpis
    const char* text;  // nullptr: set from the settings, not designed
    bool enabled;
};

inline int DpiIndex(unsigned dpi) {
    for (int i = 0; i < 4; ++i)
        if (kLaidOutDpis[i] == dpi) return i;
    return -1;
}

inline constexpr ClientSize kMainClient[] = {{333, 226}, {416, 283}, {500, 339}, {666, 452}};
inline const LaidOutControl kMainLayout[] = {
    {kIdListBox, "ListBox", ControlKind::ListBox, 0,
     {{0, 4, 249, 85}, {0, 5, 311, 106}, {0, 6, 374, 128}, {0, 8, 498, 170}}, "", true},
    {kIdBtnArchive, "btn_Archive", ControlKind::Button, 0,
     {{256, 4, 75, 21}, {320, 5, 94, 26}, {384, 6, 113, 32}, {512, 8, 150, 42}}, "Archiv erst.", true},
    {kIdBtnMail, "btn_Mail", ControlKind::Button, 0,
     {{256, 36, 75, 21}, {320, 45, 94, 26}, {384, 54, 113, 32}, {512, 72, 150, 42}}, "Neue Mail", false},
    {kIdBtnDelete, "btn_Delete", ControlKind::Button, 0,
     {{256, 68, 75, 21}, {320, 85, 94, 26}, {384, 102, 113, 32}, {512, 136, 150, 42}}, "Datei löschen", true},
    {kIdBtnClear, "btn_Clear", ControlKind::Button, 0,
     {{256, 100, 75, 21}, {320, 125, 94, 26}, {384, 150, 113, 32}, {512, 200, 150, 42}}, "Liste löschen", true},
    {kIdBtnAbout, "btn_About", ControlKind::Button, 0,
     {{256, 144, 75, 21}, {320, 180, 94, 26}, {384, 216, 113, 32}, {512, 288, 150, 42}}, "Über", true},
    {kIdBtnClose, "btn_Close", ControlKind::Button, 0,
     {{256, 184, 75, 21}, {320, 230, 94, 26}, {384, 276, 113, 32}, {512, 368, 150, 42}}, "Beenden", true},
    {kIdPanel, "Panel", ControlKind::Panel, 0,
     {{0, 92, 249, 113}, {0, 115, 311, 141}, {0, 138, 374, 170}, {0, 184, 498, 226}}, "", true},
    {kIdLabel3, "Label3", ControlKind::Label, 0,
     {{0, 209, 32, 13}, {0, 261, 40, 16}, {0, 314, 48, 20}, {0, 418, 64, 26}}, "Status", true},
    {kIdLblStatus, "lbl_Status", ControlKind::Label, 0,
     {{36, 209, 213, 13}, {45, 261, 266, 16}, {54, 314, 320, 20}, {72, 418, 426, 26}}, "", true},
    {kIdLabel1, "Label1", ControlKind::Label, kIdPanel,
     {{4, 4, 32, 21}, {5, 5, 40, 26}, {6, 6, 48, 32}, {8, 8, 64, 42}}, "Archiv", true},
    {kIdEdtArchive, "edt_Archive", ControlKind::Edit, kIdPanel,
     {{40, 4, 141, 21}, {50, 5, 176, 26}, {60, 6, 212, 32}, {80, 8, 282, 42}}, nullptr, true},
    {kIdCbxDeleteArchive, "cbx_DeleteArchive", ControlKind::CheckBox, kIdPanel,
     {{184, 4, 61, 21}, {230, 5, 76, 26}, {276, 6, 92, 32}, {368, 8, 122, 42}}, "Löschen", true},
    {kIdLabel2, "Label2", ControlKind::Label, kIdPanel,
     {{4, 28, 32, 21}, {5, 35, 40, 26}, {6, 42, 48, 32}, {8, 56, 64, 42}}, "Konto", true},
    {kIdCmbAccounts, "cmb_Accounts", ControlKind::DropDownList, kIdPanel,
     {{40, 28, 205, 21}, {50, 35, 256, 26}, {60, 42, 308, 32}, {80, 56, 410, 42}}, "", true},
    {kIdCbxPasswort, "cbx_Passwort", ControlKind::CheckBox, kIdPanel,
     {{4, 52, 62, 21}, {5, 65, 78, 26}, {6, 78, 93, 32}, {8, 104, 124, 42}}, "Passwort", true},
    {kIdEdtPasswort, "edt_Passwort", ControlKind::PasswordEdit, kIdPanel,
     {{72, 52, 173, 21}, {90, 65, 216, 26}, {108, 78, 260, 32}, {144, 104, 346, 42}}, "", false},
    {kIdCbxAutoClose, "cbx_AutoClose", ControlKind::CheckBox, kIdPanel,
     {{4, 76, 97, 17}, {5, 95, 121, 21}, {6, 114, 146, 26}, {8, 152, 194, 34}}, "Autom. beenden", true},
    {kIdCbxAlwaysVisible, "cbx_AlwaysVisible", ControlKind::CheckBox, kIdPanel,
     {{144, 76, 89, 17}, {180, 95, 111, 21}, {216, 114, 134, 26}, {288, 152, 178, 34}}, "Immer sichtbar", true},
    {kIdCbxDynArcName, "cbx_DynArcName", ControlKind::CheckBox, kIdPanel,
     {{4, 92, 141, 17}, {5, 115, 176, 21}, {6, 138, 212, 26}, {8, 184, 282, 34}}, "Dynamischer Archivname", true},
    {kIdImgArchive, "img_Archive", ControlKind::FileHandle, kIdPanel,
     {{229, 95, 16, 16}, {286, 119, 20, 20}, {344, 143, 24, 24}, {458, 190, 32, 32}}, "", true},
};

inline constexpr ClientSize kAboutClient[] = {{210, 228}, {263, 285}, {315, 342}, {420, 456}};
inline const LaidOutControl kAboutLayout[] = {
    {kIdLblTitle, "lbl_Title", ControlKind::Label, 0,
     {{4, 4, 201, 33}, {5, 5, 251, 41}, {6, 6, 302, 50}, {8, 8, 402, 66}}, "Pakto", true},
    {kIdAboutLabel1, "Label1", ControlKind::Label, 0,
     {{4, 44, 201, 13}, {5, 55, 251, 16}, {6, 66, 302, 20}, {8, 88, 402, 26}}, "© 2026 Das Pakto-Team", true},
    {kIdBevel3, "Bevel3", ControlKind::Bevel, 0,
     {{4, 60, 201, 10}, {5, 75, 251, 13}, {6, 90, 302, 15}, {8, 120, 402, 20}}, "", true},
    {kIdLabel6, "Label6", ControlKind::Label, 0,
     {{4, 80, 201, 13}, {5, 100, 251, 16}, {6, 120, 302, 20}, {8, 160, 402, 26}}, "Freies Zusatzprogramm für The Bat!", true},
    {kIdLblDownload, "lbl_Download", ControlKind::Label, 0,
     {{80, 112, 49, 13}, {100, 140, 61, 16}, {120, 168, 74, 20}, {160, 224, 98, 26}}, "Download", true},
    {kIdLblHilfe, "lbl_Hilfe", ControlKind::Label, 0,
     {{36, 140, 137, 13}, {45, 175, 171, 16}, {54, 210, 206, 20}, {72, 280, 274, 26}}, "Feedback, Diskussion, Hilfe", true},
    {kIdBevel1, "Bevel1", ControlKind::Bevel, 0,
     {{4, 164, 201, 10}, {5, 205, 251, 13}, {6, 246, 302, 15}, {8, 328, 402, 20}}, "", true},
    {kIdAboutLabel2, "Label2", ControlKind::Label, 0,
     {{4, 176, 201, 13}, {5, 220, 251, 16}, {6, 264, 302, 20}, {8, 352, 402, 26}}, "Gruß an die The Bat! Community ;-)", true},
    {kIdBevel2, "Bevel2", ControlKind::Bevel, 0,
     {{4, 192, 201, 10}, {5, 240, 251, 13}, {6, 288, 302, 15}, {8, 384, 402, 20}}, "", true},
    {kIdBtnExit, "btn_Exit", ControlKind::Button, 0,
     {{132, 204, 75, 21}, {165, 255, 94, 26}, {198, 306, 113, 32}, {264, 408, 150, 42}}, "Schließen", true},
};

}  // namespace pakto::wintest
