#!/bin/bash
# Checks the layout rules of the source tree and the libraries the programs
# load. Usage: check_layout.sh SOURCE_DIR BUILD_DIR
# Each rule prints what breaks it; the script fails when any rule is broken.
set -u
src=$1/src
tools=$1/tools
bin=$2/bin
failed=0

fail() {
    echo "FAIL: $*"
    failed=1
}

# The command line and the simulated module load no window libraries, and
# link no libudev of their own. (Debian's Qt5SerialPort itself needs
# libudev.so.1 to list ports, so ldd of a program that opens a serial port
# names it whatever the program links; the program's own needs are checked.)
for program in orvanetools-cli orvane-modsim; do
    if [ ! -x "$bin/$program" ]; then
        fail "$bin/$program is missing"
        continue
    fi
    window_libs=$(ldd "$bin/$program" | grep -E 'Qt5Gui|Qt5Qml|Qt5Quick')
    [ -z "$window_libs" ] || fail "$program loads window libraries: $window_libs"
    own_udev=$(objdump -p "$bin/$program" | grep NEEDED | grep libudev)
    [ -z "$own_udev" ] || fail "$program links libudev: $own_udev"
done

# System calls live in the platform files, one source per system for each
# concern (<Name>Posix.cpp, <Name>Windows.cpp), chosen by CMake:
#   link/PortLine*           the line's handle, read and written from any thread
#   link/DeviceLock*         locks the device a port's name opens
#   firmware/RegularFile*    files opened without blocking on a FIFO or a device
#                            and written without following links
#   app/, tools/cli/         discovery, process set-up, signals (the window's
#                            close signals too), the console
# Every other file reaches the system through Qt or these.
posix=$(grep -rlE '^#include <(unistd|poll|fcntl|termios|sys/[a-z]+)\.h>' "$src" "$tools/cli" \
    | grep -vE '(Posix|Windows)\.cpp$' | sed "s|^$1/||" | sort | tr '\n' ' ')
[ -z "$posix" ] || fail "POSIX headers outside the platform files: $posix"
windows=$(grep -rlE '^#include <(windows|winsock2|ws2tcpip|mstcpip|dbt|io)\.h>' "$src" "$tools" \
    | grep -vE '(Windows\.cpp|/link/WindowsHandles\.h)$' | sed "s|^$1/||" | sort | tr '\n' ' ')
[ -z "$windows" ] || fail "Windows headers outside the Windows files: $windows"
# A platform file is chosen by CMake, not by a test of the system in the code.
scattered=$(grep -rlE '^#if(def|ndef)? *.*Q_OS_(WIN|UNIX|LINUX)' "$src" "$tools" \
    | grep -vE '(Posix|Windows)\.cpp$' | sed "s|^$1/||" | sort | tr '\n' ' ')
[ -z "$scattered" ] || fail "system tests in shared code (one file per system instead): $scattered"

# The C++ sources of both trees.
mapfile -t sources < <(find "$src" "$tools" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)

# Payload bytes are named once, in firmware/ProtocolCodes.h, and the frame
# bytes around them in the frame codec. Anywhere else a byte string
# ("\x0D..."), hex text turned into bytes (fromHex("0002")), a byte cast
# from a hex number (char(0x01)) or a payload compared as hex text
# (== "0AAA") is a payload written out again.
payload_literal='\\x[0-9A-Fa-f]{2}|fromHex\("|char\(0x[0-9A-Fa-f]+\)|(==|!=|startsWith\(|endsWith\(|contains\() *"[0-9A-Fa-f]{4,}"'
bad=$(printf '%s\n' "${sources[@]}" | grep -vE "^$src/(firmware/ProtocolCodes\.h|link/FrameCodec\.(h|cpp))$" \
    | xargs grep -HnE "$payload_literal" | sed "s|^$1/||")
[ -z "$bad" ] || fail "payload literals outside firmware/ProtocolCodes.h: $bad"

# Error texts are made in any thread, so none comes from strerror (whose
# buffer is shared); a translated text takes its values through arg(), never
# as a printf format a translation could get wrong.
bad=$(grep -HnE '(^|[^_[:alnum:]])strerror\(' "${sources[@]}" | sed "s|^$1/||")
[ -z "$bad" ] || fail "strerror (not thread-safe; use qt_error_string or strerror_r): $bad"
bad=$(grep -HnE 'asprintf\( *(tr|QObject::tr|QCoreApplication::translate|qtTrId)\(' "${sources[@]}" | sed "s|^$1/||")
[ -z "$bad" ] || fail "asprintf on a translated format (use arg()): $bad"

# Small files: a source of more than 400 lines does more than one job.
max_lines() {  # LIMIT FILES... -> "file: N lines" for each file over LIMIT
    local limit=$1
    shift
    wc -l "$@" | awk -v limit="$limit" '$2 != "total" && $1 > limit { print $2 ": " $1 " lines" }' \
        | sed "s|$src/|src/|; s|$tools/|tools/|"
}
long=$(max_lines 400 "${sources[@]}")
[ -z "$long" ] || fail "files over 400 lines: $long"
# The module application only forwards to its parts.
long=$(max_lines 299 "$src/iomodule/AppIoModule.cpp")
[ -z "$long" ] || fail "AppIoModule.cpp does more than forward (under 300 lines): $long"

# Every document, icon and qmldir under qml/ is in the resource file.
missing=$(cd "$src/qml" && find . -type f \( -name '*.qml' -o -name '*.js' -o -name '*.png' -o -name qmldir \) \
    | sed 's|^\./||' | while read -r file; do
        grep -qF "<file>$file</file>" qml.qrc || echo "$file"
    done)
[ -z "$missing" ] || fail "files under qml/ missing from qml/qml.qrc: $missing"

# One theme holds the accent colour and the font family; the parameter page
# leaves its checks to the application.
colour=$(grep -rl '#1296db' "$src/qml" | sed "s|^$src/qml/||")
[ "$colour" = "theme/Theme.qml" ] || fail "the accent colour outside the theme: $colour"
font=$(grep -rl '微软雅黑' "$src/qml" | sed "s|^$src/qml/||")
[ "$font" = "theme/Theme.qml" ] || fail "the font family outside the theme: $font"
if grep -qE 'parseInt|RegExp|\.test\(' "$src/qml/MenuPage/PageParamConfig.qml"; then
    fail "PageParamConfig.qml checks addresses in JavaScript"
fi

if [ "$failed" -eq 0 ]; then
    echo "layout rules hold"
fi
exit $failed
