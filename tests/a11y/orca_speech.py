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

# The knight opens on E5 (row 5, column 5); the first removal takes F6; the next games open on
# C3 and then H8.
DRAWS = "5 5 6 6 3 3 8 8"

scratch, runtime, home, work = rig.scratch_folders("kerbona-orca.")
LOG = os.path.join(scratch, "orca.log")


def wait_for(test, seconds, what):
    end = time.time() + seconds
    while time.time() < end:
        if test():
            return True
        time.sleep(0.05)
    raise Broken(what)


def environment():
    env = {k: v for k, v in os.environ.items()
           if k not in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
                        "SPEECHD_ADDRESS", "PULSE_SERVER", "QT_QPA_PLATFORM", "DISPLAY")}
    env.update(XDG_RUNTIME_DIR=runtime, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"),
               XDG_STATE_HOME=os.path.join(home, ".local", "state"), NO_AT_BRIDGE="0",
               GTK_MODULES="")
    env["DISPLAY"] = rig.start_xvfb("1024x768")
    if not env["DISPLAY"]:
        raise Broken("Xvfb did not start")
    # A window manager gives the focus back to the game when a dialog closes, as on a desktop.
    start(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
          stderr=subprocess.DEVNULL)
    wait_for(lambda: "window id" in subprocess.run(
        ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True,
        text=True).stdout, 20, "openbox did not start")
    address = rig.start_session_bus(env)
    if not address:
        raise Broken("no private D-Bus session bus could start")
    env["DBUS_SESSION_BUS_ADDRESS"] = address
    start([LAUNCHER, "--launch-immediately"], env=env, stdout=subprocess.DEVNULL,
          stderr=subprocess.DEVNULL)

    # The sound server: one null sink, which speech-dispatcher's espeak-ng speaks into.
    pulse_socket = os.path.join(runtime, "pulse.socket")
    pulse_log = open(os.path.join(scratch, "pulse.log"), "w")
    start(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes",
           "--use-pid-file=no", "--load=module-null-sink sink_name=speech",
           f"--load=module-native-protocol-unix socket={pulse_socket} auth-anonymous=1"],
          env=env, stdout=pulse_log, stderr=subprocess.STDOUT)
    wait_for(lambda: os.path.exists(pulse_socket), 20, "no sound server could start")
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
    start(["speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir", conf,
           "--communication-method", "unix_socket", "--socket-path", speech_socket,
           "--log-dir", scratch, "--pid-file", os.path.join(scratch, "speechd.pid")],
          env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for(lambda: os.path.exists(speech_socket), 20, "speech-dispatcher did not start")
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
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*?)' ?(?:None|\{.*\})$")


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

    def spoken(self):
        """Every phrase Orca has spoken so far, in order."""
        with self.lock:
            lines = list(self.lines)
        return [m.group(1) for m in map(SPOKEN.search, lines) if m]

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
    orca.mark()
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


def play(env, orca):
    def keys(*names):
        orca.mark()
        for k in names:
            xdo(env, "key", k)

    def heard(pattern, what, seconds=15):
        m = orca.wait(pattern, seconds)
        check(m is not None, f"{what}: {pattern!r} (Orca spoke {orca.since()[-4:]!r})")
        return m

    orca.mark()
    heard(r"^E5, huszár, 1\. lépés push button", "at the start, the knight's square")
    keys("Down", "Down", "Right")
    heard(r"^F7, szabad, 2\. lehetséges lépés push button", "the arrows reach F7")
    keys("space")
    heard(r"^F7, huszár, 2\. lépés$", "a move: the new square and the move number")
    keys("space")
    heard(r"^Szabálytalan lépés$", "a refused move")
    keys("p")
    heard(r"^Pontszám: \d+, idő: 00:\d\d$", "P says the score and the time")
    keys("Up")
    heard(r"^F6, szabad push button", "the focus frame on F6")
    heard(r"^F6, eltűnt$", "the removal of the square under the focus frame", 20)
    keys("F3")
    heard(r"^F3 ?$", "F3 reaches the screen reader as a key press (its key echo)")
    heard(r"^Szünet$", "F3 pauses")
    keys("F3")
    heard(r"^F3 ?$", "F3 again reaches the screen reader")
    heard(r"^Folytatás, F6, eltűnt$", "F3 again resumes")
    keys("F2")
    heard(r"^C3, huszár, 1\. lépés push button\.$", "F2, a new game: the knight's square")
    heard(r"^Új játék\.?$", "and, said with it, that it is a new game")
    keys("F10")
    heard(r"Vége a játéknak.*Elért pontszám: 0", "the end with no place, with its score")
    keys("Return")
    heard(r"H8, huszár, 1\. lépés", "the next game, back on the board")
    keys("Up", "Up", "Left")
    heard(r"^G6, szabad, 2\. lehetséges lépés push button", "the arrows reach G6")
    keys("space")
    heard(r"^G6, huszár, 2\. lépés$", "a move in the second game")
    # A second move: the score (4 + 5) stays above nothing for the seconds a slow machine takes.
    keys("Up", "Up", "Left")
    heard(r"^F4, szabad, 3\. lehetséges lépés push button", "the arrows reach F4")
    keys("space")
    heard(r"^F4, huszár, 3\. lépés$", "the next move")
    keys("F10")
    heard(r"Gratula!.*\d+ ponttal feljutott a legjobbak listájára!.*Helyezés a listán: 2\.",
          "a best result, with its score and its place")
    keys("Return")
    heard(r"huszár, 1\. lépés", "the game after the best result, back on the board")

    # Each menu opens with one Alt and letter and stays open: the next item is read on Down.
    menus = [("alt+t", "Új játék", "Szünet / indítás"),
             ("alt+e", "Általános beállítások...", "Legjobbak listájának törlése..."),
             ("alt+s", "Témakörök...", "Névjegy...")]
    for key, first, second in menus * 2:
        keys(key)
        heard("^" + re.escape(first), f"{key} opens its menu on its first item")
        time.sleep(0.3)
        keys("Down")
        heard("^" + re.escape(second), f"the menu of {key} is still open for Down")
        # Escape closes the menu onto its title in the menu bar, and Escape again leaves that.
        keys("Escape")
        knight = r"huszár, 1\. lépés push button"
        m = orca.wait(r"^(Játék|Beállítások|Súgó)\.$|" + knight, 10)
        if m and "huszár" not in m.group(0):
            keys("Escape")
            m = orca.wait(knight, 10)
        check(m is not None, "the menu closed, the focus is on the knight: " + repr(orca.since()[-4:]))

    # The settings pause the game while they are open; closed, the board is on view again and
    # the focus is on the knight's square as it is then.
    keys("F9")
    heard(r"Beállítások dialog", "F9 opens the settings")
    keys("Return")
    m = heard(r"huszár, 1\. lépés push button", "the settings closed, the focus is on the knight")
    check(m is not None and not any("rejtve" in p for p in orca.spoken()[-6:]),
          "no hidden square is read as the settings close: " + repr(orca.spoken()[-6:]))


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
