#!/usr/bin/python3
# What a blind player hears: the real screen reader, Orca, against the game, played by keys, and
# judged by what Orca says it spoke in its own debug log. A private X server, D-Bus session and
# accessibility bus, a PulseAudio null sink that speech-dispatcher (espeak-ng) speaks into, and
# the game's windows with chance from a script (a11y_scripted_game).
import json
import os
import re
import shutil
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True  # no byte-code cache in the source tree
import rig  # noqa: E402
from rig import start  # noqa: E402

SKIP = 77
failures = []


def skip(reason):
    print(f"SKIPPED: {reason}")
    sys.exit(SKIP)


class Broken(Exception):
    """A part that is installed but does not work: a failure, not a reason to skip."""


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


GAME = os.path.abspath(os.environ.get("KERBONA_SCRIPTED_GAME")
                       or skip("KERBONA_SCRIPTED_GAME is not set"))
HERE = os.path.dirname(os.path.abspath(__file__))
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
ESPEAK_MODULE = "/usr/lib/speech-dispatcher-modules/sd_espeak-ng"
for tool in ("orca", "speech-dispatcher"):
    if not shutil.which(tool):
        skip(f"no {tool} on this machine (Debian packages orca, speech-dispatcher)")
if not os.path.exists(ESPEAK_MODULE):
    skip("no espeak-ng voice for speech-dispatcher (Debian package speech-dispatcher-espeak-ng)")
for tool in ("Xvfb", "dbus-daemon", "xdotool", "xprop", "pulseaudio", "parec", "openbox"):
    if not shutil.which(tool):
        skip(f"no {tool} on this machine")
if not os.path.exists(LAUNCHER):
    skip("no at-spi-bus-launcher (Debian package at-spi2-core)")

# The knight opens on E5 (row 5, column 5); the first removal takes F6, the second H6; the next
# games open on C3 and then H8; after them the draws go 1, 2, ...: B1 opens the fourth game.
DRAWS = "5 5 6 6 6 8 3 3 8 8"

scratch, runtime, home, work = rig.scratch_folders("kerbona-orca.")
LOG = os.path.join(scratch, "orca.log")


def wait_for(test, seconds, what, proc=None):
    """Polls test until it holds; a server that has exited will never make it hold."""
    end = time.time() + seconds
    while time.time() < end and (proc is None or proc.poll() is None):
        if test():
            return True
        time.sleep(0.05)
    if test():
        return True
    raise Broken(what if proc is None or proc.poll() is None else f"{what} (it exited)")


