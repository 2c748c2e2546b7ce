// Finding each clip in the sink's output by its waveform, and comparing it window by window.
#include "judge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace hear {

namespace {

constexpr std::size_t kWindow = kSinkRate / 100;     // 10 ms
constexpr std::size_t kProbe = kSinkRate * 6 / 100;  // the first 60 ms find a clip's start
constexpr double kFound = 0.8;                       // correlation of a clip's start
constexpr double kAlike = 0.6;                       // correlation of a 10 ms window
constexpr float kQuiet = 0.003f;                     // below this the sink is silent (about -50 dB)

struct Match {
    std::size_t at = 0;
    double score = -1;
};

// Normalised correlation of rec[a..a+n) with ref[0..n) taking every stride-th sample, and the
// energy of the recording over that of the reference.
void compare(const std::vector<float>& rec, std::size_t a, const std::vector<float>& ref,
             std::size_t n, std::size_t stride, double& corr, double& ratio) {
    double xy = 0, xx = 0, yy = 0;
    for (std::size_t i = 0; i < n && a + i < rec.size(); i += stride) {
        const double x = rec[a + i], y = ref[i];
        xy += x * y;
        xx += x * x;
        yy += y * y;
    }
    corr = (xx > 0 && yy > 0) ? xy / std::sqrt(xx * yy) : 0;
    ratio = yy > 0 ? xx / yy : (xx > 0 ? 1e9 : 1);
}

// Where the clip starts between the two samples: coarse, then to the sample.
Match find(const std::vector<float>& rec, const Clip& clip, std::size_t lo, std::size_t hi) {
    const std::size_t n = std::min(kProbe, clip.samples.size());
    Match best;
    hi = std::min(hi, rec.size() > n ? rec.size() - n : 0);
    auto consider = [&](std::size_t at, std::size_t stride) {
        double corr = 0, ratio = 0;
        compare(rec, at, clip.samples, n, stride, corr, ratio);
        if (ratio < 0.25 || ratio > 4)
            return;
        if (corr > best.score)
            best = {at, corr};
    };
    for (std::size_t at = lo; at < hi; at += 2)
        consider(at, 3);
    if (best.score < 0)
        return best;
    const std::size_t centre = best.at;
    best = {};
    for (std::size_t at = centre > 4 ? centre - 4 : 0; at <= centre + 4 && at < hi + 4; ++at)
        consider(at, 1);
    return best;
}

double energy(const std::vector<float>& v, std::size_t a, std::size_t n) {
    double e = 0;
    for (std::size_t i = a; i < a + n && i < v.size(); ++i)
        e += double(v[i]) * v[i];
    return e;
}

// The first sample from which rec, started at `at`, stops being the clip (within [0, n)), or n.
std::size_t firstDifference(const std::vector<float>& rec, std::size_t at, const Clip& clip,
                            std::size_t n) {
    const auto& ref = clip.samples;
    double loudestWindow = 0;
    for (std::size_t w = 0; w + kWindow <= ref.size(); w += kWindow)
        loudestWindow = std::max(loudestWindow, energy(ref, w, kWindow));
    // The window at a cut holds the next clip's first samples: leave out its last 2 ms.
    const std::size_t end = n >= kSinkRate / 500 ? n - kSinkRate / 500 : 0;
    for (std::size_t w = 0; w + kWindow <= end; w += kWindow) {
        const double eRef = energy(ref, w, kWindow);
        const double eRec = energy(rec, at + w, kWindow);
        if (eRef >= 0.01 * loudestWindow) {
            double corr = 0, ratio = 0;
            std::vector<float> part(ref.begin() + long(w), ref.begin() + long(w + kWindow));
            compare(rec, at + w, part, kWindow, 1, corr, ratio);
            if (ratio < 0.4 || ratio > 2.5 || corr < kAlike)
                return w;
        } else if (eRec > std::max(0.02 * loudestWindow, 4 * eRef)) {
            return w;  // sound where the clip is quiet
        }
    }
    return n;
}

struct Onset {
    std::size_t at;
    int clip;
    int event;  // -1: a MISS found on its own
};

}  // namespace

