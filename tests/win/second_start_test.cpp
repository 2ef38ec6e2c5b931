#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include <string>

#include "app/second_start.h"
#include "app/single_instance_guard.h"
#include "main_window_fixture.h"
#include "ui/start_request.h"

namespace pakto {
namespace {

// Another program's main window under the same class name, which takes every request it is sent.
class ForeignWindow {
public:
    ForeignWindow() {
        // Class names are the module's own: registered for another module, the name can be taken twice.
        WNDCLASSEXW windowClass{sizeof windowClass};
        windowClass.lpfnWndProc = Proc;
        windowClass.hInstance = Module();
        windowClass.lpszClassName = win32::MainWindow::kClassName;
        RegisterClassExW(&windowClass);
        window_ = win32::UniqueWindow{CreateWindowExW(0, win32::MainWindow::kClassName, L"Fremd", WS_OVERLAPPED, 0, 0,
                                                      200, 100, nullptr, nullptr, Module(), nullptr)};
        requestsTaken = 0;
    }
    ~ForeignWindow() {
        window_.reset();
        UnregisterClassW(win32::MainWindow::kClassName, Module());
    }
    HWND Window() const { return window_.get(); }
    static inline int requestsTaken = 0;

private:
    // A module that is not this program: one of the system's, already loaded.
    static HINSTANCE Module() { return GetModuleHandleW(L"kernel32.dll"); }
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_COPYDATA) {
            ++requestsTaken;
            return TRUE;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    win32::UniqueWindow window_;
};

class SecondStartWindowTest : public testing::Test, protected wintest::MainWindowFixture {};

TEST_F(SecondStartWindowTest, TheRequestGoesOnlyToPaktosMarkedWindowNotToAnotherOfItsClass) {
    auto& main = Create();
    temp.Write(L"brief.txt", "x");
    const ForeignWindow foreign;
    ASSERT_TRUE(foreign.Window());
    // found before Pakto's own
    SetWindowPos(main.Window(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(foreign.Window(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_TRUE(win32::IsRunningPaktoOfThisUser(main.Window()));
    EXPECT_FALSE(win32::IsRunningPaktoOfThisUser(foreign.Window()));

    const std::wstring path = (temp.path() / L"brief.txt").wstring();
    auto payload = EncodeStartRequest(false, {std::u16string(path.begin(), path.end())});
    EXPECT_TRUE(win32::SendStartRequest(payload));
    EXPECT_EQ(ForeignWindow::requestsTaken, 0);
    application.ProcessMessages();
    EXPECT_EQ(SendMessageW(Control(kIdListBox), LB_GETCOUNT, 0, 0), 1);
}

// Another user's Pakto in the same session owns a mutex this user may not open: that is a running
// Pakto, not a free place to start a second one.
TEST(SingleInstanceGuardTest, AMutexThatMayNotBeOpenedCountsAsRunning) {
    const std::wstring name = L"PaktoTest-" + std::to_wstring(GetCurrentProcessId());
    // Nobody but the system may open it.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;GA;;;SY)", SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const win32::UniqueHandle othersMutex{CreateMutexW(&attributes, TRUE, name.c_str())};
    LocalFree(descriptor);
    ASSERT_TRUE(othersMutex);
    SetLastError(0);
    const HANDLE probe = CreateMutexW(nullptr, FALSE, name.c_str());
    const DWORD error = GetLastError();
    if (probe) CloseHandle(probe);
    if (error != ERROR_ACCESS_DENIED) GTEST_SKIP() << "this system lets the mutex be opened (error " << error << ")";
    win32::SingleInstanceGuard guard{name.c_str()};
    EXPECT_TRUE(guard.AnotherInstanceRuns());

    const win32::SingleInstanceGuard free{(name + L"-frei").c_str()};
    EXPECT_FALSE(free.AnotherInstanceRuns());
}

}  // namespace
}  // namespace pakto
