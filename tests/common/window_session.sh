# Shared by the tests that drive the real window program on a private X display
# with a simulated module offered through --port. Source it from a test script
# with `program` and `modsim` set, then:
#   window_session_start [MODSIM ARGS...]  copy the program under a name of its own
#                                          (program_args: more arguments for it),
#                                          start the simulator and the program, wait
#                                          for the window; sets x y width height
#   click, shoot, pixel, wait_for, ...     see window_probe.sh
#   window_session_close LINE              close with the painted close button; expect
#                                          exit code 0 and LINE in the program's output
#   fail MESSAGE                           end the test with the program's last lines
# The calling script re-runs itself under xvfb-run first (window_session_on_xvfb "$@").
# A Windows program (PROGRAM.exe) runs under Wine instead, through the runner
# ORVANE_WINDOW_RUNNER (tests/windows/wine-run.sh) in the prefix ORVANE_WINEPREFIX
# and on that prefix's display; the simulator's line is then a COM port of the
# prefix, a dosdevices/comN link taken for the session.

windows_program() { [[ $program == *.exe ]]; }

window_session_on_xvfb() {
    if windows_program; then
        DISPLAY=$(cat "${ORVANE_WINEPREFIX:?the prefix of wine-prefix.sh up}.run/display")
        export DISPLAY
        return
    fi
    if [ -z "${WINDOW_SESSION_ON_XVFB:-}" ]; then
        export WINDOW_SESSION_ON_XVFB=1
        exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
    fi
}

work=
pid=
sim_pid=
device=
com_link=
program_args=()
window_session_cleanup() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; fi
    # The simulator prints nothing on its error output when all is well (a
    # sanitizer's report goes there).
    if [ -s "$work/modsim.err" ] && [ -z "${modsim_err_shown:-}" ]; then cat "$work/modsim.err" >&2; fi
    if [ -n "$com_link" ]; then rm -f "$com_link"; fi
    if [ -n "$work" ]; then rm -rf "$work"; fi
}
trap window_session_cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/out.txt" ] && tail -n 30 "$work/out.txt" >&2
    [ -s "$work/modsim.err" ] && { echo "orvane-modsim wrote:" >&2; cat "$work/modsim.err" >&2; modsim_err_shown=1; }
    exit 1
}

window_session_start() {
    work=$(mktemp -d)
    # A copy under a name of its own keeps the single-instance lock apart from other tests.
    local name
    name="orvanetools-$(basename "$0" .sh)-$$"
    mkdir -p "$work/program" "$work/runtime"
    chmod 700 "$work/runtime"
    if windows_program; then
        # Its DLLs, plugins and resource/ linked beside the copy.
        cp -rs "$(realpath "$(dirname "$program")")/." "$work/program/"
        name=$name.exe
    fi
    cp --remove-destination "$program" "$work/program/$name"
    if [ -d "$(dirname "$program")/resource" ] && [ ! -e "$work/program/resource" ]; then
        cp -r "$(dirname "$program")/resource" "$work/program/resource"
    fi
    export XDG_RUNTIME_DIR="$work/runtime"
    export XDG_STATE_HOME="$work/state"  # the service log stays in the test's directory
    export QT_QPA_PLATFORM=xcb
    export QT_QUICK_BACKEND=software

    # The simulator runs until its standard input (the coprocess pipe) closes.
    # It and the program die with this script however it ends (a time
    # limit's SIGKILL runs no trap); neither writes into ctest's output pipe.
    coproc SIM { exec setpriv --pdeathsig KILL "$modsim" --log "$work/modsim.log" "$@" 2>"$work/modsim.err"; }
    sim_pid=$SIM_PID
    # `device`: the simulator's pseudo-terminal, for the calling script too.
    read -r -t 10 device <&"${SIM[0]}" || fail "orvane-modsim did not report its device"

    if windows_program; then
        window_session_com_port "$device"
        "$ORVANE_WINDOW_RUNNER" "$work/program/$name" --port "$device" "${program_args[@]}" >"$work/out.txt" 2>&1 &
    else
        setpriv --pdeathsig KILL "$work/program/$name" --port "$device" "${program_args[@]}" >"$work/out.txt" 2>&1 &
    fi
    pid=$!
    local window
    window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$pid" | head -n 1) || fail "no window appeared"
    [ -n "$window" ] || fail "no window appeared"
    eval "$(xdotool getwindowgeometry --shell "$window" | tr '[:upper:]' '[:lower:]')"
    # The window is mapped before its first frame; the connect button's blue
    # shows that the welcome page has been drawn and takes clicks.
    wait_for_pixel 30 735 250 "srgb(0,113,188)"
}

# Links the device as the first free COM port of the prefix (a number is
# taken by making its link, which fails while another test holds it) and
# names that port in `device`.
window_session_com_port() {
    local number
    for number in $(seq 100 199); do
        if ln -s "$1" "$ORVANE_WINEPREFIX/dosdevices/com$number" 2>/dev/null; then
            com_link=$ORVANE_WINEPREFIX/dosdevices/com$number
            device=COM$number
            return
        fi
    done
    fail "no free COM port in $ORVANE_WINEPREFIX"
}

source "$(dirname "${BASH_SOURCE[0]}")/window_probe.sh"

window_session_close() {
    click $((width - 16)) 14
    program_ended() { ! kill -0 "$pid" 2>/dev/null; }
    wait_for 60 "the program did not end after the close button" program_ended
    local status=0
    wait "$pid" || status=$?
    pid=
    if [ "$status" -ne 0 ]; then
        # A sanitizer report at exit is longer than fail's tail: show it whole.
        sed -n '/^==[0-9]*==/,$p' "$work/out.txt" >&2
        fail "exit code $status"
    fi
    grep -q "$1" "$work/out.txt" || fail "no \"$1\" at exit"
}
