// What the outside probes (start-up, click, sound) share: a clock, fresh folders, window names,
// quantiles.
#pragma once

#include <X11/Xlib.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace probekit {

inline double nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// A new folder "kerbona-<probe>-<tag>-XXXXXX" in the temporary folder; mkdtemp makes it 0700,
// as a runtime directory must be.
inline std::string freshDir(const char* probe, const char* tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kerbona-").string();
    pattern += probe;
    pattern += '-';
    pattern += tag;
    pattern += "-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
        std::fprintf(stderr, "%s: mkdtemp: %s\n", probe, std::strerror(errno));
        std::exit(1);
    }
    return buf.data();
}

inline bool named(Display* dpy, Window w, const char* name) {
    char* got = nullptr;
    bool same = false;
    if (XFetchName(dpy, w, &got) && got) {
        same = std::strcmp(got, name) == 0;
        XFree(got);
    }
    return same;
}

// A window may be gone, or input-only, by the time its name or damage is asked for: no matter.
inline int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

inline double quantile(std::vector<double> v, double q) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const double at = q * double(v.size() - 1);
    const auto lo = std::size_t(at);
    const std::size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (at - double(lo));
}

}  // namespace probekit
