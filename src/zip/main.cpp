// pakto-zip: the zip engine from the command line.
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "common/ascii.h"
#include "common/messages.h"
#include "common/secret.h"
#include "zip/archive_writer.h"
#include "zip/crypto.h"
#include "zip/platform.h"

#ifdef _WIN32
#include <windows.h>

#include "common/utf16.h"
#else
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
void PrintError(const std::string& text) {
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        // a console shows UTF-16 correctly whatever its code page
        const std::wstring wide = pakto::Widen(text);
        DWORD written = 0;
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    std::fputs(text.c_str(), stderr);
}

bool ErrorsGoToTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

// One line typed at the console without echo, or piped in as UTF-8, into line.
void ReadPasswordLine(pakto::Secret& line) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(input, &mode)) {
        PrintError(pakto::kPasswordPrompt);
        SetConsoleMode(input, (mode & ~ENABLE_ECHO_INPUT) | ENABLE_LINE_INPUT);
        pakto::WideSecret wide;
        wchar_t c = 0;
        DWORD got = 0;
        while (ReadConsoleW(input, &c, 1, &got, nullptr) && got == 1 && c != L'\r' && c != L'\n') wide.Append(c);
        c = 0;
        SetConsoleMode(input, mode);
        PrintError("\n");
        line = pakto::Secret(pakto::Narrow(wide.View()));
        return;
    }
    char c = 0;
    DWORD got = 0;
    while (ReadFile(input, &c, 1, &got, nullptr) && got == 1 && c != '\n') line.Append(c);
    c = 0;
    if (line.View().ends_with('\r')) line.Truncate(line.Size() - 1);
}

// Whether anything is at the path, a file or not.
bool SomethingAt(const std::string& path) {
    return GetFileAttributesW(pakto::Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}
#else
void PrintError(const std::string& text) { std::fputs(text.c_str(), stderr); }

bool ErrorsGoToTerminal() { return isatty(STDERR_FILENO) != 0; }

// One line from standard input into line, without echo on a terminal; read a byte at a time, so no
// buffer keeps a copy.
void ReadPasswordLine(pakto::Secret& line) {
    termios saved{};
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        PrintError(pakto::kPasswordPrompt);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n') line.Append(c);
    c = 0;
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        PrintError("\n");
    }
    if (line.View().ends_with('\r')) line.Truncate(line.Size() - 1);
}

// Whether anything is at the path, a file or not (a link that leads nowhere, too).
bool SomethingAt(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}
#endif

// One line, rewritten in place, whenever the whole percent changes.
void ShowProgress(std::uint64_t done, std::uint64_t total) {
    static int shown = -1;
    const int percent = total ? static_cast<int>(done * 100 / total) : 100;
    if (percent == shown) return;
    shown = percent;
    std::fprintf(stderr, pakto::kProgressFormat, percent, done / 1e6, total / 1e6);
    if (done == total) std::fputc('\n', stderr);
    std::fflush(stderr);
}

bool ParseNumber(const std::string& text, int low, int high, int& out) {
    if (text.empty() || text.size() > 6) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high) return false;
    out = value;
    return true;
}

int Usage() {
    PrintError(pakto::kUsage);
    return 2;
}

bool IsZipStart(const std::string& start) {
    for (const char* signature : {"PK\x03\x04", "PK\x05\x06", "PK\x07\x08"})
        if (start == signature) return true;
    return false;
}

bool HasZipSuffix(const std::string& path) {
    return path.size() >= 4 && pakto::EqualsIgnoringAsciiCase(std::string_view(path).substr(path.size() - 4), ".zip");
}

// A forgotten archive name makes the first file the archive: without --force only a zip archive may
// be replaced, and it must say so by its name as well, since every .docx, .odt and .jar starts like
// one. What cannot be read, or is no regular file (a FIFO, a folder), is not replaced either.
bool MayReplace(const std::string& path) {
    if (!SomethingAt(path)) return true;
    if (!HasZipSuffix(path)) return false;
    try {
        // the engine's source opens without waiting on a FIFO and refuses all but a regular file
        pakto::zip::FileInfo info;
        const auto file = pakto::zip::MakeFileSource()->Open(path, info);
        std::string start(4, '\0');
        start.resize(file->Read({reinterpret_cast<std::uint8_t*>(start.data()), start.size()}));
        return IsZipStart(start);
    } catch (const pakto::zip::IoError&) {
        return false;
    }
}

