# Looking at and pressing a window on an X display, for the scripts that drive
# the real window program (tests/common/window_session.sh, bench/gui_bench.sh).
# Source it; the caller provides `work` (a scratch directory), the window's
# position `x` `y`, and `fail MESSAGE`.
#   click X Y                              click at a point of the window
#   shoot                                  screenshot of the screen into $work/screen.png
#   pixel X Y                              colour of a window point in the last screenshot
#   shows_pixel X Y COLOUR / lacks_pixel   a fresh screenshot shows (or lacks) COLOUR there
#   wait_for SECONDS WHAT COMMAND...       poll COMMAND every $poll_seconds until it
#                                          succeeds; fail with WHAT when SECONDS pass first
#   wait_for_pixel SECONDS X Y COLOUR      wait until a window point shows COLOUR
#   wait_for_line SECONDS FILE PATTERN     wait until FILE holds a line matching PATTERN

poll_seconds=${poll_seconds:-0.2}

# Waits are bounded polls on a condition, never fixed sleeps: under the
# sanitizers on a busy machine each step takes several times as long.
wait_for() {
    local seconds=$1 what=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "$what (waited $seconds s)"
        sleep "$poll_seconds"
    done
}

shoot() { import -window root "$work/screen.png"; }
pixel() { convert "$work/screen.png" -format "%[pixel:p{$(($1 + x)),$(($2 + y))}]" info:; }
shows_pixel() { shoot && [ "$(pixel "$1" "$2")" = "$3" ]; }
lacks_pixel() { shoot && [ "$(pixel "$1" "$2")" != "$3" ]; }
wait_for_pixel() { wait_for "$1" "no $4 at $2,$3 of the window" shows_pixel "$2" "$3" "$4"; }
wait_for_line() { wait_for "$1" "no line \"$3\" in $(basename "$2")" grep -Eq "$3" "$2"; }

# --sync makes the pointer arrive before the press, so the press lands where aimed.
click() { xdotool mousemove --sync $((x + $1)) $((y + $2)); xdotool click 1; }
