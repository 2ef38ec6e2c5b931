#pragma once
// The main window's designed components that its logic works with (the plain labels are only
// drawn). This is the one list of them: the logic takes them as interfaces, the test fixture as the
// fakes it made, both from the controls created from the design, by id.
#include <type_traits>

#include "platform/controls.h"
#include "platform/zip_engine.h"
#include "ui/main_form_design.h"

namespace pakto {

// `As<Interface>` is the type each control is taken as.
template <template <class> class As>
class MainFormControlSet {
public:
    explicit MainFormControlSet(IControlsById& designed) : designed_(designed) {}

private:
    // Declared first: every control below is taken from it.
    IControlsById& designed_;

    template <class Interface>
    As<Interface>& Take(int id) {
        if constexpr (std::is_base_of_v<ILabel, Interface>) {
            return dynamic_cast<As<Interface>&>(designed_.Label(id));
        } else {
            return dynamic_cast<As<Interface>&>(designed_.Control(id));
        }
    }

public:
    As<IListBox>& ListBox = Take<IListBox>(kIdListBox);
    As<IButton>& btn_Close = Take<IButton>(kIdBtnClose);
    As<IButton>& btn_Mail = Take<IButton>(kIdBtnMail);
    As<IButton>& btn_Archive = Take<IButton>(kIdBtnArchive);
    As<IButton>& btn_Delete = Take<IButton>(kIdBtnDelete);
    As<IButton>& btn_Clear = Take<IButton>(kIdBtnClear);
    As<IPanel>& Panel = Take<IPanel>(kIdPanel);
    As<ICheckBox>& cbx_AutoClose = Take<ICheckBox>(kIdCbxAutoClose);
    As<IDropDownList>& cmb_Accounts = Take<IDropDownList>(kIdCmbAccounts);
    As<IEdit>& edt_Archive = Take<IEdit>(kIdEdtArchive);
    As<ICheckBox>& cbx_DeleteArchive = Take<ICheckBox>(kIdCbxDeleteArchive);
    As<ILabel>& lbl_Status = Take<ILabel>(kIdLblStatus);
    As<ICheckBox>& cbx_AlwaysVisible = Take<ICheckBox>(kIdCbxAlwaysVisible);
    As<IButton>& btn_About = Take<IButton>(kIdBtnAbout);
    As<ICheckBox>& cbx_Passwort = Take<ICheckBox>(kIdCbxPasswort);
    As<IPasswordEdit>& edt_Passwort = Take<IPasswordEdit>(kIdEdtPasswort);
    As<ICheckBox>& cbx_DynArcName = Take<ICheckBox>(kIdCbxDynArcName);
    As<IFileHandle>& img_Archive = Take<IFileHandle>(kIdImgArchive);
};

template <class Interface>
using AsInterface = Interface;

// What the logic works with: the designed controls, and the zip engine, a component of the form.
struct MainFormControls : MainFormControlSet<AsInterface> {
    MainFormControls(IControlsById& designed, IZipEngine& zipEngine)
        : MainFormControlSet(designed), ZipMaster(zipEngine) {}
    IZipEngine& ZipMaster;
};

}  // namespace pakto
