// pakto-zip: the zip engine from the command line.
#include <cstdio>
#include <string>
#include <vector>

#include "zip/archive_writer.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

const char* const kUsage =
    "Aufruf: pakto-zip [-l STUFE] [-p PASSWORT] [--zipcrypto] [-j THREADS] ARCHIV DATEI...\n"
    "Packt die Dateien in ein Zip-Archiv, wie Pakto es tut: jede Datei unter ihrem Namen ohne Pfad.\n"
    "  -l STUFE     0 speichert nur, 1..9 komprimiert (Vorgabe 6)\n"
    "  -p PASSWORT  verschlüsselt mit AES-256\n"
    "  --zipcrypto  verschlüsselt mit dem alten ZipCrypto statt AES\n"
    "  -j THREADS   Anzahl Threads (Vorgabe: alle Kerne)\n"
    "  -h, --help   zeigt diese Hilfe\n"
    "Auf einem Terminal zeigt pakto-zip den Fortschritt.\n"
    "Rückgabewert: 0 fertig, 1 eine Datei ging nicht (kein Archiv geschrieben), 2 falscher Aufruf.\n";

#ifdef _WIN32
void PrintError(const std::string& text) {
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        // a console shows UTF-16 correctly whatever its code page
        const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(length), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
        DWORD written = 0;
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    std::fputs(text.c_str(), stderr);
}

std::string Narrow(const wchar_t* text, UINT codePage) {
    const int length = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    WideCharToMultiByte(codePage, 0, text, -1, out.data(), length, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

bool ErrorsGoToTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}
#else
void PrintError(const std::string& text) { std::fputs(text.c_str(), stderr); }

bool ErrorsGoToTerminal() { return isatty(STDERR_FILENO) != 0; }
#endif

// One line, rewritten in place, whenever the whole percent changes.
void ShowProgress(std::uint64_t done, std::uint64_t total) {
    static int shown = -1;
    const int percent = total ? static_cast<int>(done * 100 / total) : 100;
    if (percent == shown) return;
    shown = percent;
    std::fprintf(stderr, "\r%3d %%  %.1f von %.1f MB", percent, done / 1e6, total / 1e6);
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
    PrintError(kUsage);
    return 2;
}

// args are UTF-8; password is already in the bytes the engine should use
int Run(const std::vector<std::string>& args, const std::vector<std::string>& passwords) {
    pakto::zip::Options options;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            positional.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--zipcrypto") {
            options.encryption = pakto::zip::Encryption::ZipCrypto;
        } else if (arg.size() >= 2 && (arg[1] == 'l' || arg[1] == 'j' || arg[1] == 'p') &&
                   (arg.size() > 2 || i + 1 < args.size())) {
            // "-l 6" or "-l6"
            const bool attached = arg.size() > 2;
            if (!attached) ++i;
            const std::string value = attached ? arg.substr(2) : args[i];
            int number = 0;
            if (arg[1] == 'p') options.password = attached ? passwords[i].substr(2) : passwords[i];
            else if (arg[1] == 'l' && ParseNumber(value, 0, 9, number)) options.level = number;
            else if (arg[1] == 'j' && ParseNumber(value, 1, 1024, number)) options.threads = static_cast<unsigned>(number);
            else return Usage();
        } else {
            return Usage();
        }
    }
    if (positional.size() < 2) return Usage();
    const std::vector<std::string> files(positional.begin() + 1, positional.end());
    if (ErrorsGoToTerminal()) options.progress = ShowProgress;
    const auto result = pakto::zip::WriteArchive(positional[0], files, options);
    if (!result.ok) {
        PrintError((options.progress ? "\n" : "") + result.message + "\n");
        return 1;
    }
    return 0;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    std::vector<std::string> passwords;
    for (int i = 1; i < argc; ++i) {
        args.push_back(Narrow(argv[i], CP_UTF8));
        passwords.push_back(Narrow(argv[i], CP_ACP));  // what the user typed, in the ANSI code page
    }
    return Run(args, passwords);
}
#else
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return Run(args, args);
}
#endif