struct Request {
    pakto::zip::Options options;
    std::string archive;
    std::vector<std::string> files;
    bool force = false;
    bool passwordFromInput = false;
    std::optional<std::size_t> passwordArgument;  // the argument that carried the password
};

// Fills request from the arguments (UTF-8), moving the texts out of them. Returns an exit code
// when there is nothing more to do.
std::optional<int> Parse(std::vector<std::string>& args, Request& request) {
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string& arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            positional.push_back(std::move(arg));
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(pakto::kUsage, stdout);
            return 0;
        } else if (arg == "--zipcrypto") {
            request.options.encryption = pakto::zip::Encryption::ZipCrypto;
        } else if (arg == "--force") {
            request.force = true;
        } else if (arg == "-p" && i + 1 < args.size()) {
            std::string& value = args[++i];
            request.passwordFromInput = value == "-";
            if (!request.passwordFromInput) {
                request.options.password = pakto::Secret(std::move(value));
                request.passwordArgument = i;
            }
        } else if ((arg.starts_with("-l") || arg.starts_with("-j")) && (arg.size() > 2 || i + 1 < args.size())) {
            // "-l 6" or "-l6"; no other option takes its value attached, so "-password" is no "-p assword"
            const char option = arg[1];
            const std::string value = arg.size() > 2 ? arg.substr(2) : args[++i];
            int number = 0;
            if (option == 'l' && ParseNumber(value, 0, 9, number)) {
                request.options.level = number;
            } else if (option == 'j' && ParseNumber(value, 1, 1024, number)) {
                request.options.threads = static_cast<unsigned>(number);
            } else {
                return Usage();
            }
        } else {
            return Usage();
        }
    }
    if (positional.size() < 2) return Usage();
    request.archive = std::move(positional.front());
    request.files.reserve(positional.size() - 1);
    for (std::size_t i = 1; i < positional.size(); ++i) request.files.push_back(std::move(positional[i]));
    return std::nullopt;
}

int Run(Request& request) {
    auto& password = request.options.password;
    if (request.passwordFromInput) ReadPasswordLine(password.emplace());
    if (password) {
        auto bytes = pakto::zip::PasswordBytes(*password);
        if (!bytes) {
            PrintError(std::string(pakto::kPasswordNotInCodePage) + "\n");
            return 2;
        }
        // the typed text is wiped as the bytes take its place
        password = std::move(*bytes);
    }
    if (!request.force && !MayReplace(request.archive)) {
        PrintError(pakto::NotAZipArchive(request.archive) + "\n");
        return 2;
    }
    if (ErrorsGoToTerminal()) request.options.progress = ShowProgress;
    pakto::zip::RemoveTemporaryFileOnInterrupt();
    const auto result = pakto::zip::WriteArchive(request.archive, request.files, request.options);
    if (!result.ok) {
        PrintError((request.options.progress ? "\n" : "") + result.message + "\n");
        return result.refused ? 2 : 1;
    }
    return 0;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
    for (int i = 1; i < argc; ++i) args.push_back(pakto::Narrow(argv[i]));
    Request request;
    if (const auto done = Parse(args, request)) return *done;
    if (request.passwordArgument) {
        wchar_t* given = argv[*request.passwordArgument + 1];
        pakto::WipeMemory(given, std::wcslen(given) * sizeof(wchar_t));
    }
    return Run(request);
}
#else
int main(int argc, char** argv) {
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    // past a file size limit (ulimit -f) a write fails with EFBIG like any other instead of killing
    // the process with the temporary file left
    ::signal(SIGXFSZ, SIG_IGN);
    Request request;
    if (const auto done = Parse(args, request)) return *done;
    // out of the process list from now on (it showed there until here: -p - avoids that)
    if (request.passwordArgument) {
        char* given = argv[*request.passwordArgument + 1];
        pakto::WipeMemory(given, std::strlen(given));
    }
    return Run(request);
}
#endif
