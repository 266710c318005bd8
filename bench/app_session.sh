# Sourced by the app benches: the local backend with a big book, the release
# app under Xvfb against it, the user's steps typed with xdotool, and the
# GUI thread's runs recorded with perf. The caller sets `here`, `build`,
# `count` and `work`, and ends `backend_pid`, `app_pid` and `perf_pid` in its
# own cleanup.

app="$build/src/velmo"
# The verdict: no GUI-thread run over goal_ms; runs over a frame are counted;
# a step that has not settled after `deadline` seconds fails.
goal_ms=50
frame_ms=16
deadline=120
backend="$build/tools/local_backend/velmo_local_backend"

# Runs the calling script (its path and arguments given) again under Xvfb,
# unless it already runs there.
under_xvfb() {
    if [[ -z "${APP_STALL_UNDER_XVFB:-}" ]]; then
        APP_STALL_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1440x900x24" "$@"
    fi
}

# Both programs built and the tools named installed (their package list is
# the second argument).
check_needs() {
    local tools=$1 packages=$2 program tool
    for program in "$app" "$backend"; do
        [[ -x "$program" ]] || { echo "missing $program: build it first (see the head of the script)" >&2; exit 2; }
    done
    for tool in $tools; do
        command -v "$tool" >/dev/null || { echo "missing $tool: apt-get install $packages" >&2; exit 2; }
    done
}

# Starts the backend with `count` generated open claims per line (and the
# arguments given), then the app against it; sets `backend_pid`, `app_pid`
# and `window`.
start_session() {
    start_backend "$@"
    start_app
}

# The local backend alone, and the `.env` that points the app at it; sets
# `backend_pid`. Arguments given go to the backend after its own.
start_backend() {
    mkdir -p "$work/state"
    "$backend" --port 0 --quiet --shift-dates --generate-open-claims "$count" \
        --data "$here/tools/local_backend/demo_data.json" --claims "$here/tools/local_backend/demo_claims.json" \
        --state-dir "$work/state" "$@" >"$work/backend.log" 2>&1 &
    backend_pid=$!
    local port=
    for _ in $(seq 1 600); do
        port="$(sed -n 's/^Local backend listening on http:\/\/127.0.0.1:\([0-9]*\).*/\1/p' "$work/backend.log")"
        [[ -n "$port" ]] && break
        kill -0 "$backend_pid" 2>/dev/null || { cat "$work/backend.log" >&2; exit 1; }
        sleep 0.1
    done
    [[ -n "$port" ]] || { echo "the local backend did not start" >&2; exit 1; }
    cat >"$work/.env" <<ENV
BASE_URL=http://127.0.0.1:$port
APPOINTMENT_TOKEN=local-appointment-token
UPDATE_FEED_URL=http://127.0.0.1:$port/updates/app-archive.json
ENV
}

# The app against the running backend, with a home of its own (nothing kept
# from an app run before); its log goes to app.log. Sets `app_pid` and
# `window`.
start_app() {
    rm -rf "${work:?}/home"
    mkdir -p "$work/home"
    (cd "$work" && exec env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
        XDG_DATA_HOME="$work/home/.local/share" QT_QPA_PLATFORM=xcb "$app" >"$work/app.log" 2>&1) &
    app_pid=$!

    window=
    for _ in $(seq 1 300); do
        window="$(xdotool search --onlyvisible --name '^VELMO$' 2>/dev/null | head -n 1 || true)"
        [[ -n "$window" ]] && break
        sleep 0.1
    done
    [[ -n "$window" ]] || { echo "the app's window did not appear" >&2; tail -n 20 "$work/app.log" >&2; exit 1; }
    sleep 1
}

# The sign-in screen gives the user name the focus; Return moves to the
# password, the second Return signs in. The user is manager.health unless
# another demo manager is named.
type_sign_in() {
    xdotool windowfocus --sync "$window"
    xdotool type --delay 30 "${1:-manager.health}"
    xdotool key Return
    xdotool type --delay 30 'manager123'
}
press_sign_in() { xdotool key Return; }

# Refresh: the round-arrow button left of "Add Claim" in the title bar.
click_refresh() {
    local width
    width="$(xdotool getwindowgeometry --shell "$window" | sed -n 's/^WIDTH=//p')"
    xdotool mousemove --window "$window" $((width - 169)) 27 click 1
}

# Seconds since boot, as the recording counts them (perf's clock runs with
# CLOCK_MONOTONIC), to the hundredth of a second: enough to tell the steps.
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

# Records the scheduler's switches of the GUI thread (the process's first
# thread) alone, system-wide; sets `perf_pid`.
start_recording() {
    perf record -q -a -e sched:sched_switch --filter "prev_pid == $app_pid || next_pid == $app_pid" \
        -o "$work/sched.data" >"$work/perf.log" 2>&1 &
    perf_pid=$!
    sleep 2
    kill -0 "$perf_pid" 2>/dev/null || { echo "perf could not record:" >&2; cat "$work/perf.log" >&2; exit 2; }
}
stop_recording() {
    kill -INT "$perf_pid"
    wait "$perf_pid" || true
    perf_pid=
}

