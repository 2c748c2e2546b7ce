// Judges a run by what the sink played: each clip asked for is found where it starts, and heard
// whole, or cut only where the next clip starts.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "recorder.h"

namespace hear {

// A moment at which the player should hear a clip start (or, with clip -1, nothing).
struct Expected {
    double ms;              // the event: the click's release, the key press
    int clip;               // index into the clip list, -1 for nothing
    std::string what;       // for the report
    double withinMs = 400;  // how late after the event the clip may start
};

struct Verdict {
    int heard = 0, lost = 0, broken = 0;
    int missFound = 0;              // MISS clips heard that no event asked for (timed removals)
    int unexplained = 0;            // sound where no clip was playing
    int cutByQuit = 0;              // clips still playing when the game was asked to quit
    std::vector<double> latencyMs;  // event to the clip's first sample at the sink
    std::vector<std::string> faults;
    bool passed() const { return lost == 0 && broken == 0 && unexplained == 0; }
};

// clips: the reference clips; missClip: the index of MISS, looked for wherever a clip is cut or
// sound comes between clips (-1: never). quitMs: the moment the game was asked to quit, which
// ends the clip playing then wherever it is: the output is judged up to that moment.
Verdict judge(const Server& server, const std::vector<Clip>& clips,
              const std::vector<Expected>& events, int missClip,
              double quitMs = std::numeric_limits<double>::infinity());

// The loudest sample played between the two moments.
float loudest(const Server& server, double fromMs, double toMs);

using probekit::quantile;

}  // namespace hear
