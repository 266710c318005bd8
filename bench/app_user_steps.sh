#!/usr/bin/env bash
# The longest uninterrupted run of the application's GUI thread in each of
# the steps a user takes with a big book. Starts the local backend with
# 50,000 generated open claims per line (or the count given), runs the
# release app under Xvfb, signs in as manager.health and waits until the
# health list is drawn, then, typed and clicked with xdotool:
#   - a click on the Investigator header (the first sort), and a second one;
#   - a search typed into the claims search, key by key;
#   - a claim number typed into the activity log's search;
#   - a claim of the searched list opened with the eye of its row;
#   - a field of that claim changed and saved, until the claim store has
#     taken it and read the lists again;
#   - Back to the list, the next row's claim opened, and Back again.
# Then the app is started again for manager.od and for manager.tpp, and on
# each line's list (as drawn after sign-in) a claim is opened with the eye
# of the first row, Back, the second row's claim, and Back.
# A step lasts from the user's action until what it shows has settled; it
# fails when the list, the log or the window it acts on does not change.
# Last, with a backend of its own that gives a motor claim a history of
# 5,000 comments, manager.od searches for that claim, opens it, scrolls the
# page to its comments and wheels their grid from its top to its end, a
# notch at a time.
# PASS when no step of any line held the GUI thread longer than 50 ms, no
# notch did either, and the last tenth of the notches took on average at
# most twice the GUI time of the first tenth. The runs are measured as
# bench/app_gui_stall.sh measures them (`report_runs` and `report_notches`
# in app_session.sh); opening the log panel and the long history's page is
# not judged.
#
# Measure a release build; perf, xdotool, Xvfb, xwd and python3 are needed
# (apt-get install linux-perf xdotool xvfb x11-apps python3):
#   cmake --preset release
#   cmake --build --preset release --target velmo velmo_local_backend
#   bench/app_user_steps.sh [build/release] [count]
# APP_STALL_WORK=DIR keeps the logs, the recording and the screens in DIR.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build/release}" && pwd)"
count="${2:-50000}"
# shellcheck source=bench/app_session.sh
source "$here/bench/app_session.sh"
check_needs "perf xdotool xvfb-run xwd python3" "linux-perf xdotool xvfb x11-apps python3"

under_xvfb "$0" "$build" "$count"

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

geometry="$(xdotool getwindowgeometry --shell "$window")"
width="$(sed -n 's/^WIDTH=//p' <<<"$geometry")"
height="$(sed -n 's/^HEIGHT=//p' <<<"$geometry")"
((width >= 1200 && height >= 800)) || { echo "the window is ${width}x$height: the steps need 1200x800 or more" >&2; exit 2; }

# Where the controls sit: the claims card spans the window less the side
# bar and margins; its twelve columns share the width.
grid_left=106
grid_width=$((width - 162))
grid=("$grid_left" 378 "$grid_width" 418)
log_cards=(80 240 290 $((height - 255)))
investigator_header_x=$((grid_left + grid_width * 15 / 24))
header_y=352
search_at=(400 118)
logs_button=(30 $((height - 47)))
log_search_at=(230 178)
first_row_details=($((width - 107)) 406)
second_row_details=($((width - 107)) 466)
back_button=(28 28)
location_pencil=($((width - 100)) 632)
dialog_field=($((width / 2)) 416)
dialog_save=($((width / 2 + 136)) 497)

click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
# What a region of the window shows: a digest and its number of colours.
region() { xwd -silent -id "$window" | python3 "$here/bench/window_pixels.py" "$@"; }
digest() { region "$@" | cut -d" " -f1; }
# Waits until the region no longer shows `before`, then until it holds
# still; fails naming `what` when it never changes.
wait_changed() {
    local before=$1 what=$2
    shift 2
    local now_shows='' last=''
    for _ in $(seq 1 $((deadline * 4))); do
        now_shows="$(digest "$@")"
        [[ "$now_shows" != "$before" ]] && break
        sleep 0.25
    done
    [[ "$now_shows" != "$before" ]] || { echo "$what: what the user sees did not change within $deadline s" >&2; exit 1; }
    for _ in $(seq 1 $((deadline * 2))); do
        sleep 0.5
        last="$now_shows"
        now_shows="$(digest "$@")"
        [[ "$now_shows" == "$last" ]] && return 0
    done
    echo "$what: what the user sees did not settle within $deadline s" >&2
    exit 1
}
# Waits until the whole window holds still (digests half a second apart agree).
wait_settled() {
    local what=$1 now_shows last=''
    now_shows="$(digest 0 0 "$width" "$height")"
    for _ in $(seq 1 $((deadline * 2))); do
        sleep 0.5
        last="$now_shows"
        now_shows="$(digest 0 0 "$width" "$height")"
        [[ "$now_shows" == "$last" ]] && return 0
    done
    echo "$what: what the user sees did not settle within $deadline s" >&2
    exit 1
}
# Waits until the app's log has not grown for two seconds (the first
# answers after sign-in, their toasts and polls, are over). The appointment
# poller's line for each claim it asks about is not counted: with a big
# book it asks about one claim after another all session long.
wait_log_quiet() {
    local size last=-1
    for _ in $(seq 1 $((deadline * 2))); do
        size=$(grep -vc 'appointments api called' "$work/app.log" || true)
        ((size == last)) && return 0
        last=$size
        sleep 2
    done
}
# A judged step: from now until its waits are over and a second more.
step_from=
begin_step() { step_from="$(now)"; }
end_step() {
    sleep 1
    echo "$step_from $(now) $1" >>"$work/steps"
}

