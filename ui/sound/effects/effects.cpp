// The sound effect player: one PulseAudio playback stream fed straight from the embedded clips.
#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>

#include <QResource>
#include <QString>

#include "ui/sound/soundplayer.h"

namespace {

using kerbona::ui::kSoundClipCount;
using kerbona::ui::kSoundClips;
using Clock = std::chrono::steady_clock;

// The clips' own format; the server converts for its device.
constexpr pa_sample_spec kFormat{PA_SAMPLE_S16LE, 22050, 1};
constexpr int kHeaderBytes = 44;
// What the server keeps queued ahead of the device: a new clip is heard this soon.
constexpr pa_usec_t kQueuedUs = 20000;
// A server that went away, or was not there, is looked for again when a clip is asked for, but
// no sooner than this after the last try: a desktop with no sound server costs next to nothing.
constexpr pa_usec_t kRetryUs = 3 * PA_USEC_PER_SEC;
// How long after a clip's end, as written, the stream is corked, so that the server's graph and
// the device can rest. A corked stream is heard a quantum of the resting graph later (up to
// 25 ms on PipeWire) when it starts again; corked only after a few seconds of silence, a game
// being played keeps its 6 ms, and the device can still suspend as soon as the server would
// let it (PulseAudio and WirePlumber suspend a device after 5 s unused).
constexpr pa_usec_t kRestAfterUs = 3 * PA_USEC_PER_SEC;

struct Samples {
    const void* data = nullptr;
    std::size_t bytes = 0;
};

// Everything below is touched only with the main loop's lock held, or from its own thread,
// which holds it while it runs a callback.
struct Player {
    pa_threaded_mainloop* loop = nullptr;
    pa_mainloop_api* api = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    std::array<Samples, kSoundClipCount> samples{};
    std::optional<int> waiting;  // asked for while the stream was being set up
    Clock::time_point waitingSince;
    pa_usec_t lastTry = 0;              // on the loop's clock; 0: never tried
    pa_time_event* tryAgain = nullptr;  // a connection due
    pa_time_event* rest = nullptr;      // the cork due after the clip playing
    bool corked = true;
    int opens = 0;
};

Player& player() {
    static Player thePlayer;
    return thePlayer;
}

// The sample data of an embedded clip where it lies in the program (the clips are stored
// uncompressed); none when the resource is not a canonical WAVE image.
Samples samplesOf(int clip) {
    const QResource resource(
        QStringLiteral(":/sounds/%1.wav").arg(QLatin1String(kSoundClips[clip])));
    const uchar* bytes = resource.data();
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression ||
        !bytes || resource.size() < kHeaderBytes || std::memcmp(bytes + 36, "data", 4) != 0)
        return {};
    std::uint32_t length = 0;
    for (int i = 3; i >= 0; --i)
        length = (length << 8) | bytes[40 + i];
    if (length > std::uint64_t(resource.size() - kHeaderBytes))
        return {};
    return {bytes + kHeaderBytes, length};
}

// The loop's timers run on the wall clock.
timeval dueIn(pa_usec_t usec) {
    timeval tv{};
    pa_gettimeofday(&tv);
    pa_timeval_add(&tv, usec);
    return tv;
}

void rest(pa_mainloop_api* api, pa_time_event* event, const timeval*, void*) {
    Player& p = player();
    api->time_free(event);
    p.rest = nullptr;
    if (p.stream && pa_stream_get_state(p.stream) == PA_STREAM_READY && !p.corked) {
        if (pa_operation* cork = pa_stream_cork(p.stream, 1, nullptr, nullptr))
            pa_operation_unref(cork);
        p.corked = true;
    }
}

// Starting a clip stops the one playing: what is queued is dropped, and the clip is written
// where the device reads next. The stream plays as soon as its queue fills, and is corked a few
// seconds after the clip has run out: while nothing plays the server has nothing of ours to run.
void startClip(Player& p, int clip) {
    const Samples& s = p.samples[clip];
    if (!s.data || !p.stream || pa_stream_get_state(p.stream) != PA_STREAM_READY)
        return;
    if (pa_operation* flush = pa_stream_flush(p.stream, nullptr, nullptr))
        pa_operation_unref(flush);
    // Handed over by copy: a clip larger than the library's block (OVER), handed over in place,
    // kept its end past the flush, and the end was heard before the next clip.
    pa_stream_write(p.stream, s.data, s.bytes, nullptr, 0, PA_SEEK_RELATIVE_ON_READ);
    // Uncorked after the write, which the server takes in order: it starts with the clip.
    if (p.corked) {
        if (pa_operation* uncork = pa_stream_cork(p.stream, 0, nullptr, nullptr))
            pa_operation_unref(uncork);
        p.corked = false;
    }
    const timeval due = dueIn(pa_bytes_to_usec(s.bytes, &kFormat) + kQueuedUs + kRestAfterUs);
    if (p.rest)
        p.api->time_restart(p.rest, &due);
    else
        p.rest = p.api->time_new(p.api, &due, rest, nullptr);
}