# The GUI thread's runs in the recording that start within the windows of
# time listed in the file `windows` (lines "START END [NAME]", times as
# `now` gives them, in time order, none overlapping), handed one by one to
# the awk program given (awk options may follow it). The program defines
# `run_ended(w, start, cpu, t)`, called as each run ends with its window's
# number, its start, its CPU time and its end, in seconds, and its own END;
# it reads the windows as `n`, `from`, `to` and `name`, and `switches`
# counts what the recording held. Runs outside every window are not
# counted. A run starts when the thread is switched in after it slept and
# ends when it sleeps again (it waits for events, a lock or I/O); being
# preempted by another process does not end a run. Its length is the CPU
# time the thread had in it, so a loaded machine does not lengthen it.
gui_runs() {
    local windows=$1 program=$2
    shift 2
    perf script -i "$work/sched.data" -F time,trace 2>/dev/null |
        awk -v pid="$app_pid" -v windows="$windows" "$@" '
        BEGIN {
            while ((getline line < windows) > 0) {
                n++
                split(line, f, " ")
                from[n] = f[1]; to[n] = f[2]
                name[n] = substr(line, length(f[1]) + length(f[2]) + 3)
            }
            at = 1
        }
        # Runs end in time order: the window of each is looked for from the last.
        function window_of(t) {
            while (at <= n && t >= to[at]) at++
            return (at <= n && t >= from[at]) ? at : 0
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
                if (state !~ /^R/) {
                    running = 0
                    w = window_of(start)
                    if (w) run_ended(w, start, cpu, t)
                }
            }
            switches++
        }
        '"$program"
}

# The GUI thread's runs, per step. `steps` is a file of lines
# "START END NAME"; a run counts for the step in which it starts, as
# gui_runs reads them; the wall-clock span of the longest is printed beside
# its CPU time. Prints each step's longest run and PASS when none is longer
# than `goal` ms; returns 0 for PASS.
report_runs() {
    local steps=$1 goal=$2 frame=$3
    gui_runs "$steps" '
        function run_ended(s, start, cpu, t) {
            if (cpu > step_longest[s]) step_longest[s] = cpu
            if (cpu * 1000 > frame) over_frame++
            if (cpu * 1000 > goal) over_goal++
            if (cpu > longest) { longest = cpu; longest_wall = t - start; longest_step = s; longest_into = start - from[s] }
        }
        END {
            if (switches == 0) { print "no switches of the GUI thread were recorded"; exit 3 }
            if (longest_step)
                printf "GUI thread: longest uninterrupted run %.1f ms of CPU (%.1f ms wall), %.1f s into %s\n",
                    longest * 1000, longest_wall * 1000, longest_into, name[longest_step]
            for (i = 1; i <= n; i++)
                printf "  %-34s longest run %.1f ms\n", name[i] ":", step_longest[i] * 1000
            printf "  runs over %d ms: %d; over %d ms: %d\n", frame, over_frame, goal, over_goal
            verdict = longest * 1000 <= goal ? "PASS" : "FAIL"
            printf "%s (goal: no run over %d ms)\n", verdict, goal
            exit verdict == "PASS" ? 0 : 1
        }' -v goal="$goal" -v frame="$frame"
}

# The GUI thread's work per wheel notch. `notches` is a file of lines
# "START END", one a notch in the order they were turned; a run counts for
# the notch in which it starts, with its CPU time as gui_runs reads it.
# Prints the longest run of any notch and the mean GUI time of the last
# tenth of the notches against the first tenth; PASS (returns 0) when no run
# is longer than `goal` ms and the last notches cost at most twice the first.
report_notches() {
    local notches=$1 goal=$2
    gui_runs "$notches" '
        function run_ended(s, start, cpu, t) {
            cpu_of[s] += cpu
            if (cpu > longest_of[s]) longest_of[s] = cpu
        }
        END {
            if (n < 20) { print "too few notches were turned: " n; exit 3 }
            tenth = int(n / 10)
            for (i = 1; i <= n; i++) {
                if (longest_of[i] > longest) { longest = longest_of[i]; longest_at = i }
                if (longest_of[i] * 1000 > goal) over_goal++
                if (i <= tenth) first += cpu_of[i]
                if (i > n - tenth) last += cpu_of[i]
            }
            first = first / tenth * 1000; last = last / tenth * 1000
            printf "  %d notches: longest GUI run %.1f ms (notch %d); runs over %d ms: %d\n", n, longest * 1000, longest_at, goal, over_goal + 0
            printf "  GUI time a notch: first %d notches %.2f ms, last %d notches %.2f ms (%.2fx)\n", tenth, first, tenth, last, (first > 0 ? last / first : 0)
            verdict = (longest * 1000 <= goal && last <= 2 * first) ? "PASS" : "FAIL"
            printf "%s (goal: no run over %d ms, the last notches within 2x the first)\n", verdict, goal
            exit verdict == "PASS" ? 0 : 1
        }' -v goal="$goal"
}
