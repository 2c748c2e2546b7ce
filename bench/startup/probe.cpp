// Times exec-to-mapped and peak memory of the game against the bare window, alternating runs.
//
// Usage: startup_probe PAIRS GAME BARE [GAME_TITLE BARE_TITLE]   (titles "Kerbona" and "bare")
// Each run gets a fresh working directory and a fresh XDG_RUNTIME_DIR (the game writes its files
// there and takes its single-instance lock there). The clock stops at the MapNotify, on the
// root window, of the top-level window named "Kerbona" or "bare"; the child is then left to
// paint for a moment, ended with SIGTERM, and its peak RSS read from wait4.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Run {
    double ms = 0;
    long rssKb = 0;
};

double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

std::string freshDir(const char* tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kerbona-probe-").string();
    pattern += tag;
    pattern += "-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return buf.data();  // mkdtemp makes it 0700, as a runtime directory must be
}

bool named(Display* dpy, Window w, const char* name) {
    char* got = nullptr;
    bool same = false;
    if (XFetchName(dpy, w, &got) && got) {
        same = std::strcmp(got, name) == 0;
        XFree(got);
    }
    return same;
}

Run runOnce(Display* dpy, const char* exe, const char* windowName) {
    const std::string work = freshDir("work");
    const std::string runtime = freshDir("run");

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
        execl(exe, exe, static_cast<char*>(nullptr));
        _exit(127);
    }

    Run run;
    for (bool mapped = false; !mapped;) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == MapNotify && named(dpy, ev.xmap.window, windowName)) {
            run.ms = nowMs() - start;
            mapped = true;
        }
    }
    // Let the first frame be painted before the peak memory is taken.
    usleep(300 * 1000);
    kill(child, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.rssKb = usage.ru_maxrss;

    std::filesystem::remove_all(work);
    std::filesystem::remove_all(runtime);
    return run;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 6) {
        std::fprintf(stderr, "usage: %s PAIRS GAME BARE [GAME_TITLE BARE_TITLE]\n", argv[0]);
        return 2;
    }
    const int pairs = std::max(1, std::atoi(argv[1]));
    const char* gameTitle = argc == 6 ? argv[4] : "Kerbona";
    const char* bareTitle = argc == 6 ? argv[5] : "bare";
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "startup_probe: cannot open the display\n");
        return 1;
    }
    // Top-level windows are the root's children: their MapNotify arrives here.
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    XSync(dpy, False);

    // One unmeasured run of each warms the page cache and the font cache.
    runOnce(dpy, argv[2], gameTitle);
    runOnce(dpy, argv[3], bareTitle);

    std::vector<double> gameMs, bareMs, gameKb, bareKb;
    for (int i = 0; i < pairs; ++i) {
        const Run g = runOnce(dpy, argv[2], gameTitle);
        const Run b = runOnce(dpy, argv[3], bareTitle);
        gameMs.push_back(g.ms);
        gameKb.push_back(double(g.rssKb));
        bareMs.push_back(b.ms);
        bareKb.push_back(double(b.rssKb));
        std::printf("pair %2d  kerbona %7.1f ms %7ld KiB   bare %7.1f ms %7ld KiB\n", i + 1, g.ms,
                    g.rssKb, b.ms, b.rssKb);
    }
    const double gm = median(gameMs), bm = median(bareMs);
    const double gk = median(gameKb), bk = median(bareKb);
    std::printf("startup.time.kerbona_ms %.1f\n", gm);
    std::printf("startup.time.bare_ms %.1f\n", bm);
    std::printf("startup.time.ratio %.3f\n", gm / bm);
    std::printf("startup.rss.kerbona_kib %.0f\n", gk);
    std::printf("startup.rss.bare_kib %.0f\n", bk);
    std::printf("startup.rss.ratio %.3f\n", gk / bk);
    XCloseDisplay(dpy);
    return 0;
}
