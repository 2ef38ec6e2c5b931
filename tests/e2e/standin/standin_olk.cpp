// Stands in for the new Outlook (olk.exe) in the end-to-end tests: started with the message file
// Pakto wrote, it records its command line and copies the file away before Pakto may remove the
// archive. Settings come from the environment:
//   PAKTO_OLK_LOG       file that receives one JSON line per start
//   PAKTO_OLK_COPY_DIR  folder that receives a copy of the message file, under its own name
//   PAKTO_OLK_EXIT_CODE the exit code (default 0)
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/handles.h"
#include "platform/win32/text.h"
#include "standin_support.h"

namespace {

using pakto::standin::AppendToLog;
using pakto::standin::Environment;
using pakto::standin::JsonText;
using pakto::win32::Narrow;

// The arguments after the program, as the C runtime would split them.
std::vector<std::wstring> Arguments() {
    int count = 0;
    const pakto::win32::UniqueLocal owned{CommandLineToArgvW(GetCommandLineW(), &count)};
    const auto arguments = static_cast<wchar_t**>(owned.get());
    std::vector<std::wstring> out;
    for (int i = 1; arguments && i < count; ++i) out.emplace_back(arguments[i]);
    return out;
}

std::wstring FileName(const std::wstring& path) { return path.substr(path.find_last_of(L"\\/") + 1); }

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const std::vector<std::wstring> arguments = Arguments();
    const std::wstring file = arguments.empty() ? std::wstring{} : arguments.front();
    WIN32_FILE_ATTRIBUTE_DATA data{};
    const bool exists = !file.empty() && GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data) &&
                        !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    const std::uint64_t size = exists ? (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow : 0;
    const std::wstring copyDir = Environment(L"PAKTO_OLK_COPY_DIR", L"");
    const bool copied =
        exists && !copyDir.empty() && CopyFileW(file.c_str(), (copyDir + L"\\" + FileName(file)).c_str(), FALSE);
    std::string argumentList;
    for (const auto& argument : arguments)
        argumentList += (argumentList.empty() ? "" : ",") + JsonText(Narrow(argument));
    const std::string line = "{\"commandLine\":" + JsonText(Narrow(GetCommandLineW())) + ",\"arguments\":[" +
                             argumentList + "],\"existed\":" + (exists ? "true" : "false") +
                             ",\"size\":" + std::to_string(size) + ",\"copied\":" + (copied ? "true" : "false") +
                             ",\"pid\":" + std::to_string(GetCurrentProcessId()) + "}\n";
    AppendToLog(Environment(L"PAKTO_OLK_LOG", L""), line);
    return std::stoi(Environment(L"PAKTO_OLK_EXIT_CODE", L"0"));
}
