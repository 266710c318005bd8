#!/usr/bin/env bash
# Resident memory of the application itself after a big list, against what a
# trim by hand then gives. Starts the local backend with 50,000 generated open
# claims per line (or the count given), runs the release app under Xvfb, signs
# in as manager.health through the sign-in screen (typed with xdotool), waits
# for the health list to load and the resident size to settle, then calls
# malloc_trim(0) in the app from gdb (lldb where gdb cannot). The settled
# figure must be within 10 % of the trimmed one. Then the same once more after
# a click on Refresh. Measure a release build; gdb, xdotool and Xvfb are
# needed (apt-get install gdb xdotool xvfb; lldb-14 on a machine with AMX):
#   cmake --preset release
#   cmake --build --preset release --target velmo velmo_local_backend
#   bench/app_list_memory.sh [build/release] [count]
# APP_MEMORY_WORK=DIR keeps the app's and the backend's logs in DIR.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build/release}" && pwd)"
count="${2:-50000}"
# shellcheck source=bench/app_session.sh
source "$here/bench/app_session.sh"
check_needs "gdb xdotool xvfb-run" "gdb xdotool xvfb"

if [[ -z "${APP_MEMORY_UNDER_XVFB:-}" ]]; then
    APP_MEMORY_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1440x900x24" "$0" "$build" "$count"
fi

allowed=0.10
# Settled: the resident size moved by at most this share over the last
# `steady_seconds`, and no earlier than `earliest` seconds after the load.
steady_share=0.01
steady_seconds=5
earliest=10
deadline=120

work="${APP_MEMORY_WORK:-$(mktemp -d)}"
backend_pid=
app_pid=
cleanup() {
    set +e
    [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
    [[ -n "$backend_pid" ]] && kill "$backend_pid" 2>/dev/null && wait "$backend_pid" 2>/dev/null
    [[ -z "${APP_MEMORY_WORK:-}" ]] && rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
start_session

resident_mb() { awk '/^VmRSS:/ { printf "%.0f", $2 * 1.024 / 1000 }' "/proc/$app_pid/status"; }
# The store's line once it has published the health list.
loaded_line='Loaded [0-9]* Health claims'
loads() { grep -c "$loaded_line" "$work/app.log" || true; }

type_sign_in
press_sign_in

# Waits for the list's load number `n`, then for the resident size to settle;
# prints the settled size in MB.
settle() {
    local n=$1 start samples=() now
    for _ in $(seq 1 $((deadline * 10))); do
        (($(loads) >= n)) && break
        sleep 0.1
    done
    (($(loads) >= n)) || { echo "the health list did not load" >&2; tail -n 20 "$work/app.log" >&2; return 1; }
    start=$SECONDS
    while ((SECONDS - start < deadline)); do
        kill -0 "$app_pid" 2>/dev/null || { echo "the app ended" >&2; tail -n 20 "$work/app.log" >&2; return 1; }
        samples+=("$(resident_mb)")
        now=${#samples[@]}
        # Two samples a second.
        if ((now >= 2 * earliest)); then
            local window_samples=("${samples[@]: -$((2 * steady_seconds))}")
            if printf '%s\n' "${window_samples[@]}" |
                awk -v share="$steady_share" 'NR == 1 { lo = hi = $1 } { if ($1 < lo) lo = $1; if ($1 > hi) hi = $1 }
                    END { exit !(hi - lo <= share * hi) }'; then
                echo "  resident MB, every 0.5 s after the load: ${samples[*]}" >&2
                echo "${samples[-1]}"
                return 0
            fi
        fi
        sleep 0.5
    done
    echo "  resident MB, every 0.5 s after the load: ${samples[*]}" >&2
    echo "the resident size did not settle in ${deadline} s" >&2
    return 1
}

# gdb 13 cannot call a function in a process on a machine with AMX (it fails
# to write the registers back, "Couldn't write extended state status", and
# the process may not survive it): a throwaway process tells, and lldb calls
# the function instead.
caller=gdb
sleep 60 2>/dev/null &
probe=$!
probed="$(gdb -p "$probe" -batch -ex 'call (int)malloc_trim(0)' 2>&1 || true)"
if ! grep -q '^\$[0-9]* = ' <<<"$probed"; then
    caller="$(command -v lldb-14 || command -v lldb || true)"
    [[ -n "$caller" ]] || { echo "gdb cannot call functions here and there is no lldb: apt-get install lldb-14" >&2; exit 2; }
    echo "gdb cannot call functions in a process here: $caller calls malloc_trim(0)"
fi
kill "$probe" 2>/dev/null || true

trim_by_hand() {
    if [[ "$caller" == gdb ]]; then
        gdb -p "$app_pid" -batch -ex 'call (int)malloc_trim(0)'
    else
        "$caller" -p "$app_pid" --batch -o 'expr (int)malloc_trim(0)'
    fi >"$work/trim.log" 2>&1 || true
    grep -q '\$[0-9]* = [01]$' "$work/trim.log" ||
        { echo "malloc_trim(0) could not be called in the app:" >&2; tail -n 5 "$work/trim.log" >&2; return 1; }
    sleep 1
    resident_mb
}

failed=0
report() {
    local what=$1 settled=$2 trimmed=$3
    local verdict
    verdict="$(awk -v s="$settled" -v t="$trimmed" -v a="$allowed" 'BEGIN { print (s <= t * (1 + a)) ? "PASS" : "FAIL" }')"
    awk -v w="$what" -v s="$settled" -v t="$trimmed" -v v="$verdict" \
        'BEGIN { printf "%s: settled %d MB, after malloc_trim(0) by hand %d MB: %+.1f %% %s\n", w, s, t, 100 * (s - t) / t, v }'
    [[ "$verdict" == PASS ]] || failed=1
}

settled="$(settle 1)"
grep -o "$loaded_line" "$work/app.log" | head -n 1
trimmed="$(trim_by_hand)"
report "first load" "$settled" "$trimmed"

click_refresh
settled="$(settle 2)"
trimmed="$(trim_by_hand)"
report "refresh" "$settled" "$trimmed"
exit "$failed"
