// Times the game's start-up from outside against its floor and a bare window, in rotation.
//
// Usage: startup_probe [--files DIR] ROUNDS GAME FLOOR BARE [GAME_TITLE FLOOR_TITLE BARE_TITLE]
//        (titles "Kerbona", "floor" and "bare")
// Without --files the game's every run is a first start, with no files; with it every run's
// working directory gets a copy of DIR's files first (the everyday start, from current files;
// the other two read no files).
// Each round runs the three programs once, starting with a different one each round so that no
// program always follows the same other. Each run gets a fresh working directory and a fresh
// XDG_RUNTIME_DIR (the game writes its files there and takes its single-instance lock there).
// Two clocks run from the fork: to the MapNotify, on the root window, of the top-level window of
// the program's title, and to the first drawing into that window after it is mapped (the first
// XDamage report; Qt leaves the window's background to the client, so the server's map paints
// nothing). The child then paints for a moment and is ended with SIGTERM; its peak RSS comes
// from wait4. The figures are medians over the rounds, the ratios medians of each round's ratio,
// with the middle half of the rounds' ratios beside them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "probekit.h"

namespace {

using probekit::freshDir;
using probekit::ignoreErrors;
using probekit::named;
using probekit::nowMs;
using probekit::quantile;

struct Program {
    const char* name;  // in the output
    const char* exe;
    const char* title;
};

struct Run {
    double mapMs = 0;
    double frameMs = 0;
    long rssKb = 0;
};

constexpr double kTimeoutMs = 30000;

[[noreturn]] void fail(const char* what, const Program& p) {
    std::fprintf(stderr, "startup_probe: %s: %s\n", p.exe, what);
    std::exit(1);
}

// Copied into each run's working directory, where given.
const char* files = nullptr;

Run runOnce(Display* dpy, int damageEvent, const Program& p) {
    const std::string work = freshDir("probe", "work");
    const std::string runtime = freshDir("probe", "run");
    if (files)
        std::filesystem::copy(files, work);

    const double start = nowMs();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (child == 0) {
        if (chdir(work.c_str()) != 0)
            _exit(126);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        execl(p.exe, p.exe, static_cast<char*>(nullptr));
        _exit(127);
    }

    Run run;
    Window target = None;
    while (run.frameMs == 0) {
        if (!XPending(dpy)) {
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child)
                fail("ended before its first frame", p);
            if (nowMs() - start > kTimeoutMs) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                fail("no first frame within 30 s", p);
            }
            pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
            poll(&fd, 1, 50);
            if (!XPending(dpy))
                continue;
        }
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == CreateNotify) {
            // Watched from its creation, before it can draw anything.
            XDamageCreate(dpy, ev.xcreatewindow.window, XDamageReportNonEmpty);
        } else if (ev.type == MapNotify && target == None && named(dpy, ev.xmap.window, p.title)) {
            run.mapMs = nowMs() - start;
            target = ev.xmap.window;
        } else if (ev.type == damageEvent + XDamageNotify) {
            const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(ev);
            if (target != None && d.drawable == target)
                run.frameMs = nowMs() - start;
            // Reported once until emptied: empty it, so the next drawing reports again.
            XDamageSubtract(dpy, d.damage, None, None);
        }
    }
    // Let the first frames be painted before the peak memory is taken.
    usleep(300 * 1000);
    kill(child, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.rssKb = usage.ru_maxrss;
    // Its windows, and the damage watching them, are gone with it.
    XSync(dpy, True);

    std::filesystem::remove_all(work);
    std::filesystem::remove_all(runtime);
    return run;
}

double median(const std::vector<double>& v) {
    return quantile(v, 0.5);
}

// The median of the rounds' ratios, and the middle half of them.
void printRatio(const char* name, const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> r;
    for (std::size_t i = 0; i < a.size(); ++i)
        r.push_back(a[i] / b[i]);
    std::printf("%s %.3f (middle half %.3f-%.3f)\n", name, median(r), quantile(r, 0.25),
                quantile(r, 0.75));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], "--files") == 0) {
        files = argv[2];
        argv[2] = argv[0];
        argv += 2;
        argc -= 2;
    }
    if (argc != 5 && argc != 8) {
        std::fprintf(stderr,
                     "usage: %s [--files DIR] ROUNDS GAME FLOOR BARE [GAME_TITLE FLOOR_TITLE "
                     "BARE_TITLE]\n",
                     argv[0]);
        return 2;
    }
    const int rounds = std::max(1, std::atoi(argv[1]));
    const std::array<Program, 3> programs{{
        {"kerbona", argv[2], argc == 8 ? argv[5] : "Kerbona"},
        {"floor", argv[3], argc == 8 ? argv[6] : "floor"},
        {"bare", argv[4], argc == 8 ? argv[7] : "bare"},
    }};
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "startup_probe: cannot open the display\n");
        return 1;
    }
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
        std::fprintf(stderr, "startup_probe: the X server has no DAMAGE extension\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    // Top-level windows are the root's children: their creation and map arrive here.
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    XSync(dpy, False);

    // One unmeasured run of each warms the page cache and the font cache.
    for (const Program& p : programs)
        runOnce(dpy, damageEvent, p);

    std::array<std::vector<double>, 3> map, frame, rss;
    for (int round = 0; round < rounds; ++round) {
        std::array<Run, 3> runs;
        for (int k = 0; k < 3; ++k) {
            const int i = (round + k) % 3;
            runs[i] = runOnce(dpy, damageEvent, programs[i]);
        }
        std::printf("round %2d ", round + 1);
        for (int i = 0; i < 3; ++i) {
            map[i].push_back(runs[i].mapMs);
            frame[i].push_back(runs[i].frameMs);
            rss[i].push_back(double(runs[i].rssKb));
            std::printf("  %s %.1f/%.1f ms %ld KiB", programs[i].name, runs[i].mapMs,
                        runs[i].frameMs, runs[i].rssKb);
        }
        std::printf("\n");
        std::fflush(stdout);
    }

    const struct {
        const char* figure;
        const char* unit;
        int decimals;
        const std::array<std::vector<double>, 3>& values;
    } figures[] = {{"map", "ms", 1, map}, {"frame", "ms", 1, frame}, {"rss", "kib", 0, rss}};
    for (const auto& f : figures) {
        for (int i = 0; i < 3; ++i)
            std::printf("startup.%s.%s_%s %.*f\n", f.figure, programs[i].name, f.unit, f.decimals,
                        median(f.values[i]));
        const std::string name = std::string("startup.") + f.figure + ".ratio_to_";
        printRatio((name + "floor").c_str(), f.values[0], f.values[1]);
        printRatio((name + "bare").c_str(), f.values[0], f.values[2]);
    }
    XCloseDisplay(dpy);
    return 0;
}
