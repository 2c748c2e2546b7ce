#!/usr/bin/env bash
# The real game under Xvfb at 1024 x 768, with or without a window manager, each window as the
# manager reports it once the manager and the game have both handled all that came before (no
# fixed waits): the main window and every dialog open with their outer frame in the middle of the
# screen (of the part a manager's panel leaves free) and wholly on it, and the small-screen
# warning in the middle of a 1024 x 480 screen. Under a manager, each window dragged by its title
# bar with the pointer, right after it appears and again later, stays where it was dropped; each
# dialog opened twice carries the same hints both times, and none offers minimising, maximising
# or closing under a manager that reads the hints; a dialog asked to minimise stays on view, and
# so does the main window. With no manager, each window has the keyboard when it shows and the
# one below it when it closes.
# Under silentwm, the tests' own manager that announces the frame question and never answers it
# (silentwm-never) or answers it only once the window has mapped (silentwm-after-map), every
# window opens all the same, the paused game's clock blinks on while a dialog is open, and a
# manager that never answered is asked once a run. Under silentwm-two-step, which never answers
# either and frames each window in two steps, writing the frame while the window stands a pixel
# off its place in it, every window is centred and dragged as under the others.
# Usage: look_under_x.sh kerbona none|openbox|jwm|xfwm4|fluxbox|icewm|silentwm-never|silentwm-after-map|silentwm-two-step
#        wmprobe [folder for screenshots]; silentwm is the program SILENTWM names.
# SCALE=2 runs it at 200 % on a screen twice the size, where no warning comes, and shows the
# warning whole on 1024 x 768 and 800 x 600 screens, small in the windows' units; WARNING_ONLY=1
# leaves out the dialogs there. Exits 77 (skipped) where the X tools or
# the manager are missing. Everything it starts has a home and XDG folders of the test's own, and
# ends with the test, also when the test is killed.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../scratch.sh"
# The dialogs' titles are Hungarian: xdotool matches them only in a UTF-8 locale, which a bare
# environment (a CI user's, say) does not set.
export LC_ALL=C.UTF-8
exe="$(realpath "$1")"
wm="$2"
probe="$(realpath "$3")"
shots="${4:-}"
for tool in Xvfb xdotool xwininfo xprop import; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done
case "$wm" in
none) ;;
silentwm-*) [ -x "${SILENTWM:-}" ] || { echo "FAIL: SILENTWM names no program: ${SILENTWM:-}"; exit 1; } ;;
*) command -v "$wm" >/dev/null || { echo "SKIPPED: the window manager $wm is not installed"; exit 77; } ;;
esac
bus=()
if [ "$wm" = xfwm4 ]; then
  # xfwm4 reads its settings over a session bus: a private one, gone with the test.
  command -v dbus-run-session >/dev/null || { echo "SKIPPED: xfwm4 needs dbus-run-session (dbus-daemon)"; exit 77; }
fi
[ -z "$shots" ] || { mkdir -p "$shots"; shots="$(realpath "$shots")"; }
# Openbox offers minimising and closing whatever a window asks, and xfwm4 closing: each manager
# is held to what it honours.
honours_hints=0 buttons='MINIMIZE|MAXIMIZE_HORZ|MAXIMIZE_VERT'
silent=0 titled=1
case "$wm" in silentwm-*) silent=1 ;; esac
# Bare, and under the tests' own manager but in two-step mode, no window has a title bar to drag.
case "$wm" in none | silentwm-never | silentwm-after-map) titled=0 ;; esac
case "$wm" in
jwm) honours_hints=1 buttons="$buttons|CLOSE" ;;
xfwm4) honours_hints=1 ;;
esac

kt_scratch
work="$KT_SCRATCH/work"
mkdir "$work"
if [ "$wm" = xfwm4 ]; then
  # The session bus's own settings but for its socket, which it makes in the scratch area: the
  # usual one goes in /tmp, where a bus killed with the test would leave it.
  mkdir -m 700 "$KT_SCRATCH/bus"
  cat >"$KT_SCRATCH/bus.conf" <<BUS
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:dir=$KT_SCRATCH/bus</listen>
  <auth>EXTERNAL</auth>
  <standard_session_servicedirs/>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