double leftoverDb(const Server& server, const std::vector<Clip>& clips, const Cut& cut) {
    const std::vector<float> rec = server.samples();
    const std::vector<float>& old = clips[std::size_t(cut.clip)].samples;
    const std::vector<float>& now = clips[std::size_t(cut.by)].samples;
    constexpr std::size_t kEdge = kSinkRate / 500, kSpan = kSinkRate / 50;  // 2 ms, 20 ms
    constexpr long kLag = 4;                     // the resamplers' phase, well under a millisecond
    const std::size_t into = cut.byAt - cut.at;  // how far the cut clip had come
    double loudestOld = 0;
    for (std::size_t w = 0; w + kSpan <= old.size(); w += kSpan)
        loudestOld = std::max(loudestOld, energy(old, w, kSpan));
    double worst = 0;
    for (std::size_t w = kEdge; w + kSpan <= now.size() && cut.byAt + w + kSpan <= cut.until &&
                                cut.byAt + w + kSpan <= rec.size();
         w += kSpan) {
        for (long lag = -kLag; lag <= kLag; ++lag) {
            const long from = long(into + w) + lag;
            if (from < 0 || std::size_t(from) + kSpan > old.size())
                continue;
            // Only where the cut clip would still be sounding.
            const double oo = energy(old, std::size_t(from), kSpan);
            if (oo < 0.01 * loudestOld)
                continue;
            // The recording fitted as the new clip and the old one's continuation, each scaled.
            double nn = 0, no = 0, rn = 0, ro = 0;
            for (std::size_t i = 0; i < kSpan; ++i) {
                const double n = now[w + i], o = old[std::size_t(from) + i],
                             r = rec[cut.byAt + w + i];
                nn += n * n;
                no += n * o;
                rn += r * n;
                ro += r * o;
            }
            const double det = nn * oo - no * no;
            if (det <= 1e-12 * nn * oo)
                continue;
            const double a = (nn * ro - no * rn) / det;
            worst = std::max(worst, std::abs(a));
        }
    }
    return worst > 0 ? 20 * std::log10(worst) : -200;
}

float loudest(const Server& server, double fromMs, double toMs) {
    const std::vector<float> rec = server.samples();
    float peak = 0;
    const std::size_t a = server.indexAt(fromMs), b = server.indexAt(toMs);
    for (std::size_t i = a; i < b && i < rec.size(); ++i)
        peak = std::max(peak, std::abs(rec[i]));
    return peak;
}

