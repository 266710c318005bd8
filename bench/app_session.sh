# Sourced by the app benches: the local backend with a big book, the release
# app under Xvfb against it, and the user's steps typed with xdotool. The
# caller sets `here`, `build`, `count` and `work`, and ends `backend_pid`
# and `app_pid` in its own cleanup.

app="$build/src/velmo"
backend="$build/tools/local_backend/velmo_local_backend"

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

# Starts the backend with `count` generated open claims per line, then the
# app against it; sets `backend_pid`, `app_pid` and `window`.
start_session() {
    mkdir -p "$work/home" "$work/state"
    "$backend" --port 0 --quiet --shift-dates --generate-open-claims "$count" \
        --data "$here/tools/local_backend/demo_data.json" --claims "$here/tools/local_backend/demo_claims.json" \
        --state-dir "$work/state" >"$work/backend.log" 2>&1 &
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
# password, the second Return signs in.
type_sign_in() {
    xdotool windowfocus --sync "$window"
    xdotool type --delay 30 'manager.health'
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