BUS
  bus=(dbus-run-session --config-file="$KT_SCRATCH/bus.conf" --)
fi

cat >"$work/inside.sh" <<'INSIDE'
#!/usr/bin/env bash
set -uo pipefail
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
has_supported() { xprop -root _NET_SUPPORTED 2>/dev/null | grep -q "$1"; }
start_manager() {
  case "$WM" in
  xfwm4) xfwm4 --compositor=off --sm-client-disable >"$WM_LOG" 2>&1 & ;;
  fluxbox)
    # Its settings in the scratch home: a window dragged near another's edge snaps to it, which
    # would move it by more than the pointer did; two presses on title bars a quarter second
    # apart, wherever they are, are a double click that shades the window; and the style sets
    # no background, whose failing setter shows a message window that may come up over the game's.
    mkdir -p "$HOME/.fluxbox"
    # The settings' version too, which spares it rewriting them and starting again.
    printf '%s\n' 'session.configVersion: 13' 'session.screen0.edgeSnapThreshold: 0' \
      'session.doubleClickInterval: 1' >"$HOME/.fluxbox/init"
    echo 'background: none' >"$HOME/.fluxbox/overlay"
    fluxbox >"$WM_LOG" 2>&1 &
    ;;
  silentwm-never) "$SILENTWM" never >"$WM_LOG" 2>&1 & ;;
  silentwm-after-map) "$SILENTWM" after-map >"$WM_LOG" 2>&1 & ;;
  silentwm-two-step) "$SILENTWM" two-step >"$WM_LOG" 2>&1 & ;;
  *) "$WM" >"$WM_LOG" 2>&1 & ;;
  esac
  manager=$!
}
if [ "$WM" != none ]; then
  WM_LOG="$PWD/manager.log"  # in the test's own folder, removed with it
  start_manager
  # Ready once it announces itself and what it supports, and what its panels leave free: on
  # one busy processor that can take a while. A manager that ends before that (one that lost
  # its first round with a new server) is started again.
  ready=0 starts=1 deadline=$((SECONDS + 120))
  while [ "$SECONDS" -lt "$deadline" ]; do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && has_supported _NET_WORKAREA &&
      xprop -root _NET_WORKAREA 2>/dev/null | grep -q = && { ready=1; break; }
    if ! kill -0 "$manager" 2>/dev/null && [ "$starts" -lt 3 ]; then
      echo "note: $WM ended at start ($(tr '\n' ' ' <"$WM_LOG" | cut -c1-200)); starting it again"
      starts=$((starts + 1))
      start_manager
    fi
    sleep 0.05
  done
  [ "$ready" = 1 ] || { echo "FAIL: $WM did not announce itself within two minutes: $(tr '\n' ' ' <"$WM_LOG" | cut -c1-300)"; exit 1; }
fi

# The part of the screen a window is centred in: what the manager's panels leave free, else all.
work_area() {
  local area
  if area="$(xprop -root _NET_WORKAREA 2>/dev/null | grep -o '[0-9]*, [0-9]*, [0-9]*, [0-9]*' | head -1)"; then
    tr -d , <<<"$area"
  else
    echo "0 0 $(xwininfo -root | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}')"
  fi
}

# The frame and client area once the manager has framed the window and both it and the game
# have handled all that came before.
settled() { "$PROBE" settle "$1"; }