: >"$work/steps"
# The list measured is drawn: rows of texts, pills and bars, not an empty
# card or a busy ring.
list_drawn() { (($(region "${grid[@]}" | cut -d" " -f2) > 200)); }
wait_list_drawn() {
    for _ in $(seq 1 $((deadline * 2))); do
        list_drawn && return 0
        sleep 0.5
    done
    echo "$1 was not drawn" >&2
    exit 1
}
# A claim page opened, or left, as the app bar shows it (the logo over the
# list; Back and the claim's title over a page), then the window settled.
# `at` is the eye or the Back button.
page_step() {
    local what=$1 name=$2 shown
    shift 2
    shown="$(digest 0 0 "$width" 56)"
    begin_step
    click "$@"
    wait_changed "$shown" "$what" 0 0 "$width" 56
    wait_settled "$what"
    end_step "$name"
}
# From an open claim page: Back to the list, the claim of the list's second
# row opened, and Back again; judged each. The list must be drawn again
# after each Back.
back_and_next() {
    local line=$1
    page_step "Back from the $line page" "$line Back to the list" "${back_button[@]}"
    list_drawn || { echo "Back from the $line page: the list is not shown" >&2; exit 1; }
    sleep 1
    page_step "the next $line claim page" "$line next claim page opened" "${second_row_details[@]}"
    region 0 0 "$width" "$height" "$work/${line}_next_page.png" >/dev/null
    sleep 1
    page_step "Back from the next $line page" "$line Back again" "${back_button[@]}"
    list_drawn || { echo "Back from the next $line page: the list is not shown" >&2; exit 1; }
}
# Ends the app of a line's session and keeps its log and recording apart.
keep_session() {
    kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null || true
    app_pid=
    mv "$work/app.log" "$work/app_$1.log"
    mv "$work/sched.data" "$work/sched_$1.data"
    mv "$work/steps" "$work/steps_$1"
}

start_recording
type_sign_in
press_sign_in
loaded_line='Loaded [0-9]* Health claims'
wait_for "$loaded_line" 1 "$deadline" "the first load"
wait_list_drawn "the health list"
region "${grid[@]}" "$work/list.png" >/dev/null
sleep 3

shown="$(digest "${grid[@]}")"
begin_step
click "$investigator_header_x" "$header_y"
wait_changed "$shown" "the first sort" "${grid[@]}"
end_step "header sort, first click"
region "${grid[@]}" "$work/sorted.png" >/dev/null

shown="$(digest "${grid[@]}")"
begin_step
click "$investigator_header_x" "$header_y"
wait_changed "$shown" "the second sort" "${grid[@]}"
end_step "header sort, second click"

shown="$(digest "${grid[@]}")"
click "${search_at[@]}"
begin_step
xdotool type --delay 150 'gen/hc/0001'
wait_changed "$shown" "the search" "${grid[@]}"
end_step "search typing"
region "${grid[@]}" "$work/searched.png" >/dev/null

# The activity log's panel, opened as the user does (not judged).
shown="$(digest "${log_cards[@]}")"
click "${logs_button[@]}"
wait_changed "$shown" "the log panel" "${log_cards[@]}"
sleep 2
shown="$(digest "${log_cards[@]}")"
click "${log_search_at[@]}"
begin_step
xdotool type --delay 150 'GEN/HC/0002'
wait_changed "$shown" "the log search" "${log_cards[@]}"
end_step "activity-log search"
region "${log_cards[@]}" "$work/log_searched.png" >/dev/null
click "${logs_button[@]}"
sleep 3

