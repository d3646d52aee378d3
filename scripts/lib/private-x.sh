# A private X server (Xvfb) for the window's end-to-end tests and benchmarks.
# Source this file, then call `start_private_x WORK_FOLDER`: it starts Xvfb on a free
# display number, sets `xvfb_pid` (for the caller's cleanup) and exports DISPLAY; when the
# server does not come up it prints its log and returns 1.
start_private_x() {
    local work=$1
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [[ -s $work/display ]] && break
        sleep 0.1
    done
    if [[ ! -s $work/display ]]; then
        echo "Xvfb did not start" >&2
        cat "$work/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=":$(head -n1 "$work/display")"
}