check_centred() {
  local name="$1" id="$2" fx fy fw fh cx cy cw ch ax ay aw ah dx dy
  read -r fx fy fw fh cx cy cw ch <<<"$(settled "$id")"
  read -r ax ay aw ah <<<"$(work_area)"
  dx=$(( (2 * fx + fw) - (2 * ax + aw) )) dy=$(( (2 * fy + fh) - (2 * ay + ah) ))
  # A frame larger than the area the game centres; a manager may then keep its top-left corner on
  # the screen instead (jwm does).
  [ "$fw" -gt "$aw" ] && [ "$fx" = "$ax" ] && dx=0
  [ "$fh" -gt "$ah" ] && [ "$fy" = "$ay" ] && dy=0
  if [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ]; then
    echo "ok: $name frame ${fw}x${fh}+${fx}+${fy} is centred on ${aw}x${ah}+${ax}+${ay}"
  else
    fail "$name frame ${fw}x${fh}+${fx}+${fy} is off the centre of ${aw}x${ah}+${ax}+${ay} by ($((dx / 2)), $((dy / 2)))"
  fi
  # Wholly on the free area, unless larger than it.
  if { [ "$fw" -le "$aw" ] && { [ "$fx" -lt "$ax" ] || [ $((fx + fw)) -gt $((ax + aw)) ]; }; } ||
     { [ "$fh" -le "$ah" ] && { [ "$fy" -lt "$ay" ] || [ $((fy + fh)) -gt $((ay + ah)) ]; }; }; then
    fail "$name frame ${fw}x${fh}+${fx}+${fy} is partly off ${aw}x${ah}+${ax}+${ay}"
  fi
  if [ -n "$SHOTS" ] && [ -n "${3:-}" ]; then
    import -window root -crop "${cw}x${ch}+${cx}+${cy}" +repage "$SHOTS/$3.png"
  fi
}

# Where the client area stands once settled.
client_at() { settled "$1" | awk '{print $5, $6}'; }

check_at() {  # name id x y: the client area stands there
  local now nx ny
  now="$(client_at "$2")"
  read -r nx ny <<<"$now"
  # At 200 % the game places its windows in logical pixels, every second device pixel.
  if [ -n "$nx" ] && [ $(( (nx - $3) * (nx - $3) )) -le $(( (SCALE - 1) ** 2 )) ] &&
     [ $(( (ny - $4) * (ny - $4) )) -le $(( (SCALE - 1) ** 2 )) ]; then
    echo "ok: $1 stands at $now, where it was left at $3 $4"
  else
    fail "$1 stands at $now, not at $3 $4 where the player left it"
  fi
}

# Drags the window by its title bar with the pointer: it stays where it was dropped.
check_drag() {
  local name="$1" id="$2" dx="$3" dy="$4" when="$5" cx cy ax ay after
  [ "$TITLED" = 1 ] || return 0
  read -r _ _ _ _ cx cy _ _ <<<"$("$PROBE" settle "$id")"
  if ! after="$("$PROBE" drag "$id" "$dx" "$dy")"; then
    fail "$name could not be dragged $when"
    return
  fi
  read -r _ _ _ _ ax ay _ _ <<<"$after"
  # Fluxbox takes hold of the window at the pointer's first motion, not at the press: the window
  # follows all but the probe's first step of twelve.
  if [ "$ax $ay" = "$((cx + dx)) $((cy + dy))" ] ||
     { [ "$WM" = fluxbox ] && [ "$ax $ay" = "$((cx + dx - dx / 12)) $((cy + dy - dy / 12))" ]; }; then
    echo "ok: $name dragged $when by ($dx, $dy) stays where it was dropped"
  else
    fail "$name dragged $when from $cx $cy by ($dx, $dy) stands at $ax $ay"
  fi
}

# The game's timers fire while a dialog is open: the clock on the main window blinks, seen both
# ways in a picture of its digits.
check_clock_blinks() {
  local name="$1" cx cy seen="" shot deadline=$((SECONDS + 60))
  read -r _ _ _ _ cx cy _ _ <<<"$(settled "$MAIN")"
  while [ "$SECONDS" -lt "$deadline" ]; do
    shot="$(import -window root -crop "$((76 * SCALE))x$((35 * SCALE))+$((cx + 466 * SCALE))+$((cy + 45 * SCALE))" \
      +repage rgb:- | md5sum | cut -c1-32)"
    if [ -n "$seen" ] && [ "$shot" != "$seen" ]; then
      echo "ok: the clock blinks while $name is open"
      return
    fi
    seen="$shot"
    sleep 0.1
  done
  fail "the clock did not blink while $name was open"
}

