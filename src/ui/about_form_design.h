#pragma once
#include "platform/form_design.h"

namespace pakto {

enum AboutControlId : int {
    kIdLblTitle = 2001,
    kIdAboutLabel1,
    kIdBevel3,
    kIdLabel6,
    kIdLblDownload,
    kIdLblHilfe,
    kIdBevel1,
    kIdAboutLabel2,
    kIdBevel2,
    kIdBtnExit,
};

const FormDesign& AboutFormDesign();

}  // namespace pakto