def environment():
    env = {k: v for k, v in os.environ.items()
           if k not in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
                        "SPEECHD_ADDRESS", "PULSE_SERVER", "QT_QPA_PLATFORM", "DISPLAY")}
    # The scratch home, XDG folders and runtime folder come from rig.scratch_folders.
    env.update(NO_AT_BRIDGE="0", GTK_MODULES="")
    env["DISPLAY"] = rig.start_xvfb("1024x768")
    if not env["DISPLAY"]:
        raise Broken("Xvfb did not start")
    # A window manager gives the focus back to the game when a dialog closes, as on a desktop.
    wm = start(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
               stderr=subprocess.DEVNULL)
    wait_for(lambda: "window id" in subprocess.run(
        ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True,
        text=True).stdout, 60, "openbox did not start", wm)
    address = rig.start_session_bus(env)
    if not address:
        raise Broken("no private D-Bus session bus could start")
    env["DBUS_SESSION_BUS_ADDRESS"] = address
    start([LAUNCHER, "--launch-immediately"], env=env, stdout=subprocess.DEVNULL,
          stderr=subprocess.DEVNULL)

    # The sound server: one null sink, which speech-dispatcher's espeak-ng speaks into.
    pulse_socket = os.path.join(runtime, "pulse.socket")
    pulse_log = open(os.path.join(scratch, "pulse.log"), "w")
    pulse = start(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                   "--disable-shm=yes", "--use-pid-file=no",
                   "--load=module-null-sink sink_name=speech",
                   f"--load=module-native-protocol-unix socket={pulse_socket} auth-anonymous=1"],
                  env=env, stdout=pulse_log, stderr=subprocess.STDOUT)
    wait_for(lambda: os.path.exists(pulse_socket), 60, "no sound server could start", pulse)
    env["PULSE_SERVER"] = "unix:" + pulse_socket
    # What reaches the sink, kept to show that the voice really spoke.
    start(["parec", "--device=speech.monitor", "--raw", "--format=s16le", "--rate=16000",
           "--channels=1", "--latency-msec=50", os.path.join(scratch, "voice.raw")], env=env,
          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    # speech-dispatcher with espeak-ng in Hungarian, on a socket of its own.
    conf = os.path.join(scratch, "speechd")
    shutil.copytree("/etc/speech-dispatcher", conf, symlinks=False)
    with open(os.path.join(conf, "speechd.conf"), "a") as f:
        f.write('\nAudioOutputMethod "pulse"\nDefaultModule espeak-ng\nDefaultLanguage "hu"\n'
                'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n')
    speech_socket = os.path.join(runtime, "speechd.sock")
    speechd = start(["speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir", conf,
                     "--communication-method", "unix_socket", "--socket-path", speech_socket,
                     "--log-dir", scratch, "--pid-file", os.path.join(scratch, "speechd.pid")],
                    env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # It probes every speech module installed before it listens, which is slow on a busy machine.
    wait_for(lambda: os.path.exists(speech_socket), 60, "speech-dispatcher did not start", speechd)
    env["SPEECHD_ADDRESS"] = "unix_socket:" + speech_socket
    return env


def orca_settings(prefs):
    """Orca's defaults (key echo too), speaking Hungarian through espeak-ng, without braille."""
    os.makedirs(prefs)
    voice = {"established": True, "family": {"name": "hungarian", "lang": "hu", "dialect": "",
                                             "variant": None}}
    general = {"speechServerFactory": "orca.speechdispatcherfactory",
               "speechServerInfo": ["espeak-ng", "espeak-ng"],
               "voices": {"default": voice}, "enableSpeech": True, "enableBraille": False,
               "enableSound": False, "profile": ["Default", "default"]}
    prefs_json = {"general": general, "pronunciations": {}, "keybindings": {},
                  "profiles": {"default": {"profile": ["Default", "default"],
                                           "pronunciations": {}, "keybindings": {}}}}
    with open(os.path.join(prefs, "user-settings.conf"), "w") as f:
        json.dump(prefs_json, f)


# "12:41:55.655508 - SPEECH OUTPUT: 'F7, huszár, 2. lépés'None": the text, then the voice.
SPOKEN = re.compile(r"^(\d\d):(\d\d):(\d\d\.\d+) - SPEECH OUTPUT: '(.*?)' ?(?:None|\{.*\})$")


class Orca:
    def __init__(self, env):
        prefs = os.path.join(scratch, "orca-prefs")
        orca_settings(prefs)
        # Orca writes its log through a buffer of its own; to a terminal it writes each line as
        # it goes, so the log is a pseudo-terminal read as Orca writes it.
        master, slave = os.openpty()
        self.lines = []
        self.lock = threading.Lock()
        self.proc = start(["/usr/bin/python3", os.path.join(HERE, "run_orca.py"), prefs,
                           os.ttyname(slave)],
                          env=env, stdout=subprocess.DEVNULL,
                          stderr=open(os.path.join(scratch, "orca.err"), "w"))
        # The slave stays open here too: with none open, reading the master fails.
        self.slave = slave
        threading.Thread(target=self._pump, args=(master,), daemon=True).start()
        self.read = 0

    def _pump(self, master):
        pending = b""
        with open(LOG, "wb") as log:
            while True:
                try:
                    chunk = os.read(master, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                log.write(chunk)
                log.flush()
                pending += chunk
                *done, pending = pending.split(b"\n")
                with self.lock:
                    self.lines.extend(d.decode("utf-8", "replace").rstrip("\r") for d in done)

    def timed(self):
        """Every phrase Orca has spoken so far, in order, with the second of the day it began."""
        with self.lock:
            lines = list(self.lines)
        return [(int(m.group(1)) * 3600 + int(m.group(2)) * 60 + float(m.group(3)), m.group(4))
                for m in map(SPOKEN.search, lines) if m]

    def spoken(self):
        """Every phrase Orca has spoken so far, in order."""
        return [phrase for _, phrase in self.timed()]

    def mark(self):
        self.read = len(self.spoken())

    def since(self):
        return self.spoken()[self.read:]

    def wait(self, pattern, seconds=15):
        """The first phrase since the mark that matches, or None; the mark moves past it."""
        rx = re.compile(pattern)
        end = time.time() + seconds
        while time.time() < end:
            said = self.since()
            for i, phrase in enumerate(said):
                m = rx.search(phrase)
                if m:
                    self.read += i + 1
                    return m
            if self.proc.poll() is not None:
                return None
            time.sleep(0.05)
        return None


def xdo(env, *args):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True).stdout


def main():
    env = environment()
    orca = Orca(env)
    # Orca is ready when it has said it is on.
    if not orca.wait(r".", 60):
        raise Broken("Orca started but spoke nothing within a minute: "
                     + open(os.path.join(scratch, "orca.err")).read()[-500:])

    # The first place is taken by a high score, so a small one ranks second; 0 never ranks.
    def record(name, score):
        return bytes([len(name)]) + name + bytes(20 - len(name)) + bytes([1, 10, 0, 0, 0]) + \
            score.to_bytes(2, "little")
    with open(os.path.join(work, "HISCORE.DAT"), "wb") as f:
        f.write(record(b"Profi", 1000) + record(b"- - -", 0) * 9)

    genv = dict(env, KERBONA_DRAWS=DRAWS, QT_ACCESSIBILITY="1")
    # What Orca says from the game's start on: the window manager focuses the window as it maps,
    # and Orca may read the knight's square before the window is found here.
    orca.mark()
    start([GAME], cwd=work, env=genv, stdout=subprocess.DEVNULL,
          stderr=open(os.path.join(scratch, "game.err"), "w"))
    wid = []
    end = time.time() + 30
    while not wid and time.time() < end:
        wid = xdo(env, "search", "--name", "^Kerbona$").split()
        time.sleep(0.1)
    if not wid:
        raise Broken("the game's window did not appear: "
                     + open(os.path.join(scratch, "game.err")).read()[-500:])
    xdo(env, "windowfocus", "--sync", wid[0])
    play(env, orca)
    # Orca's echo of a key ends in a space ("escape "); two Escapes are two echoes.
    said = [p for p in orca.spoken() if not p.endswith(" ")]
    repeats = [p for p, q in zip(said, said[1:]) if p == q]
    check(not repeats, f"no phrase is spoken twice in a row: {repeats}")
    # The voice itself: seconds of sound, not silence, in the sink that speech-dispatcher plays to.
    with open(os.path.join(scratch, "voice.raw"), "rb") as f:
        raw = f.read()
    samples = memoryview(raw[:len(raw) // 2 * 2]).cast("h")
    # Hundredths of a second (160 samples at 16 kHz) with a sample louder than the noise floor.
    voiced = sum(1 for i in range(0, len(samples), 160)
                 if max(map(abs, samples[i:i + 160])) > 1000)
    check(voiced / 100 > 5, f"espeak-ng spoke into the sink: {voiced / 100:.1f} s of voice")
    print("Orca spoke, in order:")
    for phrase in orca.spoken():
        print("   ", phrase)


# Orca's own words beside the game's: its echo of a key ends in a space ("escape "), and on the
# way back from a dialog or a menu it names the window and the board it re-enters.
def orca_own(phrase):
    return phrase.endswith(" ") or phrase in ("Kerbona frame.", "Tábla panel.")


# The news of a tick, which comes whenever the clock says, not after a key: squares gone.
TICK_NEWS = re.compile(r"^[A-J]\d+(, [A-J]\d+)*, eltűnt$")
COLUMNS = "ABCDEFGHIJ"
JUMPS = ((1, 2), (2, 1), (-1, 2), (-2, 1), (1, -2), (2, -1), (-1, -2), (-2, -1))


def place(name):
    return int(name[1:]), COLUMNS.index(name[0]) + 1


def name_of(row, col):
    return f"{COLUMNS[col - 1]}{row}"


def possible_moves(knight, taken):
    """The free squares a knight's jump from knight, as the game names them, in its order."""
    row, col = place(knight)
    found = [(c, r) for dr, dc in JUMPS for r, c in [(row + dr, col + dc)]
             if 1 <= r <= 10 and 1 <= c <= 10 and name_of(r, c) not in taken]
    return ", ".join(name_of(r, c) for c, r in sorted(found))


class Listener:
    """What Orca says, judged strictly: after each key, the phrases expected in their order and
    nothing else of the game's (Orca's own key echo and names excepted). A phrase left over after
    one key's phrases is found at the next, which the game says after it; a final key closes."""

    def __init__(self, env, orca):
        self.env = env
        self.orca = orca
        self.cursor = orca.read  # the mark made before the game started
        self.times = {}
        self.gone = set()  # the squares of this game said to have gone

    def new_game(self):
        self.gone = set()

    def tick_news(self, phrase):
        """A removal's news: squares said to have gone, each for the first time in this game."""
        if not TICK_NEWS.match(phrase):
            return False
        places = set(phrase[:-len(", eltűnt")].split(", "))
        if places & self.gone:
            return False
        self.gone |= places
        return True

    def key(self, name):
        xdo(self.env, "key", name)

    def expect(self, patterns, what, seconds=15, ticks=True):
        """Waits for the patterns in order; every other phrase of the game's since the last
        expectation is a failure. With ticks, a removal's news may come between (the clock's)."""
        end = time.time() + seconds
        gone = set(self.gone)
        while True:
            self.gone = set(gone)
            said = self.orca.timed()[self.cursor:]
            matched, extras, used = [], [], 0
            for i, (when, phrase) in enumerate(said):
                if len(matched) < len(patterns) and re.search(patterns[len(matched)], phrase):
                    matched.append((when, phrase))
                    used = i + 1
                    if len(matched) == len(patterns):
                        break
                elif not orca_own(phrase) and not (ticks and self.tick_news(phrase)):
                    extras.append(phrase)
            done = len(matched) == len(patterns)
            if done or time.time() > end or self.orca.proc.poll() is not None:
                break
            time.sleep(0.05)
        for _, phrase in matched:
            if TICK_NEWS.match(phrase):
                self.gone |= set(phrase[:-len(", eltűnt")].split(", "))
        heard = [p for _, p in said]
        check(done and not extras,
              f"{what}: {patterns!r}" + ("" if done and not extras else
                                         f" (Orca spoke {heard[-8:]!r}; not expected: {extras!r})"))
        self.cursor += used if done else len(said)
        return matched if done else None

    def press(self, name, patterns, what, **kw):
        """A key, and exactly what it should make Orca say."""
        self.key(name)
        return self.expect(patterns if isinstance(patterns, list) else [patterns], what, **kw)

    def timed_key(self, name, pattern, what):
        """A key and its phrase, with the time from Orca's echo of the key to the phrase."""
        echo = re.escape(name) + " $"
        m = self.press(name, [echo, pattern], what)
        if m:
            self.times.setdefault(what, []).append(round((m[1][0] - m[0][0]) * 1000))

    def walk(self, keys, squares, what):
        """Arrow keys one at a time, each with the square it reaches."""
        for key, square in zip(keys, squares):
            self.press(key, "^" + square + r" push button\.$", f"{what}: {key} to {square}")


def play(env, orca):
    say = Listener(env, orca)
    say.expect([r"^E5, huszár, 1\. lépés push button"], "at the start, the knight's square", 30)
    say.press("l", "^Lehetséges lépések: " + possible_moves("E5", {"E5"}) + "$",
              "L at the start: the knight's moves")
    say.walk(["Down", "Down", "Right"],
             ["E6, szabad", "E7, szabad", r"F7, szabad, 2\. lehetséges lépés"], "the arrows")
    say.timed_key("space", r"^F7, huszár, 2\. lépés$", "a move")
    say.press("space", [r"^space $", r"^Szabálytalan lépés$"], "a refused move")
    taken = {"E5", "F7"}
    say.press("l", "^Lehetséges lépések: " + possible_moves("F7", taken) + "$",
              "L after a move, with hints on")
    say.press("p", r"^Pontszám: \d+, idő: 00:\d\d$", "P says the score and the time")
    say.walk(["Up"], ["F6, szabad"], "the focus frame")
    say.expect([r"^F6, eltűnt$"], "the removal of the square under the focus frame", 30,
               ticks=False)
    say.timed_key("F3", r"^Szünet$", "pause")
    say.timed_key("F3", r"^Folytatás, F6, eltűnt$", "resume")
    # The second removal takes H6, one of the knight's moves, away from the frame.
    say.expect([r"^H6, eltűnt$"], "the removal of one of the knight's moves", 30, ticks=False)
    taken |= {"F6", "H6"}
    say.press("l", "^Lehetséges lépések: " + possible_moves("F7", taken) + "$",
              "L after a removal")
    say.new_game()
    say.press("F2", [r"^F2 $", r"^C3, huszár, 1\. lépés push button\.$", r"^Új játék\.?$"],
              "F2, a new game: the knight's square, then that it is a new game")
    say.press("F10", [r"Vége a játéknak.*Elért pontszám: 0", r"^OK push button\.$"],
              "the end with no place, with its score")
    say.new_game()
    say.press("Return", r"^H8, huszár, 1\. lépés push button", "the next game, back on the board")
    say.walk(["Up", "Up", "Left"], ["H7, szabad", "H6, szabad", r"G6, szabad, 2\. lehetséges lépés"],
             "the arrows in the second game")
    say.timed_key("space", r"^G6, huszár, 2\. lépés$", "a move")
    # A second move: the score (4 + 5) stays above nothing for the seconds a slow machine takes.
    say.walk(["Up", "Up", "Left"], ["G5, szabad", "G4, szabad", r"F4, szabad, 3\. lehetséges lépés"],
             "the arrows to the next move")
    say.timed_key("space", r"^F4, huszár, 3\. lépés$", "a move")
    m = say.press("F10", [r"Gratula!.*\d+ ponttal feljutott a legjobbak listájára!.*Helyezés a listán: "
                          r"2\.", r"^Játékosnév text"], "a best result, with its score and its place")
    # The score the result went in with: 9 less a point for each second the clock has ticked.
    score = re.search(r"(\d+) ponttal", m[0][1]).group(1) if m else "9"
    say.new_game()
    say.press("Return", [r"^B1, huszár, 1\. lépés push button\.$",
                         r"^2\. hely a legjobbak listáján\.?$"],
              "the game after the best result, back on the board, with the new place")

    # Paused, the menu's pause item is read with its mark.
    say.timed_key("F3", r"^Szünet$", "pause")
    say.press("alt+t", r"^Új játék", "alt+t in a pause")
    time.sleep(0.3)
    say.press("Down", r"^Szünet / indítás checked\.$", "the pause item is checked in a pause")
    say.press("Escape", r"^Játék\.$", "Escape closes the menu onto its title")
    say.press("Escape", r"^B1, rejtve push button\.$", "the menu bar left, in a pause")
    say.timed_key("F3", r"^Folytatás, B1, huszár, 1\. lépés$", "resume")

    # Each menu opens with one Alt and letter and stays open: the next item is read on Down.
    menus = [("alt+t", "Új játék", "Szünet / indítás", "Játék"),
             ("alt+e", "Általános beállítások...", "Legjobbak listájának törlése...", "Beállítások"),
             ("alt+s", "Témakörök...", "Névjegy...", "Súgó")]
    for key, first, second, title in menus * 2:
        say.press(key, "^" + re.escape(first), f"{key} opens its menu on its first item")
        time.sleep(0.3)
        say.press("Down", "^" + re.escape(second), f"the menu of {key} is still open for Down")
        # Escape closes the menu onto its title in the menu bar, and Escape again leaves that.
        say.press("Escape", "^" + re.escape(title) + r"\.$", "Escape closes the menu onto its title")
        say.press("Escape", r"^B1, huszár, 1\. lépés push button\.$",
                  "the menu bar left, the focus is on the knight")

    # The settings: each change the player makes is said once, with its new value, by the
    # control that has the focus; the number boxes that follow the track bar stay quiet.
    say.press("F9", [r"^Beállítások dialog", r"^OK push button"], "F9 opens the settings")
    count = "Egyszerre eltüntetett mezők száma"
    say.press("Tab", [r"^ Nehézségi szint  panel\.$", "^" + count + r" 1 spin button\.$"],
              "Tab to the number of squares, in its group")
    for key, value in (("Up", 2), ("Up", 3), ("Down", 2), ("Down", 1)):
        say.press(key, f"^{value}\\.?$", f"{key} in the number of squares: {value}")
    seconds = "Másodpercek két eltüntetés között"
    say.press("Tab", "^" + seconds + r" 10 spin button\.$", "Tab to the seconds")
    for key, value in (("Down", 9), ("Down", 8), ("Up", 9), ("Up", 10)):
        say.press(key, f"^{value}\\.?$", f"{key} in the seconds: {value}")
    say.press("shift+Tab", "^" + count + r" 1 spin button\.$",
              "back on the number of squares: the value last said is the value it holds")
    say.press("Tab", "^" + seconds + r" 10 spin button\.$", "and on the seconds")
    say.press("Tab", [r"^Nehézségi szint slider 0\.$", r"^Balra könnyebb, jobbra nehezebb\.$"],
              "Tab to the track bar, with its description")
    for key, fields, secs in (("Right", 1, 9), ("Right", 1, 8), ("Left", 1, 9), ("Left", 1, 10)):
        say.press(key, f"^{fields} mező, {secs} másodpercenként$",
                  f"{key} on the track bar: {fields} squares every {secs} seconds")
    hints = "Lehetséges mezők automatikus felderítése és jelölése"
    say.press("Tab", "^" + hints + " check box checked", "Tab to the hints")
    say.press("space", [r"^space $", r"^not checked\.?$"], "space turns the hints off")
    # The name's text is selected as the focus comes; Orca says the selection before the field and
    # again after it. A plain Qt 6.4 line edit is read the same way, with the last letter left
    # out of the second ("Vendé selected."): Qt's, not the game's, so either is taken here.
    say.press("Tab", [r"^Vendég$", r"^selected$", r"^ Alapértelmezett játékosnév  panel\.$",
                      r"^Alapértelmezett játékosnév text\.$", r"^Vendég? selected\.$"],
              "Tab to the name")
    # A radio button is said as its group, its caption, then its state and role.
    say.press("Tab", [r"^Text unselected\.$", r"^ Kezdő lépés  panel\.$", r"^Számítógép\.$",
                      r"^selected radio button$"], "Tab to the first move")
    say.press("Up", [r"^Játékos\.$", r"^selected radio button$"],
              "Up chooses the player's first move, said once")
    say.press("Return", [r"^return $", r"^B1, huszár, 1\. lépés push button\.$"],
              "the settings closed, the focus is on the knight")

    # With the hints off, L still says the moves; the squares carry no numbers.
    say.press("l", "^Lehetséges lépések: " + possible_moves("B1", {"B1"}) + "$",
              "L with hints off")
    # The marks made before the hints went off stay until the next move, as on the screen.
    say.walk(["Down", "Down", "Right"],
             ["B2, szabad", "B3, szabad", r"C3, szabad, 2\. lehetséges lépés"],
             "the arrows with hints off")
    say.timed_key("space", r"^C3, huszár, 2\. lépés$", "a move")
    say.press("l", "^Lehetséges lépések: " + possible_moves("C3", {"B1", "C3"}) + "$",
              "L after a move, with hints off")
    # D5 is one of them, and carries no number now.
    say.walk(["Down", "Down", "Right"], ["C4, szabad", "C5, szabad", "D5, szabad"],
             "the arrows to a possible move with hints off")
    # The next game is the player's to open: the knight stands nowhere, and any square may start.
    say.new_game()
    say.press("F2", [r"^F2 $", r"^Új játék, D5, szabad$"], "F2, a game the player opens")
    say.press("l", r"^Lehetséges lépések: bármelyik mező$", "L before the first move")
    # E reads the best results as a table, row by row, each cell with its heading; Escape comes
    # back to the board.
    def row(place, name, points):
        return [f"^{place}\\.$", f"^Név: {re.escape(name)}\\.?$", f"^Pont: {points}\\.$",
                r"^Mód: 1 / 10\.$", r"^Idő: 00:\d\d\.$"]
    say.press("e", [r"^Legjobb eredmények\.$", r"^table with 11 rows 5 columns\.?$"]
              + row(1, "Profi", 1000), "E reads the table, from its selected row")
    say.press("Down", row(2, "Vendég", score), "Down in the table: the new result")
    for place in range(3, 11):
        say.press("Down", row(place, "- - -", 0), f"Down in the table: place {place}")
    say.press("Escape", r"^D5, szabad push button\.$", "Escape leaves the table")
    # About reads every line it shows.
    say.press("alt+s", r"^Témakörök", "alt+s opens the help menu")
    time.sleep(0.3)
    say.press("Down", r"^Névjegy", "Down to About")
    say.press("Return", [r"^Kerbona névjegye dialog Windows 95 / 98, Verzió: 1\.31 A Kerbona a "
                         r"Kerbona fejlesztőinek munkája\. Minden jog fenntartva\.$",
                         r"^OK push button\.$"], "About reads every line")
    say.press("Return", r"^D5, szabad push button\.$", "About closed, back on the board")
    # A last key closes: anything left over from the last key came before its phrase.
    say.press("p", r"^Pontszám: \d+, idő: \d\d:\d\d$", "P at the end")
    for what, times in say.times.items():
        print(f"key to speech, {what}: {times} ms")


if __name__ == "__main__":
    try:
        main()
    except Broken as e:
        check(False, str(e))
    finally:
        rig.cleanup(scratch)
    if failures:
        print(f"{len(failures)} failure(s)")
        sys.exit(1)
    print("all passed")