void streamChanged(pa_stream* stream, void*) {
    Player& p = player();
    if (pa_stream_get_state(stream) != PA_STREAM_READY || !p.waiting)
        return;
    // A clip asked for meanwhile is played, unless it would have ended by now.
    const Samples& s = p.samples[*p.waiting];
    const auto length = std::chrono::microseconds(pa_bytes_to_usec(s.bytes, &kFormat));
    if (Clock::now() - p.waitingSince < length)
        startClip(p, *p.waiting);
    p.waiting.reset();
}

// A server that is not there, refuses us or goes away leaves the player silent until a clip is
// asked for after the retry interval.
void contextChanged(pa_context* context, void*) {
    Player& p = player();
    switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY: {
            p.stream = pa_stream_new(context, "Kerbona", &kFormat, nullptr);
            if (!p.stream)
                return;
            pa_stream_set_state_callback(p.stream, streamChanged, nullptr);
            const auto queued = std::uint32_t(pa_usec_to_bytes(kQueuedUs, &kFormat));
            // Prebuffering a queue's worth: the stream starts with a clip. Corked until then.
            pa_buffer_attr attr{std::uint32_t(-1), queued, queued, std::uint32_t(-1),
                                std::uint32_t(-1)};
            p.corked = true;
            pa_stream_connect_playback(
                p.stream, nullptr, &attr,
                pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED), nullptr,
                nullptr);
            break;
        }
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            p.waiting.reset();
            break;
        default:
            break;
    }
}

// A new connection, made on the loop's own thread: the old one, if any, is let go first.
void connect(pa_mainloop_api* api, pa_time_event* event, const timeval*, void*) {
    Player& p = player();
    api->time_free(event);
    p.tryAgain = nullptr;
    if (p.rest) {
        api->time_free(p.rest);
        p.rest = nullptr;
    }
    if (p.stream) {
        pa_stream_set_state_callback(p.stream, nullptr, nullptr);
        pa_stream_unref(p.stream);
        p.stream = nullptr;
    }
    if (p.context) {
        pa_context_set_state_callback(p.context, nullptr, nullptr);
        pa_context_disconnect(p.context);
        pa_context_unref(p.context);
        p.context = nullptr;
    }
    p.lastTry = pa_rtclock_now();
    p.context = pa_context_new(api, "Kerbona");
    if (!p.context)
        return;
    pa_context_set_state_callback(p.context, contextChanged, nullptr);
    // Never start a sound server of the player's: with none running, the game is silent.
    pa_context_connect(p.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
}

// Whether a stream is ready or on its way: otherwise the server is to be looked for again.
bool underway(const Player& p) {
    if (p.tryAgain)
        return true;
    if (!p.context || !PA_CONTEXT_IS_GOOD(pa_context_get_state(p.context)))
        return false;
    if (pa_context_get_state(p.context) != PA_CONTEXT_READY)
        return true;
    return p.stream && PA_STREAM_IS_GOOD(pa_stream_get_state(p.stream));
}

// Asks the loop's thread for a connection, at once or when the retry interval has passed.
void connectSoon(Player& p) {
    const pa_usec_t now = pa_rtclock_now();
    const pa_usec_t wait = p.lastTry && now < p.lastTry + kRetryUs ? p.lastTry + kRetryUs - now : 0;
    const timeval due = dueIn(wait);
    p.tryAgain = p.api->time_new(p.api, &due, connect, nullptr);
}

// Starts the main loop's thread, which does all the talking to the server: one that is slow or
// never answers keeps nobody waiting. The loop, the stream and the clips stay until the process
// ends: closing would wait on the server, and quitting must not.
void start() {
    Player& p = player();
    if (p.loop)
        return;
    ++p.opens;
    for (int i = 0; i < kSoundClipCount; ++i)
        p.samples[i] = samplesOf(i);
    p.loop = pa_threaded_mainloop_new();
    if (!p.loop)
        return;
    p.api = pa_threaded_mainloop_get_api(p.loop);
    if (pa_threaded_mainloop_start(p.loop) < 0) {
        p.api = nullptr;
        return;
    }
    pa_threaded_mainloop_lock(p.loop);
    connectSoon(p);
    pa_threaded_mainloop_unlock(p.loop);
}

void play(int clip) {
    if (clip < 0 || clip >= kSoundClipCount)
        return;
    start();
    Player& p = player();
    if (!p.api)
        return;
    // Held only while the loop's thread runs a callback, which never waits on the server.
    pa_threaded_mainloop_lock(p.loop);
    if (p.stream && pa_stream_get_state(p.stream) == PA_STREAM_READY) {
        startClip(p, clip);
    } else {
        if (!underway(p))
            connectSoon(p);
        p.waiting = clip;
        p.waitingSince = Clock::now();
    }
    pa_threaded_mainloop_unlock(p.loop);
}

int opens() {
    return player().opens;
}

}  // namespace

extern "C" const KerbonaSoundPlayer* kerbona_sound_player() {
    static const KerbonaSoundPlayer thePlayer{kerbona::ui::kKerbonaSoundPlayerVersion, &start,
                                              &play, &opens};
    return &thePlayer;
}