# What the window asks of the manager, and what the manager lets the user do to it.
allowed_actions() { xprop -id "$1" _NET_WM_ALLOWED_ACTIONS 2>/dev/null | grep -o '_NET_WM_ACTION_[A-Z_]*' | sort -u | tr '\n' ' '; }
hints_of() {
  echo "$(xprop -id "$1" _MOTIF_WM_HINTS 2>/dev/null)|$(xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null)|$(allowed_actions "$1")"
}

# A title-bar button is an action the manager allows: no minimising or maximising, and under a
# manager that lets a window go without it, no closing.
check_no_buttons() {
  local name="$1" actions
  [ "$HONOURS_HINTS" = 1 ] || return 0
  actions="$(allowed_actions "$2")"
  if grep -qE "_NET_WM_ACTION_($BUTTONS) " <<<"$actions"; then
    fail "the manager offers buttons on $name: $actions"
  else
    echo "ok: $name offers none of ${BUTTONS//|/, }: $actions"
  fi
}

# The manager writes each window's allowed actions itself: the main window can be closed.
check_manager_lists_actions() {
  [ "$HONOURS_HINTS" = 1 ] || return 0
  if grep -q '_NET_WM_ACTION_CLOSE ' <<<"$(allowed_actions "$1")"; then
    echo "ok: the manager lists the windows' allowed actions"
  else
    fail "the manager lists no closing on the main window, so it tells nothing of the dialogs"
  fi
}

# The dialog asked to minimise (as a task bar would) is on view at once, and so is the main window.
check_not_minimised() {
  local name="$1" id="$2" state main_state
  [ "$WM" != none ] || return 0
  state="$("$PROBE" minimise "$id")" || { fail "$name: the minimising was not answered"; return; }
  main_state="$("$PROBE" state "$MAIN")"
  if [ "$state $main_state" = "normal normal" ]; then
    echo "ok: $name asked to minimise stays on view, and the main window too"
  else
    fail "$name asked to minimise is $state, the main window $main_state"
  fi
}

visible_named() {  # a visible window with this exact title, other than the ones given
  local title="$1" id other known; shift
  for id in $(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null); do
    known=0
    for other in "$@"; do [ "$id" = "$other" ] && known=1; done
    [ "$known" = 0 ] && { echo "$id"; return 0; }
  done
  return 1
}
wait_for() {  # the same, waited for
  local deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ]; do
    visible_named "$@" && return 0
    sleep 0.05
  done
  echo "FAIL: no window \"$1\" appeared" >&2
  return 1
}
missing() { failures=$((failures + 1)); }
closed() {  # name id: the window went when its closing key was pressed
  for _ in $(seq 400); do
    xwininfo -id "$2" 2>/dev/null | grep -q IsViewable || return 0
    sleep 0.05
  done
  fail "$1 is still open after its closing key (the focus is on $(xdotool getwindowfocus 2>/dev/null))"
}

# The keyboard to the window: the manager gives it when asked; with no manager the game must
# have given it itself.
focus() {
  if [ "$WM" = none ]; then
    "$PROBE" focused "$1" || fail "window $1 ($(xprop -id "$1" WM_NAME | cut -d'"' -f2)) does not have the keyboard"
  else
    # A manager may let a request to activate pass while it is busy with another window.
    for _ in 1 2 3 4; do
      xdotool windowactivate "$1" 2>/dev/null
      FOCUS_WAIT_MS=5000 "$PROBE" focused "$1" && return 0
    done
    fail "the manager gave window $1 no keyboard (the focus is on $(xdotool getwindowfocus 2>/dev/null);" \
      "$(xprop -id "$1" WM_STATE _NET_WM_STATE 2>/dev/null | tr '\n' ' '); open: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' ',')"
  fi
}

