#!/usr/bin/python3
# Reads the real game from outside through AT-SPI, as a screen reader does: a private X server,
# a private D-Bus session with its accessibility bus, the game, pyatspi, and keys from xdotool.
import os
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no byte-code cache in the source tree
import rig  # noqa: E402
from rig import start  # noqa: E402

SKIP = 77
failures = []


def skip(reason):
    print(f"SKIPPED: {reason}")
    sys.exit(SKIP)


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


GAME = os.environ.get("KERBONA_EXE") or skip("KERBONA_EXE is not set")
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
for tool in ("Xvfb", "dbus-daemon", "xdotool"):
    if not shutil.which(tool):
        skip(f"no {tool} on this machine")
if not os.path.exists(LAUNCHER):
    skip("no at-spi-bus-launcher (Debian package at-spi2-core)")

scratch, runtime, home, work = rig.scratch_folders("kerbona-a11y.")


# One D-Bus session and accessibility bus serve every run: the reader (libatspi) keeps the first
# bus it connects to for the life of this process. Each run has its own X server.
session = {}


def start_session(size):
    """An X server of the given size ("WxH") on the script's bus; returns the environment."""
    env = dict(os.environ)
    for k in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"):
        env.pop(k, None)
    # The scratch home, XDG folders and runtime folder come from rig.scratch_folders.
    env.update(QT_QPA_PLATFORM="xcb", NO_AT_BRIDGE="0", GTK_MODULES="")
    env["DISPLAY"] = rig.start_xvfb(size)
    if not env["DISPLAY"]:
        skip("Xvfb did not start")
    if "address" not in session:
        address = rig.start_session_bus(env)
        if not address:
            skip("no private D-Bus session bus could start")
        session["address"] = address
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        start([LAUNCHER, "--launch-immediately"], env=env, stdout=subprocess.DEVNULL,
              stderr=subprocess.DEVNULL)
        os.environ.update(env)
        try:
            import gi
            gi.require_version("Atspi", "2.0")
            from gi.repository import Atspi, GLib  # noqa: F401
            import pyatspi
        except (ImportError, ValueError) as e:
            skip(f"no pyatspi (Debian package python3-pyatspi): {e}")
        session["pyatspi"] = pyatspi
    env["DBUS_SESSION_BUS_ADDRESS"] = session["address"]
    return env


def start_game(env, cwd, **kw):
    """The game in cwd, and its application on the bus once it is there (None after 30 s)."""
    pyatspi = session["pyatspi"]
    genv = dict(env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    game = start([GAME], cwd=cwd, env=genv, stdout=subprocess.DEVNULL, **kw)
    desktop = pyatspi.Registry.getDesktop(0)
    app = None
    deadline = time.time() + 30
    while time.time() < deadline and app is None and game.poll() is None:
        for i in range(desktop.childCount):
            a = desktop.getChildAtIndex(i)
            try:
                if a is not None and a.name == "Kerbona" and a.get_process_id() == game.pid:
                    app = a
            except Exception:  # an application that has just left the bus
                pass
        time.sleep(0.1)
    return game, app


def main():
    env = start_session("1024x768")
    pyatspi = session["pyatspi"]
    # Ten empty places: any score ranks, so the name entry opens too.
    record = b"\x05- - -" + bytes(15) + b"\x01\x0a" + bytes(5)
    with open(os.path.join(work, "HISCORE.DAT"), "wb") as f:
        f.write(record * 10)
    game, app = start_game(env, work, stderr=subprocess.PIPE)
    if app is None:
        skip("the game did not appear on the accessibility bus (no bus, or no AT-SPI bridge)")
    return pyatspi, app, game, env


def xdo(env, *args):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True).stdout


def walk(acc):
    yield acc
    for i in range(acc.childCount):
        c = acc.getChildAtIndex(i)
        if c is not None:
            yield from walk(c)


def find(root, role=None, name=None):
    for a in walk(root):
        if (role is None or a.getRoleName() == role) and (name is None or a.name == name):
            return a
    return None


def has(acc, state):
    return acc.getState().contains(state)


class Events:
    def __init__(self, pyatspi, *more):
        from gi.repository import GLib
        self.ctx = GLib.MainContext.default()
        self.seen = []
        pyatspi.Registry.registerEventListener(
            self.on, "object:state-changed:focused", "object:property-change:accessible-name",
            *more)

    def on(self, e):
        try:
            name = e.source.name
            role = e.source.getRoleName()
        except Exception:  # the source may be gone already
            name, role = None, None
        self.seen.append((e.type, role, name, e.detail1))

    def drain(self):
        while self.ctx.pending():
            self.ctx.iteration(False)

    def wait(self, test, seconds=10):
        end = time.time() + seconds
        while time.time() < end:
            while self.ctx.pending():
                self.ctx.iteration(False)
            if any(test(*e) for e in self.seen):
                return True
            time.sleep(0.02)
        return False


