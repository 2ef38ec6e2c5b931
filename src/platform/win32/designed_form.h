#pragma once
// Creates a form's controls from its design and lays them out for the window's DPI.
#include <windows.h>

#include <map>
#include <memory>
#include <vector>

#include "platform/form_design.h"
#include "platform/win32/controls.h"
#include "platform/win32/handles.h"

namespace pakto::win32 {

// Registers the window classes the designs need (the panel container); call once per process.
void RegisterDesignClasses();

// Registers a form's window class, with the design classes it needs; again is harmless.
void RegisterFormClass(const wchar_t* className, WNDPROC procedure, bool withApplicationIcon);

int ScaleForDpi(int pixels, UINT dpi);

// The outer window size for the design's client area at a DPI.
SIZE WindowSizeFor(const FormDesign& design, DWORD style, DWORD exStyle, UINT dpi);

class DesignedControls {
public:
    // Creates every control of the design on the form window, in tab order within each parent.
    DesignedControls(const FormDesign& design, HWND form);
    DesignedControls(const DesignedControls&) = delete;
    DesignedControls& operator=(const DesignedControls&) = delete;

    HWND operator[](int id) const { return windows_.at(id); }
    // Places and sizes every control, and the font, for the DPI.
    void Layout(UINT dpi);
    // WM_DPICHANGED: lays the controls out anew and takes the window rectangle the system suggests.
    void OnDpiChanged(WPARAM wParam, LPARAM lParam);
    UINT Dpi() const { return dpi_; }

private:
    const FormDesign& design_;
    HWND form_;
    std::map<int, HWND> windows_;
    UniqueFont font_;
    std::vector<UniqueFont> ownFonts_;
    UINT dpi_ = 96;
};

// The control objects on a designed form's windows, made by each control's kind.
class ControlsById : public IControlsById {
public:
    ControlsById(const FormDesign& design, const DesignedControls& windows);
    IControl& Control(int id) override { return *controls_.at(id); }
    ILabel& Label(int id) override { return *labels_.at(id); }

private:
    std::map<int, std::unique_ptr<IControl>> controls_;
    std::map<int, std::unique_ptr<ILabel>> labels_;
};

}  // namespace pakto::win32
