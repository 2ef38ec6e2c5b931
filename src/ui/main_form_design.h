#pragma once
#include "platform/form_design.h"

namespace pakto {

// Control identifiers of the main window, in the order the controls are declared.
enum MainControlId : int {
    kIdListBox = 1001,
    kIdBtnClose,
    kIdBtnMail,
    kIdBtnArchive,
    kIdBtnDelete,
    kIdBtnClear,
    kIdPanel,
    kIdCbxAutoClose,
    kIdCmbAccounts,
    kIdLabel2,
    kIdLabel1,
    kIdEdtArchive,
    kIdCbxDeleteArchive,
    kIdLabel3,
    kIdLblStatus,
    kIdCbxAlwaysVisible,
    kIdBtnAbout,
    kIdCbxPasswort,
    kIdEdtPasswort,
    kIdCbxDynArcName,
    kIdImgArchive,
};

const FormDesign& MainFormDesign();

}  // namespace pakto
