# What the accessibility tests share: a scratch folder that is the home of everything they run,
# the processes they start (ended last first, and with them whatever those started), a private X
# server and a private D-Bus session bus.
import os
import shutil
import signal
import subprocess
import tempfile
import time

procs = []
# Every process a test starts inherits this variable, naming the run's scratch folder: the
# sweep finds by it what the test's processes started in turn (the buses' own daemons, the
# services D-Bus activates, the speech modules), wherever they have been re-parented.
MARK = "KERBONA_A11Y_RUN"
_guard = None
_xservers = []  # (display number, pid) of each X server started


def scratch_folders(prefix):
    """A fresh scratch folder with its runtime (0700), home and work folders inside.

    From here on the test and all it starts have the scratch home and XDG folders, so nothing
    they run writes into the real home; a guard ends what is left if the test is killed."""
    scratch = tempfile.mkdtemp(prefix=prefix)
    runtime = os.path.join(scratch, "run")
    os.mkdir(runtime, 0o700)
    home = os.path.join(scratch, "home")
    os.mkdir(home)
    work = os.path.join(scratch, "work")
    os.mkdir(work)
    xdg = {"XDG_CONFIG_HOME": os.path.join(home, ".config"),
           "XDG_CACHE_HOME": os.path.join(home, ".cache"),
           "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
           "XDG_STATE_HOME": os.path.join(home, ".local", "state")}
    for folder in xdg.values():
        os.makedirs(folder)
    os.environ.update(xdg, HOME=home, XDG_RUNTIME_DIR=runtime, TMPDIR=scratch)
    os.environ[MARK] = scratch
    for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(sig, _on_signal)
    _start_guard(scratch)
    return scratch, runtime, home, work


def _on_signal(sig, frame):
    # The test's own clean-up (its finally) runs on the way out.
    raise SystemExit(128 + sig)


def _marked(scratch, spare):
    """The processes that carry this run's mark, but for the pids in spare."""
    want = f"{MARK}={scratch}".encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in spare:
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if want in f.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:  # gone, or not ours to read
            pass
    return found


def _alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def _sweep(scratch, spare):
    """Ends every process of the run: asked first, killed if it has not gone in 10 s."""
    pids = _marked(scratch, spare)
    for pid in pids:
        try:
            os.kill(pid, signal.SIGTERM)
        except OSError:
            pass
    end = time.monotonic() + 10
    while time.monotonic() < end and any(map(_alive, pids)):
        time.sleep(0.05)
    for pid in filter(_alive, pids):
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    for pid in pids:  # a child of the caller is reaped here, the others by their parents
        try:
            os.waitpid(pid, os.WNOHANG)
        except OSError:
            pass
    _drop_x_locks(_xservers)


def _drop_x_locks(servers):
    # A killed X server leaves its lock file and socket behind, which would hold its display.
    for display, pid in servers:
        lock = f"/tmp/.X{display}-lock"
        try:
            with open(lock) as f:
                owner = int(f.read().strip() or 0)
        except (OSError, ValueError):
            continue
        if owner == pid and not _alive(pid):
            for path in (lock, f"/tmp/.X11-unix/X{display}"):
                try:
                    os.unlink(path)
                except OSError:
                    pass


def _start_guard(scratch):
    """A process outside the test's tree that, once the test is gone however it went (CTest
    kills a test on its time-out with SIGKILL, together with its descendants), ends what is left
    of the run and removes its scratch folder. The test tells it of its X servers and of having
    cleaned up itself through a pipe whose end is the test's death."""
    global _guard
    r, w = os.pipe()
    child = os.fork()
    if child == 0:
        try:
            os.close(w)
            os.setsid()
            if os.fork():
                os._exit(0)
            null = os.open(os.devnull, os.O_RDWR)
            for fd in (0, 1, 2):
                os.dup2(null, fd)
            said = b""
            while True:
                chunk = os.read(r, 4096)
                if not chunk:
                    break
                said += chunk
            lines = said.decode().split("\n")
            _xservers[:] = [tuple(map(int, line.split()[1:])) for line in lines
                            if line.startswith("X ")]
            if "done" not in lines:
                _sweep(scratch, {os.getpid()})
                if not os.environ.get("KERBONA_KEEP_SCRATCH"):
                    shutil.rmtree(scratch, ignore_errors=True)
        finally:
            os._exit(0)
    os.close(r)
    os.waitpid(child, 0)
    _guard = w


def _tell_guard(line):
    if _guard is not None:
        os.write(_guard, (line + "\n").encode())


def start(args, **kw):
    p = subprocess.Popen(args, **kw)
    procs.append(p)
    return p


def cleanup(scratch):
    global _guard
    for p in reversed(procs):
        if p.poll() is None:
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
    _sweep(scratch, {os.getpid()})
    if os.environ.get("KERBONA_KEEP_SCRATCH"):
        print(f"scratch kept in {scratch}")
    else:
        shutil.rmtree(scratch, ignore_errors=True)
    if _guard is not None:
        _tell_guard("done")
        os.close(_guard)
        _guard = None


def start_xvfb(size):
    """A private X server of the given size ("WxH"); its display (":N"), or "" if it did not start."""
    r, w = os.pipe()
    xvfb = start(["Xvfb", "-displayfd", str(w), "-screen", "0", f"{size}x24", "-nolisten", "tcp",
                  "-noreset"], pass_fds=(w,), stdout=subprocess.DEVNULL,
                 stderr=subprocess.DEVNULL)
    os.close(w)
    with os.fdopen(r) as f:
        display = f.readline().strip()
    if not display:
        return ""
    _xservers.append((int(display), xvfb.pid))
    _tell_guard(f"X {display} {xvfb.pid}")
    return ":" + display


def start_session_bus(env):
    """A private D-Bus session bus; its address, or "" if it did not start."""
    # Its socket in the scratch runtime folder, not in /tmp, where a killed bus would leave it.
    folder = env.get("XDG_RUNTIME_DIR") or os.environ["XDG_RUNTIME_DIR"]
    bus = start(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                 "--address=unix:dir=" + folder],
                stdout=subprocess.PIPE, env=env, text=True)
    return bus.stdout.readline().strip()