# A claim of the searched list opened, and its insured location changed.
page_step "the claim page" "health claim page opened" "${first_row_details[@]}"
region 0 0 "$width" "$height" "$work/health_page.png" >/dev/null
sleep 1
shown="$(digest 0 0 "$width" "$height")"
click "${location_pencil[@]}"
wait_changed "$shown" "the field dialog" 0 0 "$width" "$height"
click "${dialog_field[@]}"
xdotool key ctrl+a
xdotool type --delay 50 'Kothrud East'
taken_line='Took a written claim into the store'
found_line='Updated claim found: true'
taken=$(count_of "$taken_line")
found=$(count_of "$found_line")
begin_step
click "${dialog_save[@]}"
wait_for "$taken_line" $((taken + 1)) "$deadline" "the saved field"
wait_for "$found_line" $((found + 1)) "$deadline" "the claim read again after the save"
sleep 1
end_step "field edit saved, into the store"
region 0 0 "$width" "$height" "$work/saved.png" >/dev/null
sleep 2
back_and_next health
stop_recording

grep -o "$loaded_line" "$work/app.log" | head -n 1
grep -o "Total logs Length [0-9]*" "$work/app.log" | head -n 1 || true
verdict=0
echo "manager.health:"
report_runs "$work/steps" "$goal_ms" "$frame_ms" || verdict=1
keep_session health

# The motor and TPP lines, each in an app of its own.
for line in od tpp; do
    start_app
    : >"$work/steps"
    start_recording
    type_sign_in "manager.$line"
    press_sign_in
    # Until the first load ends the list card shows its empty state under
    # the home's busy ring, which can pass for a drawn list.
    [[ $line == od ]] && record=Motor || record=TPP
    wait_for "Created new ClaimsLoaded state with [0-9]* $record claims" 1 "$deadline" "the first $line load"
    wait_list_drawn "the $line list"
    wait_log_quiet
    region "${grid[@]}" "$work/${line}_list.png" >/dev/null
    sleep 3
    page_step "the $line claim page" "$line claim page opened" "${first_row_details[@]}"
    region 0 0 "$width" "$height" "$work/${line}_page.png" >/dev/null
    sleep 2
    back_and_next "$line"
    stop_recording
    echo "manager.$line:"
    report_runs "$work/steps" "$goal_ms" "$frame_ms" || verdict=1
    keep_session "$line"
done

# The long comment history, in a backend and an app of their own, so that
# the lists and pages judged above are those of every day.
history=5000
kill "$backend_pid" 2>/dev/null && wait "$backend_pid" 2>/dev/null || true
backend_pid=
start_backend --comment-history "od:$history"
history_claim="$(sed -n "s/^Comment history of $history comments on //p" "$work/backend.log" | head -n 1)"
[[ -n "$history_claim" ]] || { echo "the backend gave no claim a long history" >&2; cat "$work/backend.log" >&2; exit 1; }
start_app
type_sign_in manager.od
press_sign_in
wait_for "Created new ClaimsLoaded state with [0-9]* Motor claims" 1 "$deadline" "the first load of the long history's app"
wait_list_drawn "the od list"
wait_log_quiet
shown="$(digest "${grid[@]}")"
click "${search_at[@]}"
xdotool type --delay 30 "$history_claim"
wait_changed "$shown" "the search for $history_claim" "${grid[@]}"
shown="$(digest 0 0 "$width" 56)"
click "${first_row_details[@]}"
wait_changed "$shown" "the page of $history_claim" 0 0 "$width" 56
wait_settled "the page of $history_claim"
# The comments close the page: its scroll bar's thumb dragged to the end
# brings their grid to the window's foot, 400 px tall, 30 px above it.
xdotool mousemove --window "$window" $((width - 6)) 150 mousedown 1 \
    mousemove --window "$window" $((width - 6)) $((height / 2)) \
    mousemove --window "$window" $((width - 6)) "$height" mouseup 1
wait_settled "the page scrolled to its comments"
comment_rows=(100 $((height - 380)) $((width - 200)) 340)
region 0 0 "$width" "$height" "$work/history_top.png" >/dev/null
xdotool mousemove --window "$window" $((width / 2)) $((height - 200))
sleep 1
# Three rows a notch, five rows in view: the notches bring the last row in.
notches=$(((history - 2) / 3))
top="$(digest "${comment_rows[@]}")"
: >"$work/notches"
start_recording
for ((i = 0; i < notches; i++)); do
    read -r from _ </proc/uptime
    xdotool click 5
    sleep 0.06
    read -r to _ </proc/uptime
    echo "$from $to" >>"$work/notches"
done
sleep 1
stop_recording
region 0 0 "$width" "$height" "$work/history_end.png" >/dev/null
[[ "$(digest "${comment_rows[@]}")" != "$top" ]] || { echo "the comments grid did not move under the wheel" >&2; exit 1; }
echo "manager.od, the $history comments of $history_claim wheeled from top to end:"
report_notches "$work/notches" "$goal_ms" || verdict=1

if ((verdict == 0)); then
    echo "PASS: no step of the three lines and no notch of the long history held the GUI thread over $goal_ms ms, and the history's last notches cost at most twice its first"
else
    echo "FAIL: a step or a notch held the GUI thread over $goal_ms ms, or the history's last notches cost more than twice its first"
fi
exit "$verdict"
