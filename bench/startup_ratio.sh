#!/usr/bin/env bash
# How much later than a bare Qt window of the same size the application's
# sign-in window appears: runs the programs, interleaved, N times each
# (default 7) under Xvfb, and prints the median times to the first painted
# window and the ratio to the bare window. A second yardstick, the sign-in
# controls in stock Qt widgets, tells what drawing any text costs on this
# machine apart from what the application adds. Measure a release build:
#   cmake --preset release
#   cmake --build --preset release -j3 --target velmo startup_bare_window startup_plain_sign_in
#   bench/startup_ratio.sh [build/release] [runs]
# Set STARTUP_PLATFORM=offscreen to measure without an X server.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build/release}" && pwd)"
runs="${2:-7}"
app="$build/src/velmo"
bare="$build/bench/startup_bare_window"
plain="$build/bench/startup_plain_sign_in"
for program in "$app" "$bare" "$plain"; do
    [[ -x "$program" ]] || { echo "missing $program: build it first (see the head of this script)" >&2; exit 2; }
done

# A home and a working folder of its own: the app reads .env from the
# working folder and writes its preferences under the home.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
printf 'BASE_URL=http://127.0.0.1:9\n' >"$work/.env"

# One run of a program: milliseconds from launch to its first painted window.
once() {
    (cd "$work" && HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
        XDG_DATA_HOME="$work/home/.local/share" VELMO_STARTUP_PROBE="$(date +%s%N)" \
        timeout 30 "$1" 2>/dev/null | tail -n 1)
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

measure() {
    local app_times=() bare_times=() plain_times=()
    # One unmeasured run each fills the file cache.
    once "$bare" >/dev/null
    once "$plain" >/dev/null
    once "$app" >/dev/null
    for ((i = 0; i < runs; i++)); do
        bare_times+=("$(once "$bare")")
        plain_times+=("$(once "$plain")")
        app_times+=("$(once "$app")")
    done
    for t in "${app_times[@]}" "${bare_times[@]}" "${plain_times[@]}"; do
        [[ "$t" =~ ^[0-9.]+$ ]] || { echo "a run gave no time (\"$t\")" >&2; exit 1; }
    done
    local app_median bare_median plain_median
    app_median="$(median "${app_times[@]}")"
    bare_median="$(median "${bare_times[@]}")"
    plain_median="$(median "${plain_times[@]}")"
    echo "bare window: ${bare_times[*]} ms (median $bare_median)"
    echo "stock sign-in controls: ${plain_times[*]} ms (median $plain_median)"
    echo "sign-in window: ${app_times[*]} ms (median $app_median)"
    awk -v p="$plain_median" -v b="$bare_median" 'BEGIN { printf "stock controls / bare: %.2f\n", p / b }'
    awk -v a="$app_median" -v p="$plain_median" 'BEGIN { printf "sign-in / stock controls: %.2f\n", a / p }'
    awk -v a="$app_median" -v b="$bare_median" 'BEGIN { printf "ratio: %.2f\n", a / b }'
}

if [[ "${STARTUP_PLATFORM:-xcb}" == offscreen ]]; then
    export QT_QPA_PLATFORM=offscreen
    measure
elif [[ -n "${STARTUP_UNDER_XVFB:-}" ]]; then
    export QT_QPA_PLATFORM=xcb
    measure
else
    # -noreset: by default the server resets when its last client leaves,
    # and the next program's connection waits for that (about 70 ms here),
    # a cost of this harness that no desktop has.
    STARTUP_UNDER_XVFB=1 exec xvfb-run -a -s "-noreset -screen 0 1920x1080x24" "$0" "$build" "$runs"
fi