def place(row, col):
    return "ABCDEFGHIJ"[col - 1] + str(row)


def read_board(app):
    board = find(app, "panel", "Tábla")
    check(board is not None, "the board is on the bus as a panel named 'Tábla'")
    if board is None:
        return None, {}
    check(board.childCount == 100, f"the board has 100 squares (bus: {board.childCount})")
    names = {}
    for i in range(board.childCount):
        sq = board.getChildAtIndex(i)
        names[(i // 10 + 1, i % 10 + 1)] = (sq.name, sq.getRoleName(), sq)
    wrong = [n for (r, c), (n, role, _) in names.items()
             if not n.startswith(place(r, c) + ", ") or role != "push button"]
    check(not wrong, f"every square is a push button named for its place, in reading order {wrong[:3]}")
    return board, names


def main_window_checks(pyatspi, app, env):
    frame = find(app, "frame", "Kerbona")
    check(frame is not None, "the main window is a frame named 'Kerbona'")
    board, names = read_board(app)
    knights = [(rc, n) for rc, (n, _, _) in names.items() if ", huszár, 1. lépés" in n]
    check(len(knights) == 1, f"one square holds the knight at move 1: {knights}")
    check(find(app, "label", "Pontszám: 0") is not None, "the score label reads 'Pontszám: 0'")
    check(find(app, "label", "Idő: 00:00") is not None, "the clock label reads 'Idő: 00:00'")
    if not knights:
        return
    (row, col), _ = knights[0]
    knight = names[(row, col)][2]
    check(has(knight, pyatspi.STATE_PRESSED), "the knight's square is pressed")

    events = Events(pyatspi)
    wid = xdo(env, "search", "--name", "^Kerbona$").split()
    # With no window manager the game gives its window the focus itself as it shows.
    focused_at_once = has(knight, pyatspi.STATE_FOCUSED)
    xdo(env, "windowfocus", "--sync", wid[0])
    check(focused_at_once or
          events.wait(lambda t, role, n, d: t.startswith("object:state-changed:focused") and d == 1
                      and n == knights[0][1]),
          "the knight's square gets the focus when the window does: " + repr(events.seen[-3:]))
    check(has(knight, pyatspi.STATE_FOCUSED), "the knight's square is focused")
    focused = [(a.getRoleName(), a.name) for a in walk(app) if has(a, pyatspi.STATE_FOCUSED)]
    check(focused == [("push button", knights[0][1])],
          f"the knight's square is the one focused object in the game: {focused}")
    table_checks(app)
    # To a square in reach: two rows up or down, one column to the side, whichever is on the board.
    target = next((row + dr, col + dc) for dr, dc in ((2, 1), (2, -1), (-2, 1), (-2, -1))
                  if 1 <= row + dr <= 10 and 1 <= col + dc <= 10)
    del events.seen[:]
    keys = (["Down"] * 2 if target[0] > row else ["Up"] * 2) + (["Right"] if target[1] > col else ["Left"])
    for k in keys:
        xdo(env, "key", k)
    want = place(*target)
    check(events.wait(lambda t, role, n, d: t.startswith("object:state-changed:focused") and d == 1
                      and n and n.startswith(want + ", ")),
          f"the focus arrives on {want} after the arrows: " + repr(events.seen[-4:]))
    del events.seen[:]
    xdo(env, "key", "space")
    check(events.wait(lambda t, role, n, d: t.startswith("object:property-change:accessible-name")
                      and n == f"{want}, huszár, 2. lépés"),
          f"Space moves the knight and the bus hears '{want}, huszár, 2. lépés': " + repr(events.seen[-6:]))
    check(events.wait(lambda t, role, n, d: t.startswith("object:property-change:accessible-name")
                      and n and n.startswith("Pontszám: ") and n != "Pontszám: 0"),
          "the score's new name reaches the bus: " + repr(events.seen[-6:]))
    check(events.wait(lambda t, role, n, d: t.startswith("object:property-change:accessible-name")
                      and n == f"{place(row, col)}, 1. lépés"),
          "the knight's old square is renamed on the bus")
    check(events.wait(lambda t, role, n, d: t.startswith("object:property-change:accessible-name")
                      and n == "Idő: 00:01", 5),
          "the clock's next second reaches the bus")


def table_checks(app):
    """The best results: a named table whose column headers are the headings of its first row."""
    table = find(app, "table", "Legjobb eredmények")
    check(table is not None, "the best results are a table named 'Legjobb eredmények'")
    if table is None:
        return
    t = table.queryTable()
    headings = [t.getAccessibleAt(0, c).name for c in range(t.nColumns)]
    headers = [t.getColumnDescription(c) for c in range(t.nColumns)]
    header_cells = [t.getColumnHeader(c) for c in range(t.nColumns)]
    header_names = [h.name if h is not None else None for h in header_cells]
    check(all(headings[1:]) and headers == headings and header_names == headings,
          f"its column headers are its headings {headings} (descriptions {headers}, "
          f"headers {header_names})")
    places = [t.getRowDescription(r) for r in range(1, t.nRows)]
    check(places == [t.getAccessibleAt(r, 0).name for r in range(1, t.nRows)],
          f"its row headers are the places {places}")


# Each dialog the keys open, as the bus shows it: its controls, each with a name, then closed.
# The game is paused first: the clock takes a point a second, and a score of 0 never ranks,
# however slow the build. Ending the game keeps the pause; the settings end it as they close.
DIALOGS = [
    ("z F10", "Gratula!", ["push button", "text"]),
    ("F10", "Vége a játéknak", ["push button"]),
    ("b", "Beállítások", ["push button", "check box", "spin button", "slider", "radio button"]),
    ("alt+s n", "Kerbona névjegye", ["push button"]),
    ("alt+e t", "Lista törlése", ["push button"]),
]


def menu_open(pyatspi, app):
    return any(a.getRoleName() == "popup menu" and has(a, pyatspi.STATE_SHOWING) for a in walk(app))


def dialog_checks(pyatspi, app, env, dialogs, close="Return"):
    for keys, title, roles in dialogs:
        keys = keys.split()
        for i, k in enumerate(keys):
            xdo(env, "key", k)
            if k.startswith("alt+") and i + 1 < len(keys):
                # The menu's letter goes to the menu only once the menu is open; a window just
                # given back its focus may not take the menu key yet, so it is typed again.
                for _ in range(5):
                    end = time.time() + 2
                    while time.time() < end and not menu_open(pyatspi, app):
                        time.sleep(0.05)
                    if menu_open(pyatspi, app):
                        break
                    xdo(env, "key", k)
        dialog = None
        end = time.time() + 10
        resend = time.time() + 1
        while dialog is None and time.time() < end:
            dialog = find(app, "dialog", title)
            time.sleep(0.05)
            # A menu is on the bus a moment before it takes the keyboard: a letter typed in
            # that moment is lost, so type it again while the menu stays open.
            if dialog is None and len(keys) > 1 and time.time() > resend and menu_open(
                    pyatspi, app):
                xdo(env, "key", keys[-1])
                resend = time.time() + 1
        check(dialog is not None, f"'{title}' is on the bus as a dialog")
        if dialog is None:
            continue
        controls = [a for a in walk(dialog) if a.getRoleName() in roles]
        seen = sorted({a.getRoleName() for a in controls})
        check(seen == sorted(roles), f"'{title}' shows its {roles} (bus: {seen})")
        unnamed = [a.getRoleName() for a in controls if not a.name.strip()]
        check(not unnamed, f"every control of '{title}' has a name {unnamed}")
        wid = xdo(env, "search", "--name", f"^{title}$").split()
        if wid:
            xdo(env, "windowfocus", "--sync", wid[0])
        xdo(env, "key", close)
        end = time.time() + 10
        while time.time() < end and has(dialog, pyatspi.STATE_SHOWING):
            time.sleep(0.05)
        check(not has(dialog, pyatspi.STATE_SHOWING), f"'{title}' closes")
        main = xdo(env, "search", "--name", "^Kerbona$").split()
        if main:
            xdo(env, "windowfocus", "--sync", main[0])


# The warning's texts, in reading order, with the size as the game writes it.
SMALL_SCREEN = "640x480"
WARNING_TEXTS = [
    "A programnak legalább 800x600-as képernyőfelbontásra van szüksége.",
    "Jelenlegi képernyőfelbontás:",
    "640 x 480",
    "Ha úgy dönt, hogy mégis futtatja a programot, előfordulhat, hogy az ablak bizonyos",
    "részei nem, vagy nem teljesen látszódnak. Folytatja?",
]


def is_main_window(role, name):
    return role == "frame" and name == "Kerbona"


def small_screen_checks(pyatspi):
    """A run on a screen below 800 x 600: the warning, read and answered "&Nem" by keys."""
    env = start_session(SMALL_SCREEN)
    cwd = os.path.join(scratch, "small")
    os.mkdir(cwd)
    # Listening before the game starts, so the warning's first focus and every window are heard.
    events = Events(pyatspi, "window:create", "window:activate", "object:state-changed:showing")
    log = open(os.path.join(scratch, "small.err"), "w+")
    game, app = start_game(env, cwd, stderr=log)
    check(app is not None, f"the game on a {SMALL_SCREEN} screen is on the bus")
    if app is None:
        return
    # Qt lists the main window as a hidden frame from the start: the warning's X window is made
    # with it as its owner. Appearing means being shown or announced as a window.
    main_seen = []

    def look():
        events.drain()
        main_seen.extend(e for e in events.seen if is_main_window(e[1], e[2]))
        main_seen.extend(("tree", a.getRoleName(), a.name) for a in walk(app)
                         if is_main_window(a.getRoleName(), a.name)
                         and (has(a, pyatspi.STATE_SHOWING) or has(a, pyatspi.STATE_VISIBLE)))

    dialog = None
    end = time.time() + 30
    while time.time() < end and game.poll() is None:
        look()
        dialog = find(app, "dialog", "Hiba")
        if dialog is not None and has(dialog, pyatspi.STATE_SHOWING):
            break
        dialog = None
        time.sleep(0.05)
    check(dialog is not None, "the warning is on the bus as a showing dialog named 'Hiba'")
    if dialog is None:
        return
    kids = list(walk(dialog))[1:]
    buttons = sorted(a.name for a in kids if a.getRoleName() == "push button")
    check(buttons == ["Igen", "Nem"], f"its push buttons are 'Igen' and 'Nem' (bus: {buttons})")
    for a in kids:
        if a.getRoleName() == "push button":
            try:
                keys = a.queryAction().getKeyBinding(0)
            except NotImplementedError:
                keys = ""
            letter = a.name[0]
            check(letter.lower() in keys.lower(),
                  f"the button '{a.name}' gives its access key {letter} (bus: {keys!r})")
    texts = [a.name.strip() for a in kids if a.getRoleName() == "label"]
    check(texts == WARNING_TEXTS, f"its labels read, in order, {WARNING_TEXTS} (bus: {texts})")
    pictures = [(a.name, a.description) for a in kids if a.getRoleName() == "image"]
    check(all(n.strip() for n, _ in pictures),
          f"its picture, where the bus shows one, has a name (bus: {pictures})")
    unnamed = [a.getRoleName() for a in kids if not a.name.strip()]
    check(not unnamed, f"every control of the warning has a name {unnamed}")

    check(events.wait(lambda t, role, n, d: t.startswith("object:state-changed:focused")
                      and d == 1 and role == "push button" and n == "Nem", 30),
          "the focus is on 'Nem' when the warning appears: "
          + repr([e for e in events.seen if e[0].startswith("object:state-changed:focused")][-4:]))
    nem = find(dialog, "push button", "Nem")
    check(nem is not None and has(nem, pyatspi.STATE_FOCUSED), "'Nem' is focused")
    # No window manager here: the keys go to the window that holds the X input focus.
    wid = xdo(env, "search", "--name", "^Hiba$").split()
    check(len(wid) == 1, f"the warning is one X window named 'Hiba' ({wid})")
    if wid:
        xdo(env, "windowfocus", "--sync", wid[0])
    look()
    # "&Nem" is Alt+N; the game ends without opening its main window.
    xdo(env, "key", "alt+n")
    try:
        code = game.wait(60)
    except subprocess.TimeoutExpired:
        code = None
    log.seek(0)
    check(code == 0, f"Alt+N ends the game with status 0 (status {code})"
          + ("" if code == 0 else "\n" + log.read()[-3000:]))
    # The game's last events are in before the bus lets it go.
    desktop = pyatspi.Registry.getDesktop(0)
    end = time.time() + 30
    while time.time() < end and app in [desktop.getChildAtIndex(i)
                                        for i in range(desktop.childCount)]:
        events.drain()
        time.sleep(0.05)
    events.drain()
    main_seen.extend(e for e in events.seen if is_main_window(e[1], e[2]))
    check(not main_seen, f"no main window ever appears on the bus {main_seen[:3]}")


if __name__ == "__main__":
    try:
        pyatspi, app, game, env = main()
        main_window_checks(pyatspi, app, env)
        dialog_checks(pyatspi, app, env, DIALOGS)
        # The first copy goes, so the second run is a copy of its own and not a raise request.
        game.terminate()
        try:
            game.wait(30)
        except subprocess.TimeoutExpired:
            game.kill()
            game.wait()
        small_screen_checks(pyatspi)
    finally:
        rig.cleanup(scratch)
    if failures:
        print(f"{len(failures)} failure(s)")
        sys.exit(1)
    print("all passed")
