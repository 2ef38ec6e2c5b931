#pragma once
// A window's design as data: the real build creates the windows from it, and the tests compare the
// real windows against it. Places and sizes are pixels at 96 DPI, relative to the parent's client area.
#include <span>
#include <string_view>

#include "platform/controls.h"

namespace pakto {

// A FileHandle is created hidden: it shows once a file is offered.
enum class ControlKind { ListBox, Button, CheckBox, Edit, PasswordEdit, DropDownList, Label, Panel, Bevel, FileHandle };

enum class TextAlign { Left, Centre };

// Where a bevel draws its line.
enum class BevelLine { None, Top, Bottom };

struct DesignRect {
    int left, top, width, height;
};

struct ControlDesign {
    std::string_view name;
    int id;
    ControlKind kind;
    int parentId;  // 0: the form itself
    DesignRect bounds;
    std::string_view text;
    bool enabled = true;
    int tabOrder = -1;  // -1: takes no keyboard focus by tabbing
    bool checked = false;
    TextAlign align = TextAlign::Left;
    BevelLine line = BevelLine::None;
    bool link = false;       // blue text, hand cursor, reports clicks
    int fontHeight = 0;      // 0: the form's font
    bool bold = false;
    Colour background = Colour::Window;  // of an edit field
};

// A label that names a field: screen readers read the field by the label's text.
struct FieldLabel {
    int label;
    int field;
};

struct FormDesign {
    std::string_view name;
    std::string_view caption;
    int clientWidth, clientHeight;
    int left, top;
    bool minimizeBox;
    std::span<const ControlDesign> controls;
    std::span<const FieldLabel> fieldLabels = {};
};

// Tab-stop controls of one parent in tab order, then the others in design order.
inline bool ComesBeforeInTabOrder(const ControlDesign& a, const ControlDesign& b) {
    const int ka = a.tabOrder < 0 ? 1000 : a.tabOrder;
    const int kb = b.tabOrder < 0 ? 1000 : b.tabOrder;
    return ka < kb;
}

}  // namespace pakto
