// Stands in for the user's default browser in the tests: registered in the test prefix as the handler
// of http and https, it records how it was started and ends. Settings come from the environment, which
// it inherits from the program that had the page opened:
//   PAKTO_BROWSER_LOG  file that receives one JSON line per start
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "platform/win32/handles.h"
#include "platform/win32/text.h"
#include "standin_support.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    using pakto::standin::JsonText;
    using pakto::win32::Narrow;
    int count = 0;
    const pakto::win32::UniqueLocal owned{CommandLineToArgvW(GetCommandLineW(), &count)};
    const auto arguments = static_cast<wchar_t**>(owned.get());
    std::string argumentList;
    for (int i = 1; arguments && i < count; ++i)
        argumentList += (argumentList.empty() ? "" : ",") + JsonText(Narrow(arguments[i]));
    const std::string line = "{\"commandLine\":" + JsonText(Narrow(GetCommandLineW())) + ",\"arguments\":[" +
                             argumentList + "],\"pid\":" + std::to_string(GetCurrentProcessId()) + "}\n";
    pakto::standin::AppendToLog(pakto::standin::Environment(L"PAKTO_BROWSER_LOG", L""), line);
    return 0;
}