# Opens a dialog twice with the keys given: centred or where it was left, dragged at once and
# again, the same hints both times, and not minimised; closed with the keys given.
declare -A first_hints left_at
dialog_twice() {
  local name="$1" title="$2" shot="$3" every_time="$4" open="$5" close="$6" d round
  for round in 1 2; do
    focus "$MAIN"; xdotool key $open
    d="$(wait_for "$title")" || { missing; return; }
    if [ "$round" = 1 ] || [ "$every_time" = 1 ]; then
      check_centred "$name (opening $round)" "$d" "$([ "$round" = 1 ] && echo "$shot")"
      [ "$round" = 1 ] && [ "$SILENT" = 1 ] && [ "${PAUSED:-1}" = 1 ] && check_clock_blinks "$name"
    else
      check_at "$name (opening 2)" "$d" ${left_at[$name]}
    fi
    check_no_buttons "$name (opening $round)" "$d"
    if [ "$round" = 1 ]; then
      first_hints[$name]="$(hints_of "$d")"
      check_drag "$name" "$d" -41 29 "right after it appears"
    else
      if [ "$(hints_of "$d")" = "${first_hints[$name]}" ]; then
        echo "ok: $name carries the same hints at its second opening"
      else
        fail "$name's hints changed at its second opening: ${first_hints[$name]} then $(hints_of "$d")"
      fi
      check_drag "$name" "$d" 41 -29 "at its second opening"
      check_not_minimised "$name" "$d"
    fi
    left_at[$name]="$(client_at "$d")"
    [ "$round" = 1 ] && [ -n "${EXTRA:-}" ] && "$EXTRA" "$d"
    focus "$d"; xdotool key $close
    closed "$name (opening $round)" "$d"
    focus "$MAIN"
  done
}

if [ "$SMALL" = 1 ]; then
  "$KERBONA_EXE" 2>/dev/null &
  game=$!
  warning="$(wait_for Hiba)" || exit 1
  check_centred "the warning \"Hiba\"" "$warning" "screenerr-$SCREEN"
  # Its text whole: the client area at its full size, and what of it is off the screen (where the
  # frame is wider than the screen) the plain face of the dialog, in the picture of the whole
  # warning taken on the screen before, where it fitted.
  read -r _ _ _ _ cx cy cw ch <<<"$(settled "$warning")"
  read -r sw sh <<<"$(xwininfo -root | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}')"
  cut_left=$((cx < 0 ? -cx : 0)) cut_right=$((cx + cw > sw ? cx + cw - sw : 0))
  cut_top=$((cy < 0 ? -cy : 0)) cut_bottom=$((cy + ch > sh ? cy + ch - sh : 0))
  if [ "$cw $ch" != "$((400 * SCALE)) $((145 * SCALE))" ]; then
    fail "the warning's client area is ${cw}x${ch}, not its $((400 * SCALE))x$((145 * SCALE))"
  elif [ $((cut_left + cut_right + cut_top + cut_bottom)) = 0 ]; then
    echo "ok: the warning's ${cw}x${ch}+${cx}+${cy} is whole on the ${sw}x${sh} screen"
    import -window root -crop "${cw}x${ch}+${cx}+${cy}" +repage "$PWD/whole-warning.png"
  elif [ ! -f "$PWD/whole-warning.png" ]; then
    fail "the warning's ${cw}x${ch}+${cx}+${cy} is partly off the ${sw}x${sh} screen, with no whole one seen before"
  else
    plain=1
    for strip in "${cut_left}x${ch}+0+0" "${cut_right}x${ch}+$((cw - cut_right))+0" \
      "${cw}x${cut_top}+0+0" "${cw}x${cut_bottom}+0+$((ch - cut_bottom))"; do
      case "$strip" in 0x* | *x0+*) continue ;; esac
      [ "$(convert "$PWD/whole-warning.png" -crop "$strip" +repage -format %k info:)" = 1 ] || plain=0
    done
    if [ "$plain" = 1 ]; then
      echo "ok: the warning's ${cw}x${ch}+${cx}+${cy} on the ${sw}x${sh} screen leaves off only its plain edge"
    else
      fail "the warning's ${cw}x${ch}+${cx}+${cy} on the ${sw}x${sh} screen leaves off part of its text or buttons"
    fi
  fi
  focus "$warning"; xdotool key Return  # "&Nem" has the focus and ends the program
  wait "$game"
  exit "$failures"
fi

