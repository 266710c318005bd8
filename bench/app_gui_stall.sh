#!/usr/bin/env bash
# The longest uninterrupted run of the application's GUI thread while a big
# book loads, as the user meets it. Starts the local backend with 50,000
# generated open claims per line (or the count given), runs the release app
# under Xvfb, signs in as manager.health through the sign-in screen (typed
# with xdotool), waits for the health list to load, clicks Refresh, waits for
# the second load, then waits out the activity log's poll (a fixed 180 s
# after sign-in, no setting shortens it). PASS when the GUI thread never ran
# longer than 50 ms without a break.
#
# How it is measured: `perf record` of the scheduler's switches of the GUI
# thread alone (a tracepoint filter on its id), system-wide, then one pass
# over them (`gui_runs` in app_session.sh says what a run is). While the
# thread runs, the window paints nothing and takes no input. (perf works
# here as root; where it cannot, sampling /proc/<pid>/task/<tid>/status for
# voluntary switches every millisecond gives the same runs, coarser.)
# bench/app_user_steps.sh measures the user's own steps the same way.
#
# Measure a release build; perf, xdotool and Xvfb are needed
# (apt-get install linux-perf xdotool xvfb):
#   cmake --preset release
#   cmake --build --preset release --target velmo velmo_local_backend
#   bench/app_gui_stall.sh [build/release] [count]
# APP_STALL_WORK=DIR keeps the logs and the recording in DIR.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build/release}" && pwd)"
count="${2:-50000}"
# shellcheck source=bench/app_session.sh
source "$here/bench/app_session.sh"
check_needs "perf xdotool xvfb-run" "linux-perf xdotool xvfb"

under_xvfb "$0" "$build" "$count"
# The activity log is polled this long after sign-in.
poll_seconds=180

work="${APP_STALL_WORK:-$(mktemp -d)}"
backend_pid=
app_pid=
perf_pid=
cleanup() {
    set +e
    [[ -n "$perf_pid" ]] && kill -INT "$perf_pid" 2>/dev/null && wait "$perf_pid" 2>/dev/null
    [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
    [[ -n "$backend_pid" ]] && kill "$backend_pid" 2>/dev/null && wait "$backend_pid" 2>/dev/null
    [[ -z "${APP_STALL_WORK:-}" ]] && rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
start_session

recording="$(now)"
start_recording

type_sign_in
signed_in="$(now)"
press_sign_in

loaded_line='Loaded [0-9]* Health claims'
log_line='health : Total logs Length'
wait_for "$loaded_line" 1 "$deadline" "the first load"
sleep 10
refreshed="$(now)"
click_refresh
wait_for "$loaded_line" 2 "$deadline" "the refresh"
wait_for "$log_line" 2 $((poll_seconds + deadline)) "the activity log's poll"
polled="$(now)"
# What the poll leaves for the GUI thread (toasts, the panel) ends within this.
sleep 10
stop_recording
ended="$(now)"

grep -o "$loaded_line" "$work/app.log" | head -n 1
grep -o "$log_line [0-9]*" "$work/app.log" | head -n 1

# The phases follow each other: every run of the recording is judged.
poll_from="$(awk -v t="$polled" 'BEGIN { printf "%.2f", t - 15 }')"
cat >"$work/steps" <<STEPS
$recording $signed_in before sign-in
$signed_in $refreshed sign-in and first load
$refreshed $poll_from refresh
$poll_from $ended activity-log poll
STEPS
report_runs "$work/steps" "$goal_ms" "$frame_ms"