Verdict judge(const Server& server, const std::vector<Clip>& clips,
              const std::vector<Expected>& events, int missClip, double quitMs) {
    const std::vector<float> rec = server.samples();
    // Quitting stops the sound at once: a removal's MISS that starts just before Ctrl+Q is cut
    // as the game ends, which is what the player hears, not a clip heard wrong.
    const std::size_t end =
        quitMs < std::numeric_limits<double>::infinity() ? server.indexAt(quitMs) : rec.size();
    Verdict v;
    auto say = [&](const std::string& fault) {
        if (v.faults.size() < 30)
            v.faults.push_back(fault);
    };
    auto ms = [](std::size_t samples) { return 1000.0 * double(samples) / kSinkRate; };

    std::vector<Onset> onsets;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Expected& e = events[i];
        if (e.clip < 0)
            continue;
        // A clip starts after its event and before the next event's clip can.
        double until = e.ms + e.withinMs;
        for (std::size_t j = i + 1; j < events.size(); ++j) {
            if (events[j].clip >= 0 && events[j].ms > e.ms) {
                until = std::min(until, events[j].ms);
                break;
            }
        }
        const std::size_t lo = server.indexAt(e.ms - 5), hi = server.indexAt(until);
        const Match m = find(rec, clips[std::size_t(e.clip)], lo, hi);
        if (m.score < kFound) {
            ++v.lost;
            char line[200];
            std::snprintf(line, sizeof line, "%s (%s): not heard (best likeness %.2f)",
                          e.what.c_str(), clips[std::size_t(e.clip)].name.c_str(), m.score);
            say(line);
            continue;
        }
        onsets.push_back({m.at, e.clip, int(i)});
        v.latencyMs.push_back(server.timeOf(m.at) - e.ms);
    }
    std::sort(onsets.begin(), onsets.end(),
              [](const Onset& a, const Onset& b) { return a.at < b.at; });

    for (std::size_t j = 0; j < onsets.size(); ++j) {
        const Onset o = onsets[j];
        const Clip& clip = clips[std::size_t(o.clip)];
        const std::string what =
            o.event >= 0 ? events[std::size_t(o.event)].what : "a timed removal";
        const std::size_t next = std::min(j + 1 < onsets.size() ? onsets[j + 1].at : end, end);
        if (o.at >= end) {  // started as the game was asked to quit
            ++v.cutByQuit;
            if (o.event >= 0)
                ++v.heard;
            continue;
        }
        const std::size_t n = std::min(clip.samples.size(), next - o.at);
        const std::size_t differs = firstDifference(rec, o.at, clip, n);
        if (differs < n) {
            // Cut by a clip nobody clicked for, a removal's MISS, is a cut by the next clip.
            if (missClip >= 0) {
                const Match m = find(rec, clips[std::size_t(missClip)], o.at + kWindow,
                                     std::min(next, o.at + differs + 2 * kWindow));
                if (m.score >= kFound && m.at > o.at) {
                    onsets.insert(onsets.begin() + long(j) + 1, Onset{m.at, missClip, -1});
                    ++v.missFound;
                    --j;  // this clip again, now cut at the MISS
                    continue;
                }
            }
            ++v.broken;
            char line[200];
            std::snprintf(
                line, sizeof line,
                "%s (%s): heard wrong %.0f ms into the clip (of %.0f), which starts at sample %zu",
                what.c_str(), clip.name.c_str(), ms(differs), ms(n), o.at);
            say(line);
            continue;
        }
        if (next == end && end < rec.size() && n < clip.samples.size())
            ++v.cutByQuit;
        if (j + 1 < onsets.size() && next == onsets[j + 1].at && n < clip.samples.size()) {
            const std::size_t until = std::min(j + 2 < onsets.size() ? onsets[j + 2].at : end, end);
            v.cuts.push_back({o.clip, onsets[j + 1].clip, o.at, next, until});
        }
        if (o.event >= 0)
            ++v.heard;
        // After a clip that ended, silence until the next one, or a removal's MISS.
        for (std::size_t at = o.at + n; at + kWindow <= next; at += kWindow) {
            float peak = 0;
            for (std::size_t i = at; i < at + kWindow; ++i)
                peak = std::max(peak, std::abs(rec[i]));
            if (peak < kQuiet)
                continue;
            if (missClip >= 0) {
                const Match m =
                    find(rec, clips[std::size_t(missClip)], at > kWindow ? at - kWindow : 0,
                         std::min(next, at + 3 * kWindow));
                if (m.score >= kFound && m.at >= o.at + n / 2) {
                    onsets.insert(onsets.begin() + long(j) + 1, Onset{m.at, missClip, -1});
                    ++v.missFound;
                    break;
                }
            }
            ++v.unexplained;
            char line[200];
            std::snprintf(line, sizeof line,
                          "sound after %s (%s), %.0f ms after its end, at sample %zu", what.c_str(),
                          clip.name.c_str(), ms(at - o.at - n), at);
            say(line);
            break;
        }
    }
    return v;
}

}  // namespace hear