# A list of ten empty places, so the game's first points earn one.
head -c 280 /dev/zero >HISCORE.DAT
"$KERBONA_EXE" 2>>"${LOG:-/dev/null}" &
game=$!
# The main window, with no small-screen warning before it.
deadline=$((SECONDS + 60)) MAIN=""
while [ "$SECONDS" -lt "$deadline" ]; do
  MAIN="$(visible_named Kerbona)" && break
  if visible_named Hiba >/dev/null; then
    echo "FAIL: the small-screen warning came on the $SCREEN screen at ${SCALE}00 %"
    exit 1
  fi
  sleep 0.05
done
[ -n "$MAIN" ] || { echo "FAIL: no window \"Kerbona\" appeared"; exit 1; }
echo "ok: no small-screen warning on the $SCREEN screen"
check_centred "the main window" "$MAIN" main
[ "${WARNING_ONLY:-0}" = 0 ] || { kill "$game"; wait "$game" 2>/dev/null; exit "$failures"; }
check_manager_lists_actions "$MAIN"
check_drag "the main window" "$MAIN" 37 23 "right after it appears"

dialog_twice "the settings" 'Beállítások' options 1 F9 Return

# Shift with the right button on the word-mark of About: the credit box.
credits() {
  local c
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + 120 * SCALE)) $((Y + 30 * SCALE)) keydown shift click 3 keyup shift
  if c="$(wait_for Kerbona "$MAIN")"; then
    check_centred "the credit box" "$c" credits
    check_drag "the credit box" "$c" 30 30 "right after it appears"
    focus "$c"; xdotool key Return
  else
    missing
  fi
}
EXTRA=credits dialog_twice "About" 'Kerbona névjegye' about 0 "alt+s n" Return
dialog_twice "the clear-list question" 'Lista törlése' delhisco 0 "alt+e t" Escape
# The game ends with its timers stopped, so no clock blinks behind the game-over dialog.
PAUSED=0 dialog_twice "the game-over dialog" 'Vége a játéknak' gameover 0 F10 Return

# A move earns points, and points a place: click the squares until the knight has moved.
play_a_little() {
  eval "$(xdotool getwindowgeometry --shell "$MAIN")"
  focus "$MAIN"
  for row in 2 3 4 5 6 7 8; do
    for col in 2 3 4 5 6 7 8; do
      xdotool mousemove $((X + (8 + (col - 1) * 40 + 20) * SCALE)) \
        $((Y + HEIGHT - (410 - 7 - (row - 1) * 40 - 20) * SCALE)) click 1
    done
  done
}
name_entry() { xdotool type --delay 20 'ŐŰÁÉÚŐŰÁÉÚŐŰÁÉÚŐŰÁÉ'; }
for round in 1 2; do
  # The clock runs while the squares are clicked: on a slow machine the game may end by itself
  # with no points, and F10 then ends a game with none: that game is closed and played again.
  d=""
  for _ in 1 2 3; do
    play_a_little
    focus "$MAIN"; xdotool key F10
    deadline=$((SECONDS + 60))
    while [ "$SECONDS" -lt "$deadline" ]; do
      d="$(visible_named 'Gratula!')" && break
      if over="$(visible_named 'Vége a játéknak')"; then
        focus "$over"; xdotool key Return; closed "the game-over dialog" "$over"; d=""; break
      fi
      sleep 0.05
    done
    [ -n "$d" ] && break
  done
  if [ -n "$d" ]; then
    if [ "$round" = 1 ]; then
      focus "$d"; name_entry
      check_centred "the name entry" "$d" listinput
      first_hints[entry]="$(hints_of "$d")"
      check_drag "the name entry" "$d" -41 29 "right after it appears"
    else
      check_at "the name entry (opening 2)" "$d" ${left_at[entry]}
      [ "$(hints_of "$d")" = "${first_hints[entry]}" ] && echo "ok: the name entry carries the same hints at its second opening" ||
        fail "the name entry's hints changed at its second opening: ${first_hints[entry]} then $(hints_of "$d")"
      check_drag "the name entry" "$d" 41 -29 "at its second opening"
      check_not_minimised "the name entry" "$d"
    fi
    check_no_buttons "the name entry (opening $round)" "$d"
    left_at[entry]="$(client_at "$d")"
    focus "$d"; xdotool key Return
    closed "the name entry (opening $round)" "$d"
  else
    fail "three games in a row earned no name entry"
  fi
