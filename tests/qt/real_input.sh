#!/bin/sh
# The desktop program as a user meets it: on a virtual X display (Xvfb) under a window manager
# (openbox), driven by real mouse and keyboard input (xdotool, through the X test extension).
#   real_input.sh KOLVARI_GUI KOLVARI_GRAB TESTDATA OUTDIR
# Return on the focused "..." opens the picker, a large transfer file is chosen in it, and the
# conversion is stopped once with a mouse click on "Abbrechen" and once with the window
# manager's close command (Alt+F4) on the progress window; the database and the protocol are
# checked after each. Screenshots of every step go to OUTDIR. Exit 77 (skipped) when no display
# server can be started.
set -eu
gui=$1
grab=$2
data=$3
out=$4

skip() {
    echo "SKIP: $*"
    exit 77
}
for tool in Xvfb openbox xdotool xprop xwininfo sqlite3; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool fehlt (scripts/setup.sh installiert es)"
done

# In a sanitizer build: the X session's libraries keep memory to the end, which is no leak of ours.
LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan-desktop.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export LSAN_OPTIONS

work=$(mktemp -d "${TMPDIR:-/tmp}/kolvari-test-XXXXXX")
xvfb_pid=
wm_pid=
gui_pid=
cleanup() {
    for p in $gui_pid $wm_pid $xvfb_pid; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

fail() {
    echo "FEHLER: $*" >&2
    "$grab" "$out/fehler.png" 2>/dev/null || true
    exit 1
}

# A display of its own, on a number the server picks.
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
i=0
while [ ! -s "$work/display" ]; do
    i=$((i + 1))
    if [ $i -gt 100 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
        skip "kein X-Server startbar: $(tail -n 1 "$work/xvfb.log" 2>/dev/null)"
    fi
    sleep 0.1
done
DISPLAY=:$(cat "$work/display")
export DISPLAY
# A home of its own: nothing of the test reaches the user's settings.
HOME=$work/home
XDG_CONFIG_HOME=$HOME/.config
XDG_RUNTIME_DIR=$HOME/run
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export HOME XDG_CONFIG_HOME XDG_RUNTIME_DIR
export QT_QPA_PLATFORM=xcb
unset SESSION_MANAGER

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
i=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    i=$((i + 1))
    [ $i -gt 100 ] && fail "openbox startet nicht: $(tail -n 1 "$work/openbox.log")"
    sleep 0.1
done
mkdir -p "$out"
rm -f "$out"/*.png

# About 40 MB, some 1.5 million objects: a conversion of several seconds, stopped long before.
objects=1500000
cp "$data/e2e/M.ili" "$work/M.ili"
awk -v n=$objects 'BEGIN {
    print "SCNT\nGrosse Testdatei\n////\nMTID M\nMODL M\nTOPI T\nTABL Zone_Flaeche\nETAB\nTABL Zone"
    for (i = 1; i <= n; i++) printf "OBJE %d %d.0 5.0 @\n", i, i
    print "ETAB\nETOP\nEMOD\nENDE"
}' >"$work/gross.itf"
db=$work/gross.sqlite
protocol=$work/gross.log

# The visible windows of the program whose title matches.
windows() {
    for w in $(xdotool search --onlyvisible --pid "$gui_pid" --name . 2>/dev/null || true); do
        xdotool getwindowname "$w" 2>/dev/null | grep -Eq "$1" && echo "$w"
    done
    return 0
}
# Waits for a window of that title other than the ones given and prints its id.
wait_window() {
    title=$1
    shift
    i=0
    # Up to 30 s: on a loaded machine (the suite runs tests side by side) windows come late.
    while [ $i -lt 300 ]; do
        for w in $(windows "$title"); do
            known=
            for k in "$@"; do [ "$w" = "$k" ] && known=1; done
            [ -z "$known" ] && echo "$w" && return 0
        done
        i=$((i + 1))
        sleep 0.1
    done
    return 1
}
shot() {
    sleep 0.3
    "$grab" "$out/$1.png" || fail "kein Bildschirmfoto $1"
}
last_protocol_line() { tail -n 1 "$protocol" | tr -d '\r'; }
rows() { sqlite3 "$db" "SELECT count(*) FROM T_Zone"; }
ms() { date +%s%3N; }

# Checks that a run stopped by the user left rows and a sound file, and said why.
expect_stopped() {
    how=$1
    line=$(last_protocol_line)
    case $line in
        "Konvertierung vom Benutzer abgebrochen"*) ;;
        *) fail "$how: letzte Protokollzeile <$line>" ;;
    esac
    n=$(rows)
    [ "$n" -gt 0 ] && [ "$n" -lt $objects ] || fail "$how: $n Zeilen in T_Zone"
    [ "$(sqlite3 "$db" "PRAGMA integrity_check")" = ok ] || fail "$how: Datenbank beschaedigt"
    echo "$how: angehalten nach $n von $objects Objekten"
}

# Waits for the error box of a stopped run, photographs it and closes it with Return.
close_error_box() {
    box=$(wait_window '^Kolvari$' "$main") || fail "$1: keine Meldung nach dem Abbruch"
    echo "$1: Meldung nach $(($(ms) - $2)) ms"
    shot "$3"
    xdotool windowactivate --sync "$box" 2>/dev/null || true
    xdotool key Return
    i=0
    while xdotool getwindowname "$box" >/dev/null 2>&1 && [ -n "$(windows '^Kolvari$' | grep -x "$box" || true)" ]; do
        i=$((i + 1))
        [ $i -gt 50 ] && fail "$1: die Meldung schliesst nicht"
        sleep 0.1
    done
}

# The progress window belongs to the main window and is modal to it.
check_progress_window() {
    transient=$(xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*# //p')
    [ "$((transient))" = "$main" ] || fail "Fortschrittsfenster gehoert nicht zum Hauptfenster ($transient)"
    xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL || fail "Fortschrittsfenster nicht modal"
    # It stands above the main window.
    stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
    pos=0 main_pos=-1 progress_pos=-1
    for w in $stacking; do
        [ "$((w))" = "$main" ] && main_pos=$pos
        [ "$((w))" = "$1" ] && progress_pos=$pos
        pos=$((pos + 1))
    done
    [ "$progress_pos" -gt "$main_pos" ] || fail "Fortschrittsfenster liegt unter dem Hauptfenster"
}

started=$(ms)
"$gui" >"$work/gui.log" 2>&1 &
gui_pid=$!
main=$(wait_window '^Kolvari$') || fail "kein Hauptfenster"
xdotool windowactivate --sync "$main" 2>/dev/null || true
sleep 0.5
shot 1-hauptfenster

# The target field has the focus at the start; Shift+Tab reaches the transfer file's "...".
xdotool key shift+Tab
xdotool key Return
picker=$(wait_window 'ffnen$') || fail "Return auf \"...\" oeffnet keine Dateiauswahl"
shot 2-dateiauswahl
xdotool windowactivate --sync "$picker" 2>/dev/null || true
sleep 0.3
xdotool type --delay 5 "$work/gross.itf"
sleep 0.3
xdotool key Return
i=0
while [ -n "$(windows 'ffnen$')" ]; do
    i=$((i + 1))
    [ $((i % 20)) = 0 ] && xdotool key Return
    [ $i -gt 100 ] && fail "die Dateiauswahl schliesst nicht"
    sleep 0.1
done
shot 3-gewaehlt

# Alt+G reaches the target field; Return there is OK. The keys go to the main window once it
# has the focus back from the picker.
xdotool windowactivate --sync "$main" 2>/dev/null || true
sleep 0.3
xdotool key alt+g
xdotool key Return
progress=$(wait_window '^Konvertierung$') || fail "kein Fortschrittsfenster"
sleep 1
check_progress_window "$progress"
shot 4-fortschritt
[ -s "$db" ] || fail "keine Datenbank waehrend der Konvertierung"

# A real click on "Abbrechen", at the bottom right of the progress window.
info=$(xwininfo -id "$progress")
X=$(echo "$info" | sed -n 's/.*Absolute upper-left X: *//p')
Y=$(echo "$info" | sed -n 's/.*Absolute upper-left Y: *//p')
WIDTH=$(echo "$info" | sed -n 's/.*Width: *//p')
HEIGHT=$(echo "$info" | sed -n 's/.*Height: *//p')
clicked=$(ms)
xdotool mousemove $((X + WIDTH - 45)) $((Y + HEIGHT - 22)) click 1
close_error_box "Mausklick auf Abbrechen" "$clicked" 5-abgebrochen
expect_stopped "Mausklick auf Abbrechen"
shot 6-bericht

# Again into the same database: the replace question, then the window manager's close command.
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key alt+g
xdotool key Return
question=$(wait_window '^Kolvari$' "$main") || fail "keine Frage zum Ersetzen"
shot 7-ersetzen
xdotool key Return
progress=$(wait_window '^Konvertierung$') || fail "kein Fortschrittsfenster beim Ersetzen"
sleep 1
check_progress_window "$progress"
xdotool windowactivate --sync "$progress" 2>/dev/null || true
closed=$(ms)
xdotool key alt+F4
close_error_box "Schliessen des Fortschrittsfensters" "$closed" 8-geschlossen
expect_stopped "Schliessen des Fortschrittsfensters"

# Esc in the main window ends the program.
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key Escape
i=0
while kill -0 "$gui_pid" 2>/dev/null; do
    i=$((i + 1))
    [ $i -gt 50 ] && fail "das Programm endet nicht mit Esc"
    sleep 0.1
done
wait "$gui_pid" || fail "das Programm endet mit einem Fehler: $(cat "$work/gui.log")"
gui_pid=
echo "Bilder in $out; $(($(ms) - started)) ms"
