// pakto-zip: the zip engine from the command line.
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ascii.h"
#include "common/messages.h"
#include "common/secret.h"
#include "zip/archive_writer.h"
#include "zip/crypto.h"
#include "zip/platform.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "common/unique_handle.h"
#include "common/utf16.h"
#else
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// A path as the terminal gets to see it: a control character in a name could rewrite the screen
// (an escape sequence) or fake a line, so C0 and DEL show as \xNN and C1 (U+0080..U+009F) as \u00NN,
// as does a stray byte of that range that no UTF-8 sequence carries.
std::string Printable(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    int continuations = 0;  // still to come of the current UTF-8 sequence
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool continuation = byte >= 0x80 && byte <= 0xBF;
        char escaped[8] = "";
        if (byte < 0x20 || byte == 0x7F || (byte <= 0x9F && continuation && continuations == 0)) {
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
        } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            std::snprintf(escaped, sizeof escaped, "\\u00%02x", static_cast<unsigned char>(text[++i]));
        }
        if (escaped[0]) {
            shown += escaped;
            continuations = 0;
            continue;
        }
        shown += static_cast<char>(byte);
        if (continuation && continuations > 0) {
            --continuations;
        } else {
            continuations = byte > 0xF4 ? 0 : byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC2 ? 1 : 0;
        }
    }
    return shown;
}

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

// The console's mode while a password is typed without echo: Ctrl+C or closing the console there
// puts it back before the process ends.
HANDLE consoleInput = nullptr;
DWORD savedConsoleMode = 0;

BOOL WINAPI RestoreConsoleMode(DWORD) {
    SetConsoleMode(consoleInput, savedConsoleMode);
    return FALSE;  // the process ends as it would have
}

class EchoOff {
public:
    EchoOff() {
        consoleInput = GetStdHandle(STD_INPUT_HANDLE);
        active_ = GetConsoleMode(consoleInput, &savedConsoleMode) != 0;
        if (!active_) return;
        SetConsoleCtrlHandler(RestoreConsoleMode, TRUE);
        SetConsoleMode(consoleInput, (savedConsoleMode & ~ENABLE_ECHO_INPUT) | ENABLE_LINE_INPUT);
    }
    ~EchoOff() {
        if (!active_) return;
        SetConsoleMode(consoleInput, savedConsoleMode);
        SetConsoleCtrlHandler(RestoreConsoleMode, FALSE);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
    bool Active() const { return active_; }

private:
    bool active_ = false;
};

// One line typed at the console (echo is off by now), or piped in as UTF-8, into line.
void ReadLine(bool console, pakto::Secret& line) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (console) {
        pakto::WideSecret wide;
        wchar_t c = 0;
        DWORD got = 0;
        while (ReadConsoleW(input, &c, 1, &got, nullptr) && got == 1 && c != L'\r' && c != L'\n') wide.Append(c);
        c = 0;
        line = pakto::Secret(pakto::Narrow(wide.View()));
        return;
    }
    char c = 0;
    DWORD got = 0;
    while (ReadFile(input, &c, 1, &got, nullptr) && got == 1 && c != '\n') line.Append(c);
    c = 0;
    if (line.View().ends_with('\r')) line.Truncate(line.Size() - 1);
}

enum class TargetKind { Nothing, File, Folder, Other };

