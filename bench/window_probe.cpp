// How fast Pakto's main window answers a sent message: while idle, during a long archive job and during
// the hand-off's wait for the mail client's editor. Starts Pakto.exe on the files given, measures the
// idle window, presses "Archiv erst.", then "Neue Mail", and times SendMessageTimeout(WM_NULL) all the
// while. Each sample counts for the phase the program was in when it was sent, as seen from outside: a
// job or hand-off runs while its button is disabled; within the hand-off, its start (the mail client
// being launched) lasts until the mail client has written its log, its wait then until the archive is
// deleted, its end after that. Prints median, 99th percentile and maximum per phase.
//
//   window-probe.exe PAKTO_EXE ARCHIVE MAIL_CLIENT_LOG FILE...
//
// Pakto.ini beside PAKTO_EXE (archive path ARCHIVE, "Löschen" on) and the mail client standing in for
// The Bat! (which writes MAIL_CLIENT_LOG when it starts) are prepared by bench/window_latency.
// Exit code 0: every phase measured and the goal met for the job and the hand-off's wait; 1 otherwise.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ui/main_form_design.h"

namespace {

constexpr DWORD kAnswerTimeoutMs = 10000;
constexpr double kGoalMedianExtraMs = 3.0;
constexpr double kGoalWorstExtraMs = 50.0;
constexpr int kIdleSamples = 400;

double Now() {
    static const double ticksPerMs = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(frequency.QuadPart) / 1000.0;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / ticksPerMs;
}

struct Search {
    DWORD process;
    HWND found;
};

HWND MainWindowOf(DWORD process) {
    Search search{process, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t name[32]{};
            GetClassNameW(window, name, 32);
            if (owner != s->process || std::wstring(name) != L"TfrmMain" || !IsWindowVisible(window)) return TRUE;
            s->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND ControlOf(HWND main, int id) {
    HWND direct = GetDlgItem(main, id);
    return direct ? direct : GetDlgItem(GetDlgItem(main, pakto::kIdPanel), id);
}

// Milliseconds until the window has answered; negative when it did not within the timeout.
double Probe(HWND window) {
    DWORD_PTR result = 0;
    const double start = Now();
    if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, kAnswerTimeoutMs, &result)) return -1;
    return Now() - start;
}

// Some jitter between samples, so that they do not lock onto a rhythm of the program's.
void Pause(unsigned& seed) {
    seed = seed * 1103515245u + 12345u;
    Sleep(2 + (seed >> 16) % 7);
}

struct Figures {
    std::size_t samples = 0;
    double median = 0, p99 = 0, max = 0;
};

Figures Summarise(std::vector<double> times) {
    Figures f;
    f.samples = times.size();
    if (times.empty()) return f;
    std::sort(times.begin(), times.end());
    auto at = [&](double quantile) {
        const auto index = static_cast<std::size_t>(quantile * static_cast<double>(times.size() - 1) + 0.5);
        return times[std::min(index, times.size() - 1)];
    };
    f.median = at(0.5);
    f.p99 = at(0.99);
    f.max = times.back();
    return f;
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Samples the window while `phase` names one (a list to add to), each sample counting for the phase it
// was sent in; false when the window stopped answering or the phases did not end within the limit.
template <class Phase>
bool SampleWhile(HWND main, Phase phase, double limitMs, unsigned& seed) {
    const double end = Now() + limitMs;
    for (std::vector<double>* times = phase(); times; times = phase()) {
        const double time = Probe(main);
        if (time < 0 || Now() > end) return false;
        times->push_back(time);
        Pause(seed);
    }
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: window-probe.exe PAKTO_EXE ARCHIVE MAIL_CLIENT_LOG FILE...\n");
        return 2;
    }
    const std::wstring archive = argv[2];
    const std::wstring mailClientLog = argv[3];
    std::wstring commandLine = L"\"" + std::wstring(argv[1]) + L"\"";
    for (int i = 4; i < argc; ++i) commandLine += L" \"" + std::wstring(argv[i]) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION pakto{};
    if (!CreateProcessW(argv[1], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &pakto)) {
        std::fprintf(stderr, "Pakto.exe could not be started (error %lu)\n", GetLastError());
        return 1;
    }
    CloseHandle(pakto.hThread);

    HWND main = nullptr;
    for (int i = 0; i < 600 && !main; ++i) {
        Sleep(50);
        main = MainWindowOf(pakto.dwProcessId);
    }
    if (!main) {
        std::fprintf(stderr, "Pakto's window did not show\n");
        TerminateProcess(pakto.hProcess, 1);
        return 1;
    }
    const HWND archiveButton = ControlOf(main, pakto::kIdBtnArchive);
    const HWND mailButton = ControlOf(main, pakto::kIdBtnMail);
    unsigned seed = 20260101;
    Sleep(500);  // the start settles

    std::vector<double> idle, job, handOffStart, handOffWait, handOffEnd;
    bool answered = true;
    for (int i = 0; i < kIdleSamples && answered; ++i) {
        const double time = Probe(main);
        answered = time >= 0;
        if (answered) idle.push_back(time);
        Pause(seed);
    }

    auto press = [&](HWND button, int id) {
        PostMessageW(main, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        // the job or hand-off has begun once its button is disabled
        for (int i = 0; i < 500 && IsWindowEnabled(button); ++i) Sleep(2);
    };
    if (answered) {
        press(archiveButton, pakto::kIdBtnArchive);
        answered = SampleWhile(
            main, [&] { return IsWindowEnabled(archiveButton) ? nullptr : &job; }, 600000, seed);
    }
    if (answered && IsWindowEnabled(mailButton) && Exists(archive)) {
        press(mailButton, pakto::kIdBtnMail);
        answered = SampleWhile(
            main,
            [&]() -> std::vector<double>* {
                if (IsWindowEnabled(mailButton)) return nullptr;
                if (!Exists(mailClientLog)) return &handOffStart;
                return Exists(archive) ? &handOffWait : &handOffEnd;
            },
            60000, seed);
    }

    PostMessageW(main, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pakto.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(pakto.hProcess, 1);
    CloseHandle(pakto.hProcess);

    const Figures quiet = Summarise(idle);
    struct Row {
        const char* phase;
        Figures figures;
        bool goal;
    };
    // the goal holds for the job and the hand-off's wait
    const Row rows[] = {{"idle", quiet, false},
                        {"archive job", Summarise(job), true},
                        {"hand-off, start", Summarise(handOffStart), false},
                        {"hand-off's wait", Summarise(handOffWait), true},
                        {"hand-off, end", Summarise(handOffEnd), false}};
    std::printf("Time until Pakto's main window answers SendMessageTimeout(WM_NULL), in ms\n");
    std::printf("%-16s %8s %8s %8s %8s %13s %12s\n", "phase", "samples", "median", "p99", "max", "median extra",
                "worst extra");
    bool complete = answered;
    bool goalMet = true;
    for (const Row& row : rows) {
        const Figures& f = row.figures;
        if (f.samples == 0) {
            std::printf("%-16s %8s\n", row.phase, "not run");
            complete = complete && !row.goal;
            continue;
        }
        std::printf("%-16s %8zu %8.2f %8.2f %8.2f", row.phase, f.samples, f.median, f.p99, f.max);
        if (&row == &rows[0]) {
            std::printf("\n");
            continue;
        }
        const double medianExtra = f.median - quiet.median;
        const double worstExtra = f.max - quiet.median;
        if (row.goal) goalMet = goalMet && medianExtra <= kGoalMedianExtraMs && worstExtra <= kGoalWorstExtraMs;
        std::printf(" %13.2f %12.2f\n", medianExtra, worstExtra);
    }
    complete = complete && quiet.samples > 0;
    std::printf("Extra: over idle's median. Goal for the job and the "
                "hand-off's wait: median extra <= %.0f ms, worst extra <= %.0f ms: %s\n",
                kGoalMedianExtraMs, kGoalWorstExtraMs,
                !complete ? "not measured" : goalMet ? "met" : "missed");
    if (!answered) std::printf("The window stopped answering for %lu ms, or a phase did not end.\n", kAnswerTimeoutMs);
    return complete && goalMet ? 0 : 1;
}
