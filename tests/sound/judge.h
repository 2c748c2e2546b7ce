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

// A clip cut by the next: where each starts in the sink's output, and where the next one's sound
// ends (its own end, or the clip after it).
struct Cut {
    int clip = -1, by = -1;
    std::size_t at = 0, byAt = 0, until = 0;
};

struct Verdict {
    int heard = 0, lost = 0, broken = 0;
    int missFound = 0;              // MISS clips heard that no event asked for (timed removals)
    int unexplained = 0;            // sound where no clip was playing
    int cutByQuit = 0;              // clips still playing when the game was asked to quit
    std::vector<double> latencyMs;  // event to the clip's first sample at the sink
    std::vector<std::string> faults;
    std::vector<Cut> cuts;
    bool passed() const { return lost == 0 && broken == 0 && unexplained == 0; }
};

// clips: the reference clips; missClip: the index of MISS, looked for wherever a clip is cut or
// sound comes between clips (-1: never). quitMs: the moment the game was asked to quit, which
// ends the clip playing then wherever it is: the output is judged up to that moment.
Verdict judge(const Server& server, const std::vector<Clip>& clips,
              const std::vector<Expected>& events, int missClip,
              double quitMs = std::numeric_limits<double>::infinity());

// What is left of a cut clip in the one that cut it, from the new clip's first 2 ms on (where the
// cut's own edge lies): the loudest, in dB of the cut clip's own level, of the cut clip's
// continuation (its own course, within 4 samples) found beside the new clip in any 20 ms of it.
double leftoverDb(const Server& server, const std::vector<Clip>& clips, const Cut& cut);

// The loudest sample played between the two moments.
float loudest(const Server& server, double fromMs, double toMs);

using probekit::quantile;

}  // namespace hear