// What is at the archive path: a device (NUL, CON) or a pipe is no file to replace.
TargetKind TargetAt(const std::string& path) {
    const std::wstring wide = pakto::Widen(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return TargetKind::Folder;
    const pakto::UniqueFile file{CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
    if (file && GetFileType(file.get()) != FILE_TYPE_DISK) return TargetKind::Other;
    return attributes == INVALID_FILE_ATTRIBUTES && !file ? TargetKind::Nothing : TargetKind::File;
}

// The list file's bytes as they are; standard input too, without the CR LF translation.
std::FILE* OpenList(const std::string& path) {
    if (path == "-") {
        _setmode(_fileno(stdin), _O_BINARY);
        return stdin;
    }
    return _wfopen(pakto::Widen(path).c_str(), L"rb");
}
#else
void PrintError(const std::string& text) { std::fputs(text.c_str(), stderr); }

bool ErrorsGoToTerminal() { return isatty(STDERR_FILENO) != 0; }

// The terminal's settings while a password is typed without echo, for the handler that puts them
// back when an interrupt ends the process at the prompt.
termios savedTerminal{};
constexpr int kPromptInterrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void RestoreTerminalAndEnd(int signal) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

class EchoOff {
public:
    EchoOff() : active_(isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &savedTerminal) == 0) {
        if (!active_) return;
        struct sigaction handler {};
        handler.sa_handler = RestoreTerminalAndEnd;
        sigemptyset(&handler.sa_mask);
        for (const int signal : kPromptInterrupts) sigaddset(&handler.sa_mask, signal);
        for (std::size_t i = 0; i < std::size(kPromptInterrupts); ++i) {
            ::sigaction(kPromptInterrupts[i], nullptr, &previous_[i]);
            if (previous_[i].sa_handler != SIG_IGN) ::sigaction(kPromptInterrupts[i], &handler, nullptr);
        }
        termios quiet = savedTerminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // before the prompt shows: what is typed for it must not be flushed
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    ~EchoOff() {
        if (!active_) return;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
        for (std::size_t i = 0; i < std::size(kPromptInterrupts); ++i)
            ::sigaction(kPromptInterrupts[i], &previous_[i], nullptr);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
    bool Active() const { return active_; }

private:
    bool active_;
    struct sigaction previous_[std::size(kPromptInterrupts)] {};
};

// One line from standard input into line; read a byte at a time, so no buffer keeps a copy.
void ReadLine(bool, pakto::Secret& line) {
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n') line.Append(c);
    c = 0;
    if (line.View().ends_with('\r')) line.Truncate(line.Size() - 1);
}

enum class TargetKind { Nothing, File, Folder, Other };

// What is at the archive path; a link counts as what it leads to, and one that leads nowhere is
// no file either.
TargetKind TargetAt(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return TargetKind::Nothing;
    if (::stat(path.c_str(), &status) != 0) return TargetKind::Other;
    if (S_ISDIR(status.st_mode)) return TargetKind::Folder;
    return S_ISREG(status.st_mode) ? TargetKind::File : TargetKind::Other;
}

std::FILE* OpenList(const std::string& path) { return path == "-" ? stdin : std::fopen(path.c_str(), "rb"); }
#endif

// The password from standard input: typed twice without echo on a terminal, where a typo would
// make an archive nobody can open; one line otherwise, as scripts give it. False when the two differ.
bool ReadPassword(pakto::Secret& password) {
    const EchoOff echoOff;
    if (!echoOff.Active()) {
        ReadLine(false, password);
        return true;
    }
    PrintError(pakto::kPasswordPrompt);
    ReadLine(true, password);
    PrintError("\n");
    if (password.Empty()) return true;  // refused as empty without asking again
    pakto::Secret again;
    PrintError(pakto::kPasswordRepeatPrompt);
    ReadLine(true, again);
    PrintError("\n");
    return password.View() == again.View();
}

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

int Usage(const std::string& problem) {
    PrintError(Printable(problem) + "\n" + pakto::kUsage);
    return 2;
}

// An unknown option as a usage error names it; what follows "-p" or "=" may be a password, which
// stays out of the terminal and any log.
int UnknownOption(const std::string& arg) {
    if (arg.starts_with("-p")) return Usage(pakto::UnknownOption("-p…") + " " + pakto::kPasswordOptionHint);
    return Usage(pakto::UnknownOption(arg.substr(0, arg.find('='))));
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
// one; an empty .zip counts, as other zip programs take it. A file that cannot be read is not
// replaced either.
bool MayReplace(const std::string& path) {
    if (!HasZipSuffix(path)) return false;
    try {
        pakto::zip::FileInfo info;
        const auto file = pakto::zip::MakeFileSource()->Open(path, info);
        std::string start(4, '\0');
        start.resize(file->Read({reinterpret_cast<std::uint8_t*>(start.data()), start.size()}));
        return start.empty() || IsZipStart(start);
    } catch (const pakto::zip::IoError&) {
        return false;
    }
}

// Whether the archive may go to its path; says why not. Only a regular file is ever replaced: the
// rename would turn a FIFO or a device into a file, and fail on a folder after all the packing.
bool TargetAllowed(const std::string& archive, bool force) {
    std::string refusal;
    switch (TargetAt(archive)) {
        case TargetKind::Nothing: return true;
        case TargetKind::Folder: refusal = pakto::FolderNotReplaced(Printable(archive)); break;
        case TargetKind::Other: refusal = pakto::NotAFileNotReplaced(Printable(archive)); break;
        case TargetKind::File:
            if (force || MayReplace(archive)) return true;
            refusal = pakto::NotAZipArchive(Printable(archive));
            break;
    }
    PrintError(refusal + "\n");
    return false;
}

struct Request {
    pakto::zip::Options options;
    std::string archive;
    std::vector<std::string> files;
    bool force = false;
    bool passwordFromInput = false;
    std::optional<std::size_t> passwordArgument;  // the argument that carried the password
    std::optional<std::string> list;              // -@: "-" for standard input
    bool nulSeparated = false;
};

// Adds the paths of the list to files: one a line (LF or CR LF) or NUL-separated; an empty one is
// skipped. The cause when it cannot be read.
std::optional<std::string> ReadList(const std::string& path, bool nulSeparated, std::vector<std::string>& files) {
    const auto close = [](std::FILE* file) {
        if (file && file != stdin) std::fclose(file);
    };
    const std::unique_ptr<std::FILE, decltype(close)> list(OpenList(path), close);
    if (!list) return std::strerror(errno);
    const char separator = nulSeparated ? '\0' : '\n';
    std::string entry;
    const auto take = [&] {
        if (!nulSeparated && entry.ends_with('\r')) entry.pop_back();
        if (!entry.empty()) files.push_back(std::move(entry));
        entry.clear();
    };
    char buffer[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, list.get())) > 0) {
        for (std::size_t i = 0; i < got; ++i) {
            if (buffer[i] == separator) {
                take();
            } else {
                entry += buffer[i];
            }
        }
    }
    if (std::ferror(list.get())) return std::strerror(errno);
    take();
    return std::nullopt;
}

// Fills request from the arguments (UTF-8), moving the texts out of them. Returns an exit code
// when there is nothing more to do.
std::optional<int> Parse(std::vector<std::string>& args, Request& request) {
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string& arg = args[i];
        const bool hasNext = i + 1 < args.size();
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
        } else if (arg == "-0") {
            request.nulSeparated = true;
        } else if ((arg == "-p" || arg == "-@") && !hasNext) {
            return Usage(pakto::OptionWithoutValue(arg));
        } else if (arg == "-p") {
            std::string& value = args[++i];
            request.passwordFromInput = value == "-";
            if (!request.passwordFromInput) {
                request.options.password = pakto::Secret(std::move(value));
                request.passwordArgument = i;
            }
        } else if (arg == "-@") {
            request.list = std::move(args[++i]);
        } else if (arg.starts_with("-l") || arg.starts_with("-j")) {
            // "-l 6" or "-l6"; no other option takes its value attached, so "-password" is no "-p assword"
            const std::string option = arg.substr(0, 2);
            if (arg.size() == 2 && !hasNext) return Usage(pakto::OptionWithoutValue(option));
            const std::string value = arg.size() > 2 ? arg.substr(2) : args[++i];
            int number = 0;
            if (option == "-l" && ParseNumber(value, 0, 9, number)) {
                request.options.level = number;
            } else if (option == "-j" && ParseNumber(value, 1, 1024, number)) {
                request.options.threads = static_cast<unsigned>(number);
            } else {
                return Usage(pakto::InvalidValue(option, value));
            }
        } else {
            return UnknownOption(arg);
        }
    }
    if (request.nulSeparated && !request.list) return Usage(pakto::kNulWithoutList);
    if (request.passwordFromInput && request.list == "-") return Usage(pakto::kListAndPasswordFromInput);
    if (positional.empty()) return Usage(pakto::kArchiveMissing);
    if (positional.size() < 2 && !request.list) return Usage(pakto::kFileMissing);
    request.archive = std::move(positional.front());
    request.files.reserve(positional.size() - 1);
    for (std::size_t i = 1; i < positional.size(); ++i) request.files.push_back(std::move(positional[i]));
    return std::nullopt;
}

