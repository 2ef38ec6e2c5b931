// Both windows laid out for each DPI a user may run at: placed as the 96-DPI design scaled, inside their
// parents, apart from each other, and with room for every text in the font chosen for that DPI.
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "designed_layout.h"
#include "main_window_fixture.h"
#include "ui/win32/about_window.h"

namespace pakto {
namespace {

using wintest::ClientSize;
using wintest::LaidOutControl;

struct Placed {
    const LaidOutControl* design;
    HWND window;
    RECT rect;
};

int Scaled(int pixels, UINT dpi) {
    return MulDiv(pixels, static_cast<int>(dpi), 96);
}

const ClientSize& ClientAt(std::span<const ClientSize, 4> sizes, UINT dpi) {
    return sizes[static_cast<std::size_t>(wintest::DpiIndex(dpi))];
}

bool Overlap(const RECT& a, const RECT& b) {
    RECT common;
    return IntersectRect(&common, &a, &b) != 0;
}

SIZE TextExtent(HWND control, std::string_view text) {
    const std::wstring wide = win32::Widen(std::string(text));
    HDC dc = GetDC(control);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return extent;
}

TEXTMETRICW FontMetrics(HWND control) {
    HDC dc = GetDC(control);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return metrics;
}

// The room a control leaves for its text beside its frame or check mark.
SIZE TextRoom(const LaidOutControl& design, const RECT& rect, UINT dpi) {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const int edge = 2 * GetSystemMetricsForDpi(SM_CXEDGE, dpi);
    switch (design.kind) {
    case ControlKind::Button:
        return {width - 2 * edge, height - 2 * edge};
    case ControlKind::CheckBox:
        return {width - GetSystemMetricsForDpi(SM_CXMENUCHECK, dpi) - Scaled(3, dpi), height};
    default:
        return {width, height};
    }
}

// Asks the window to move to a monitor of that DPI, with the size the system suggests. The frame keeps
// this process's DPI: the test program is not DPI aware, Pakto.exe is.
void ChangeDpi(HWND window, std::span<const ClientSize, 4> clients, UINT dpi) {
    RECT suggested;
    GetWindowRect(window, &suggested);
    RECT size{0, 0, ClientAt(clients, dpi).width, ClientAt(clients, dpi).height};
    AdjustWindowRectExForDpi(&size, GetWindowLongW(window, GWL_STYLE), FALSE, GetWindowLongW(window, GWL_EXSTYLE),
                             GetDpiForWindow(window));
    suggested.right = suggested.left + size.right - size.left;
    suggested.bottom = suggested.top + size.bottom - size.top;
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

void ExpectLaidOutFor(HWND form, std::span<const LaidOutControl> layout, std::span<const ClientSize, 4> clients,
                      UINT dpi) {
    const int at = wintest::DpiIndex(dpi);
    ASSERT_GE(at, 0) << dpi;
    RECT client;
    GetClientRect(form, &client);
    EXPECT_EQ(client.right, clients[static_cast<std::size_t>(at)].width);
    EXPECT_EQ(client.bottom, clients[static_cast<std::size_t>(at)].height);

    std::vector<Placed> placed;
    for (const auto& control : layout) {
        HWND parent = control.parentId ? GetDlgItem(form, control.parentId) : form;
        HWND window = GetDlgItem(parent, control.id);
        ASSERT_TRUE(window) << control.name;
        placed.push_back({&control, window, wintest::RectInParent(window)});
    }
    for (const auto& [control, window, rect] : placed) {
        SCOPED_TRACE(control->name);
        const auto& b = control->at[at];
        EXPECT_EQ(rect.left, b.left);
        EXPECT_EQ(rect.top, b.top);
        EXPECT_EQ(rect.right - rect.left, b.width);
        // a drop-down list's closed height follows its font
        if (control->kind == ControlKind::DropDownList) {
            EXPECT_LE(rect.bottom - rect.top, b.height);
        } else {
            EXPECT_EQ(rect.bottom - rect.top, b.height);
        }
        RECT parentClient;
        GetClientRect(GetParent(window), &parentClient);
        RECT inside;
        IntersectRect(&inside, &rect, &parentClient);
        EXPECT_TRUE(EqualRect(&inside, &rect)) << "outside its parent";

        const bool hasText = control->kind == ControlKind::Label || control->kind == ControlKind::Button ||
                             control->kind == ControlKind::CheckBox;
        if (hasText && control->text && *control->text) {
            const SIZE text = TextExtent(window, control->text);
            const SIZE room = TextRoom(*control, rect, dpi);
            EXPECT_LE(text.cx, room.cx) << "text clipped: \"" << control->text << "\"";
            EXPECT_LE(text.cy, room.cy) << "text clipped: \"" << control->text << "\"";
        }
        if (control->kind == ControlKind::Edit || control->kind == ControlKind::PasswordEdit) {
            EXPECT_LE(FontMetrics(window).tmHeight + 2 * GetSystemMetricsForDpi(SM_CYEDGE, dpi), rect.bottom - rect.top);
        }
    }
    // The design lets some check boxes' empty ends touch by a pixel; scaling must not add others.
    const auto designed = [](const LaidOutControl& c) {
        const auto& b = c.at[0];
        return RECT{b.left, b.top, b.left + b.width, b.top + b.height};
    };
    for (auto a = placed.begin(); a != placed.end(); ++a) {
        for (auto b = a + 1; b != placed.end(); ++b) {
            if (GetParent(a->window) != GetParent(b->window)) continue;
            if (Overlap(designed(*a->design), designed(*b->design))) continue;
            EXPECT_FALSE(Overlap(a->rect, b->rect)) << a->design->name << " overlaps " << b->design->name;
        }
    }
}

// The text grows with the DPI: a scalable font in place of the design's may be narrower, but not
// much smaller than the design's 8 points.
void ExpectFontScaled(HWND control, UINT dpi) {
    const int designHeight = 13;  // 8 points at 96 DPI, with its leading
    const LONG height = FontMetrics(control).tmHeight;
    EXPECT_GE(height * 20, Scaled(designHeight, dpi) * 17);
    EXPECT_LE(height, Scaled(designHeight, dpi) + 1);
}

class DpiLayoutTest : public testing::TestWithParam<UINT>, protected wintest::MainWindowFixture {
protected:
    DpiLayoutTest() {
        Create();
        about = std::make_unique<win32::AboutWindow>(application, window->Window(), launcher, dialogs);
    }
    std::unique_ptr<win32::AboutWindow> about;
};

TEST_P(DpiLayoutTest, WindowsKeepTheirDesignAndTheirTexts) {
    const UINT dpi = GetParam();
    ChangeDpi(window->Window(), wintest::kMainClient, dpi);
    ChangeDpi(about->Window(), wintest::kAboutClient, dpi);
    {
        SCOPED_TRACE("main window");
        ExpectLaidOutFor(window->Window(), wintest::kMainLayout, wintest::kMainClient, dpi);
        ExpectFontScaled(Control(kIdBtnArchive), dpi);
    }
    {
        SCOPED_TRACE("About window");
        ExpectLaidOutFor(about->Window(), wintest::kAboutLayout, wintest::kAboutClient, dpi);
    }
}

TEST_P(DpiLayoutTest, BackAt96DpiTheDesignedFontReturns) {
    ChangeDpi(window->Window(), wintest::kMainClient, GetParam());
    ChangeDpi(window->Window(), wintest::kMainClient, 96);
    ExpectLaidOutFor(window->Window(), wintest::kMainLayout, wintest::kMainClient, 96);
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Control(kIdBtnArchive), WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_STREQ(font.lfFaceName, L"MS Sans Serif");
    EXPECT_EQ(font.lfHeight, -11);
}

INSTANTIATE_TEST_SUITE_P(Dpi, DpiLayoutTest, testing::Values(96u, 120u, 144u, 192u),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace
}  // namespace pakto
