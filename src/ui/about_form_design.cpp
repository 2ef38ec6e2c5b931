#include "ui/about_form_design.h"

#include <array>

#include "ui/about_form.h"

namespace pakto {
namespace {

using K = ControlKind;
constexpr auto C = TextAlign::Centre;

constexpr std::array kControls{
    ControlDesign{"lbl_Title", kIdLblTitle, K::Label, 0, {4, 4, 201, 33}, "Pakto", true, -1, false, C,
                  BevelLine::None, false, -24, true},
    ControlDesign{"Label1", kIdAboutLabel1, K::Label, 0, {4, 44, 201, 13}, kAuthorLine, true, -1, false, C},
    ControlDesign{"Bevel3", kIdBevel3, K::Bevel, 0, {4, 60, 201, 10}, "", true, -1, false, C, BevelLine::Top},
    ControlDesign{"Label6", kIdLabel6, K::Label, 0, {4, 80, 201, 13}, "Freies Zusatzprogramm für The Bat!", true,
                  -1, false, C},
    ControlDesign{"lbl_Download", kIdLblDownload, K::Label, 0, {80, 112, 49, 13}, "Download", true, -1, false, C,
                  BevelLine::None, true},
    ControlDesign{"lbl_Hilfe", kIdLblHilfe, K::Label, 0, {36, 140, 137, 13}, "Feedback, Diskussion, Hilfe", true,
                  -1, false, C, BevelLine::None, true},
    ControlDesign{"Bevel1", kIdBevel1, K::Bevel, 0, {4, 164, 201, 10}, "", true, -1, false, C, BevelLine::Bottom},
    ControlDesign{"Label2", kIdAboutLabel2, K::Label, 0, {4, 176, 201, 13}, "Gruß an die The Bat! Community ;-)",
                  true, -1, false, C},
    ControlDesign{"Bevel2", kIdBevel2, K::Bevel, 0, {4, 192, 201, 10}, "", true, -1, false, C, BevelLine::Top},
    ControlDesign{"btn_Exit", kIdBtnExit, K::Button, 0, {132, 204, 75, 21}, "Schließen", true, 0},
};

constexpr FormDesign kAboutForm{"frmAbout", "Über...", 210, 228, 0, 0, false, kControls};

}  // namespace

const FormDesign& AboutFormDesign() {
    return kAboutForm;
}

}  // namespace pakto