int Run(Request& request) {
    if (request.list) {
        if (const auto cause = ReadList(*request.list, request.nulSeparated, request.files)) {
            PrintError(pakto::ListNotRead(Printable(*request.list), *cause) + "\n");
            return 2;
        }
        if (request.files.empty()) return Usage(pakto::kNoFileListed);
    }
    // before the password is asked: a refused target costs no typing
    if (!TargetAllowed(request.archive, request.force)) return 2;
    auto& password = request.options.password;
    if (request.passwordFromInput && !ReadPassword(password.emplace())) {
        PrintError(std::string(pakto::kPasswordsDiffer) + "\n");
        return 2;
    }
    if (password) {
        auto bytes = pakto::zip::PasswordBytes(*password);
        if (!bytes) {
            PrintError(std::string(pakto::kPasswordNotInCodePage) + "\n");
            return 2;
        }
        // the typed text is wiped as the bytes take its place
        password = std::move(*bytes);
    }
    if (ErrorsGoToTerminal()) request.options.progress = ShowProgress;
    pakto::zip::RemoveTemporaryFileOnInterrupt();
    const auto result = pakto::zip::WriteArchive(request.archive, request.files, request.options);
    if (!result.ok) {
        PrintError((request.options.progress ? "\n" : "") + Printable(result.message) + "\n");
        return result.refused ? 2 : 1;
    }
    return 0;
}

// The system's error texts in the user's language; numbers stay as scripts read them.
void FollowUsersLocale() {
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
    for (int i = 1; i < argc; ++i) args.push_back(pakto::Narrow(argv[i]));
    FollowUsersLocale();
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
    FollowUsersLocale();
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
