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
# over them. A run starts when the thread is switched in after it slept and
# ends when it sleeps again (it waits for events, a lock or I/O); being
# preempted by another process does not end a run. Its length is the CPU
# time the thread had in it, so a loaded machine does not lengthen it; the
# wall-clock span is printed beside it. While the thread runs, the window
# paints nothing and takes no input. (perf works here as root; where it
# cannot, sampling /proc/<pid>/task/<tid>/status for voluntary switches
# every millisecond gives the same runs, coarser.)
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

if [[ -z "${APP_STALL_UNDER_XVFB:-}" ]]; then
    APP_STALL_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1440x900x24" "$0" "$build" "$count"
fi

goal_ms=50
frame_ms=16
deadline=120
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

# Seconds since boot, as the recording counts them (perf's clock runs with
# CLOCK_MONOTONIC), to the hundredth of a second: enough to tell the phases.
now() { cut -d" " -f1 /proc/uptime; }
count_of() { grep -c "$1" "$work/app.log" || true; }
# Waits until the app's log holds `n` lines matching `pattern`.
wait_for() {
    local pattern=$1 n=$2 seconds=$3 what=$4
    for _ in $(seq 1 $((seconds * 10))); do
        (($(count_of "$pattern") >= n)) && return 0
        kill -0 "$app_pid" 2>/dev/null || { echo "the app ended" >&2; tail -n 20 "$work/app.log" >&2; return 1; }
        sleep 0.1
    done
    echo "$what did not happen within $seconds s" >&2
    tail -n 20 "$work/app.log" >&2
    return 1
}

# The GUI thread is the process's first thread.
perf record -q -a -e sched:sched_switch --filter "prev_pid == $app_pid || next_pid == $app_pid" \
    -o "$work/sched.data" >"$work/perf.log" 2>&1 &
perf_pid=$!
sleep 2
kill -0 "$perf_pid" 2>/dev/null || { echo "perf could not record:" >&2; cat "$work/perf.log" >&2; exit 2; }

type_sign_in
signed_in="$(now)"
press_sign_in

loaded_line='Loaded [0-9]* Health claims'
log_line='health : Total logs Length'
wait_for "$loaded_line" 1 "$deadline" "the first load"
first_loaded="$(now)"
sleep 10
refreshed="$(now)"
click_refresh
wait_for "$loaded_line" 2 "$deadline" "the refresh"
wait_for "$log_line" 2 $((poll_seconds + deadline)) "the activity log's poll"
polled="$(now)"
# What the poll leaves for the GUI thread (toasts, the panel) ends within this.
sleep 10
kill -INT "$perf_pid"
wait "$perf_pid" || true
perf_pid=

grep -o "$loaded_line" "$work/app.log" | head -n 1
grep -o "$log_line [0-9]*" "$work/app.log" | head -n 1

perf script -i "$work/sched.data" -F time,trace 2>/dev/null |
    awk -v pid="$app_pid" -v signin="$signed_in" -v loaded="$first_loaded" -v refresh="$refreshed" \
        -v polled="$polled" -v goal="$goal_ms" -v frame="$frame_ms" '
    function phase(t) {
        if (t >= polled - 15) return "activity-log poll"
        if (t >= refresh) return "refresh"
        if (t >= signin) return "sign-in and first load"
        return "before sign-in"
    }
    function close_run(t) {
        if (!running) return
        wall = t - start
        if (cpu > longest) { longest = cpu; longest_wall = wall; longest_at = start }
        if (cpu * 1000 > frame) over_frame++
        if (cpu * 1000 > goal) over_goal++
        if (cpu > phase_longest[phase(start)]) phase_longest[phase(start)] = cpu
        running = 0
    }
    {
        t = $1; sub(/:$/, "", t)
        prev = ""; next_pid = ""; state = ""
        for (i = 2; i <= NF; i++) {
            if ($i ~ /^prev_pid=/) prev = substr($i, 10)
            else if ($i ~ /^prev_state=/) state = substr($i, 12)
            else if ($i ~ /^next_pid=/) next_pid = substr($i, 10)
        }
        if (next_pid == pid) {
            if (!running) { running = 1; start = t; cpu = 0 }
            slice = t
        } else if (prev == pid && running) {
            cpu += t - slice
            # Preempted: the run goes on. Anything else is a break.
            if (state !~ /^R/) close_run(t)
        }
        switches++
    }
    END {
        if (switches == 0) { print "no switches of the GUI thread were recorded"; exit 3 }
        printf "GUI thread: longest uninterrupted run %.1f ms of CPU (%.1f ms wall), %.1f s after sign-in\n",
            longest * 1000, longest_wall * 1000, longest_at - signin
        n = split("sign-in and first load,refresh,activity-log poll", names, ",")
        for (i = 1; i <= n; i++)
            printf "  %-24s longest run %.1f ms\n", names[i] ":", phase_longest[names[i]] * 1000
        printf "  runs over %d ms: %d; over %d ms: %d\n", frame, over_frame, goal, over_goal
        verdict = longest * 1000 <= goal ? "PASS" : "FAIL"
        printf "%s (goal: no run over %d ms)\n", verdict, goal
        exit verdict == "PASS" ? 0 : 1
    }'
