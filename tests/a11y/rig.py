# What the accessibility tests share: a scratch folder, the processes they start (ended last
# first), a private X server and a private D-Bus session bus.
import os
import shutil
import subprocess
import tempfile

procs = []


def scratch_folders(prefix):
    """A fresh scratch folder with its runtime (0700), home and work folders inside."""
    scratch = tempfile.mkdtemp(prefix=prefix)
    runtime = os.path.join(scratch, "run")
    os.mkdir(runtime, 0o700)
    home = os.path.join(scratch, "home")
    os.mkdir(home)
    work = os.path.join(scratch, "work")
    os.mkdir(work)
    return scratch, runtime, home, work


def start(args, **kw):
    p = subprocess.Popen(args, **kw)
    procs.append(p)
    return p


def cleanup(scratch):
    for p in reversed(procs):
        if p.poll() is None:
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
    if os.environ.get("KERBONA_KEEP_SCRATCH"):
        print(f"scratch kept in {scratch}")
    else:
        shutil.rmtree(scratch, ignore_errors=True)


def start_xvfb(size):
    """A private X server of the given size ("WxH"); its display (":N"), or "" if it did not start."""
    r, w = os.pipe()
    start(["Xvfb", "-displayfd", str(w), "-screen", "0", f"{size}x24", "-nolisten", "tcp",
           "-noreset"], pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    with os.fdopen(r) as f:
        display = f.readline().strip()
    return ":" + display if display else ""


def start_session_bus(env):
    """A private D-Bus session bus; its address, or "" if it did not start."""
    bus = start(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                stdout=subprocess.PIPE, env=env, text=True)
    return bus.stdout.readline().strip()
