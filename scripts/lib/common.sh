# Shared by the scripts: the project root, package set-up, builds, a display and a Wine prefix.
# shellcheck shell=bash
PAKTO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export PAKTO_ROOT

pakto_log() { printf '\033[1m== %s\033[0m\n' "$*" >&2; }

# Installs the Debian packages of scripts/debian-packages.txt that are missing.
pakto_setup() {
    local missing=()
    local package
    while read -r package; do
        [[ -z "$package" || "$package" == \#* ]] && continue
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done < "$PAKTO_ROOT/scripts/debian-packages.txt"
    if ((${#missing[@]})); then
        pakto_log "Installing Debian packages: ${missing[*]}"
        local sudo=""
        [[ $(id -u) -ne 0 ]] && sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    fi
}

# Configures (once) and builds one preset: all of it, or only the targets named after it.
pakto_build_preset() {
    local preset="$1"
    shift
    if [[ ! -f "$PAKTO_ROOT/build/$preset/CMakeCache.txt" ]]; then
        cmake --preset "$preset" -G Ninja -S "$PAKTO_ROOT" >/dev/null
    fi
    local targets=()
    (($#)) && targets=(--target "$@")
    cmake --build "$PAKTO_ROOT/build/$preset" "${targets[@]}" -- -j"$(nproc)"
}

pakto_build_all() {
    pakto_log "Building natively"
    pakto_build_preset native
    pakto_log "Building for Windows"
    pakto_build_preset win64
}

pakto_has_german_locale() { locale -a | grep -qix 'de_DE.utf8'; }

# Wine in German, as the users see it: under de_DE.UTF-8 (generated when missing) dates read
# 16.12.2026 15:23:56.
pakto_german_locale() {
    if ! pakto_has_german_locale; then
        pakto_log "Generating the locale de_DE.UTF-8"
        local sudo=""
        [[ $(id -u) -ne 0 ]] && sudo="sudo"
        $sudo sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
        $sudo locale-gen >/dev/null
        pakto_has_german_locale || pakto_log "The locale de_DE.UTF-8 could not be generated: Wine shows English dates"
    fi
    # Only the programs started from here need the locale, and they find it. This shell does not: glibc
    # reads its locale archive once per process, and this one did (or found none) when it started, so
    # right after the generation it cannot take the new locale itself and would warn that it cannot.
    export LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 2>/dev/null
}

# The libFuzzer targets (clang, with sanitizers) in build/fuzz.
pakto_build_fuzz() {
    if [[ ! -f "$PAKTO_ROOT/build/fuzz/CMakeCache.txt" ]]; then
        CC=clang CXX=clang++ cmake -S "$PAKTO_ROOT/fuzz" -B "$PAKTO_ROOT/build/fuzz" -G Ninja \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || return 1
    fi
    cmake --build "$PAKTO_ROOT/build/fuzz" -- -j"$(nproc)"
}

# Starts a virtual X display when there is none, or always with "own"; sets DISPLAY.
pakto_start_display() {
    if [[ "${1:-}" != own && -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; then return; fi
    local fdfile
    fdfile="$(mktemp)"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
    PAKTO_XVFB_PID=$!
    for _ in $(seq 100); do [[ -s "$fdfile" ]] && break; sleep 0.1; done
    export DISPLAY=":$(cat "$fdfile")"
    rm -f "$fdfile"
}

# A fresh Wine prefix in a directory of its own, ready for unattended runs.
pakto_prepare_wine() {
    export WINEPREFIX="$1/wine"
    export WINEDEBUG=-all WINEARCH=win64
    export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
    mkdir -p "$1"
    wineboot -i >/dev/null 2>&1
    # Without a window manager, hiding a managed window waits for one; winebrowser finds no browser;
    # the stand-in mail client where Pakto looks for the mail client, and the stand-in MAPI provider as
    # the default mail program (for "Mailprogramm=MAPI"), and the stand-in olk.exe where Windows 11
    # registers the new Outlook (for "Mailprogramm=NeuesOutlook"; tests/e2e/harness.py removes it for a test).
    # The stand-in browser opens http and https addresses (for "Mailprogramm=Webmail", and link clicks):
    # Wine 8's ShellExecuteEx takes an address's scheme as its class and runs that class's
    # shell\open\command (winebrowser.exe in a fresh prefix, which asks "Browsers" above), and its HKCR
    # shows the machine's classes only: HKCU\Software\Classes is not consulted.
    local standin standin_mapi standin_olk standin_browser
    standin="$(winepath -w "$PAKTO_ROOT/build/win64/tests/standin-mail.exe" 2>/dev/null)"
    standin_mapi="$(winepath -w "$PAKTO_ROOT/build/win64/tests/standin-mapi.dll" 2>/dev/null)"
    standin_olk="$(winepath -w "$PAKTO_ROOT/build/win64/tests/olk.exe" 2>/dev/null)"
    standin_browser="$(winepath -w "$PAKTO_ROOT/build/win64/tests/standin-browser.exe" 2>/dev/null)"
    cat > "$1/settings.reg" <<REG
REGEDIT4

[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]
"Managed"="N"

[HKEY_CURRENT_USER\\Software\\Wine\\WineBrowser]
"Browsers"="pakto-no-browser"

[HKEY_CURRENT_USER\\Software\\RIT\\The Bat!]
"EXE path"="${standin//\\/\\\\}"

[HKEY_LOCAL_MACHINE\\Software\\Clients\\Mail]
@="Pakto Stand-in Mail"

[HKEY_LOCAL_MACHINE\\Software\\Clients\\Mail\\Pakto Stand-in Mail]
@="Pakto Stand-in Mail"
"DLLPath"="${standin_mapi//\\/\\\\}"

[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\olk.exe]
@="${standin_olk//\\/\\\\}"

[HKEY_LOCAL_MACHINE\\Software\\Classes\\http\\shell\\open\\command]
@="\\"${standin_browser//\\/\\\\}\\" \\"%1\\""

[HKEY_LOCAL_MACHINE\\Software\\Classes\\https\\shell\\open\\command]
@="\\"${standin_browser//\\/\\\\}\\" \\"%1\\""
REG
    wine regedit /S "$(winepath -w "$1/settings.reg")" >/dev/null 2>&1
    # Debian's Wine leaves its own fonts out of a new prefix; the window is designed for them.
    cp -n /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    wineserver -w
}

pakto_stop_wine() {
    [[ -n "${WINEPREFIX:-}" ]] && wineserver -k >/dev/null 2>&1 || true
    [[ -n "${PAKTO_XVFB_PID:-}" ]] && kill "$PAKTO_XVFB_PID" >/dev/null 2>&1 || true
}

# The display's DPI for the programs started afterwards in the prefix. Wine's desktop process reads it
# when it starts, so this waits until the running one has ended.
pakto_set_wine_dpi() {
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    wineserver -w
}