done
focus "$MAIN"
check_drag "the main window" "$MAIN" -37 -23 "later"
if [ "$SILENT" = 1 ]; then
  # A manager that did not answer is not asked again in the run: the main window asks it as it is
  # made, and after that no window does.
  questions="$(xprop -root _KERBONA_TEST_FRAME_QUESTIONS 2>/dev/null | grep -o '[0-9]*$')"
  if [ "$questions" = 1 ]; then
    echo "ok: the game asked the manager for a frame once in the run"
  else
    fail "the game asked the manager for a frame ${questions:-an unknown number of} times in the run, not once"
  fi
fi
[ -z "$SHOTS" ] || { eval "$(xdotool getwindowgeometry --shell "$MAIN")"; import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$SHOTS/main-after-game.png"; }
# Each ends when asked to, within a limit that holds on a busy machine; what does not is a fault.
end_process() {  # name pid
  local i
  kill "$2" 2>/dev/null
  for ((i = 0; i < 600; i++)); do
    kill -0 "$2" 2>/dev/null && [ "$(ps -o stat= -p "$2" 2>/dev/null | cut -c1)" != Z ] || { wait "$2" 2>/dev/null; return 0; }
    sleep 0.05
  done
  fail "$1 did not end within 30 s of being asked to: $(ps -o pid=,stat=,wchan=,args= -p "$2" 2>/dev/null)"
  kill -KILL "$2" 2>/dev/null
  wait "$2" 2>/dev/null
}
end_process "the game" "$game"
# Fluxbox may hang in its own handler of the ending signal (on a futex); it keeps nothing in its
# home, which is the test's, so it is ended outright.
[ "$WM" != fluxbox ] || kill -KILL "$manager" 2>/dev/null
[ -z "${manager:-}" ] || end_process "$WM" "$manager"
exit "$failures"
INSIDE
chmod +x "$work/inside.sh"

cd "$work"
status=0
# A key held down longer than the server's repeat delay comes again: on a busy processor the
# tools' press and release can be that far apart, and a second F10 is a second game's end.
no_repeat="-ardelay 30000 -arinterval 30000"
# SCALE=2 takes the pictures at 200 % on a screen twice the size, and looks for the small-screen
# warning on screens that are large in device pixels but small in the windows' own: 1024 x 768
# and 800 x 600 are 512 x 384 and 400 x 300 at 200 %. The screens' sizes in device pixels, each
# with whether it is too small.
scale="${SCALE:-1}"
screens=("1024x768 0" "1024x480 1")
[ "$scale" = 1 ] || screens=("$((1024 * scale))x$((768 * scale)) 0" "1024x768 1" "800x600 1")
for screen in "${screens[@]}"; do
  read -r size small <<<"$screen"
  # -noreset: with no manager the server's only clients come and go, and a game connecting while
  # it resets after the last one left is refused ("could not connect to display").
  # shellcheck disable=SC2086 # the server's options, word by word
  kt_start_xvfb -screen 0 "${size}x24" -noreset $no_repeat
  # In a process group of its own, which ends whole with the round: the manager, the game, and
  # the bus with what it started.
  setsid env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM QT_SCALE_FACTOR="$scale" \
    KERBONA_EXE="$exe" WM="$wm" PROBE="$probe" HONOURS_HINTS="$honours_hints" SILENT="$silent" TITLED="$titled" SILENTWM="${SILENTWM:-}" BUTTONS="$buttons" SHOTS="$shots" \
    SMALL="$small" SCALE="$scale" SCREEN="$size" WARNING_ONLY="${WARNING_ONLY:-0}" "${bus[@]}" "$work/inside.sh" &
  round=$!
  kt_track_group "$round"
  wait "$round" || status=1
  kt_end_group "$round"
  kt_stop_xvfb
done
exit "$status"
