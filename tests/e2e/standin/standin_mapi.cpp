// Stands in for a mail program's Simple MAPI provider in the end-to-end tests: mapi32.dll passes
// MAPISendMail and MAPISendMailW on to it. Each call is logged, its attachment copied, and after a
// delay it returns the code the test asks for. Settings come from Pakto's environment:
//   PAKTO_MAPI_LOG       file that receives one JSON line per call
//   PAKTO_MAPI_COPY_DIR  folder that receives a copy of the attachment, under its given name
//   PAKTO_MAPI_RESULT    the code to return (default 0, SUCCESS_SUCCESS)
//   PAKTO_MAPI_DELAY_MS  how long the call takes, as a message window of a mail program would (default 0)
#include <windows.h>

#include <objbase.h>

#include <string>

#include "platform/win32/simple_mapi.h"
#include "platform/win32/text.h"
#include "standin_support.h"

namespace {

using pakto::standin::AppendToLog;
using pakto::standin::Environment;
using pakto::standin::JsonText;
using pakto::win32::Narrow;

std::wstring FromAnsi(const char* text) {
    if (!text) return {};
    const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), size);
    out.resize(out.size() - 1);
    return out;
}

struct Call {
    const char* function;
    FLAGS flags;
    ULONG_PTR parent;
    ULONG recipients;
    ULONG files;
    std::wstring path, name;
};

std::string Apartment() {
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    if (FAILED(CoGetApartmentType(&type, &qualifier))) return "none";
    return type == APTTYPE_STA || type == APTTYPE_MAINSTA ? "sta" : "other";
}

ULONG Handle(const Call& call) {
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    const bool exists = !call.path.empty() &&
                        GetFileAttributesExW(call.path.c_str(), GetFileExInfoStandard, &attributes) &&
                        !(attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    const unsigned long long size =
        exists ? (static_cast<unsigned long long>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow : 0;
    const std::wstring copyDir = Environment(L"PAKTO_MAPI_COPY_DIR", L"");
    if (exists && !copyDir.empty()) CopyFileW(call.path.c_str(), (copyDir + L"\\" + call.name).c_str(), FALSE);
    const bool onParentsThread =
        call.parent && GetWindowThreadProcessId(reinterpret_cast<HWND>(call.parent), nullptr) == GetCurrentThreadId();
    const std::string line =
        std::string{"{\"function\":"} + JsonText(call.function) + ",\"flags\":" + std::to_string(call.flags) +
        ",\"parent\":" + std::to_string(call.parent) + ",\"recipients\":" + std::to_string(call.recipients) +
        ",\"files\":" + std::to_string(call.files) + ",\"path\":" + JsonText(Narrow(call.path)) +
        ",\"name\":" + JsonText(Narrow(call.name)) + ",\"existed\":" + (exists ? "true" : "false") +
        ",\"size\":" + std::to_string(size) + ",\"apartment\":" + JsonText(Apartment()) +
        ",\"uiThread\":" + (onParentsThread ? "true" : "false") + "}\n";
    AppendToLog(Environment(L"PAKTO_MAPI_LOG", L""), line);
    Sleep(static_cast<DWORD>(std::stoul(Environment(L"PAKTO_MAPI_DELAY_MS", L"0"))));
    return static_cast<ULONG>(std::stoul(Environment(L"PAKTO_MAPI_RESULT", L"0")));
}

}  // namespace

extern "C" __declspec(dllexport) ULONG WINAPI MAPISendMailW(LHANDLE, ULONG_PTR parent,
                                                            pakto::win32::MapiMessageW* message, FLAGS flags, ULONG) {
    Call call{"MAPISendMailW", flags, parent, message->nRecipCount, message->nFileCount, {}, {}};
    if (message->nFileCount > 0 && message->lpFiles) {
        call.path = message->lpFiles[0].lpszPathName ? message->lpFiles[0].lpszPathName : L"";
        call.name = message->lpFiles[0].lpszFileName ? message->lpFiles[0].lpszFileName : L"";
    }
    return Handle(call);
}

extern "C" __declspec(dllexport) ULONG WINAPI MAPISendMail(LHANDLE, ULONG_PTR parent, lpMapiMessage message,
                                                           FLAGS flags, ULONG) {
    Call call{"MAPISendMail", flags, parent, message->nRecipCount, message->nFileCount, {}, {}};
    if (message->nFileCount > 0 && message->lpFiles) {
        call.path = FromAnsi(message->lpFiles[0].lpszPathName);
        call.name = FromAnsi(message->lpFiles[0].lpszFileName);
    }
    return Handle(call);
}
