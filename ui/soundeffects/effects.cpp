// The sound effect player: one PulseAudio playback stream fed straight from the embedded clips.
#include <pulse/pulseaudio.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>

#include <QResource>
#include <QString>

#include "ui/soundplayer.h"

namespace {

using kerbona::ui::kSoundClipCount;
using kerbona::ui::kSoundClips;
using Clock = std::chrono::steady_clock;

// The clips' own format; the server converts for its device.
constexpr pa_sample_spec kFormat{PA_SAMPLE_S16LE, 22050, 1};
constexpr int kHeaderBytes = 44;
// What the server keeps queued ahead of the device: a new clip is heard this soon.
constexpr pa_usec_t kQueuedUs = 20000;

struct Samples {
    const void* data = nullptr;
    std::size_t bytes = 0;
};

// Everything below is touched only with the main loop's lock held, or from its own thread,
// which holds it while it runs a callback.
struct Player {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    std::array<Samples, kSoundClipCount> samples{};
    std::optional<int> waiting;  // asked for while the stream was being set up
    Clock::time_point waitingSince;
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

// Starting a clip stops the one playing: what is queued is dropped, and the clip is written
// where the device reads next. The stream starts as soon as its queue fills, and stops on its
// own when the clip has run out: between clips it costs nothing.
void startClip(Player& p, int clip) {
    const Samples& s = p.samples[clip];
    if (!s.data || !p.stream || pa_stream_get_state(p.stream) != PA_STREAM_READY)
        return;
    if (pa_operation* flush = pa_stream_flush(p.stream, nullptr, nullptr))
        pa_operation_unref(flush);
    // Handed over by copy: a clip larger than the library's block (OVER), handed over in place,
    // kept its end past the flush, and the end was heard before the next clip.
    pa_stream_write(p.stream, s.data, s.bytes, nullptr, 0, PA_SEEK_RELATIVE_ON_READ);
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

// A server that is not there, refuses us or goes away leaves the player silent for this run.
void contextChanged(pa_context* context, void*) {
    Player& p = player();
    switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY: {
            p.stream = pa_stream_new(context, "Kerbona", &kFormat, nullptr);
            if (!p.stream)
                return;
            pa_stream_set_state_callback(p.stream, streamChanged, nullptr);
            const auto queued = std::uint32_t(pa_usec_to_bytes(kQueuedUs, &kFormat));
            // Prebuffering a queue's worth: the stream starts with a clip, and stops after it.
            pa_buffer_attr attr{std::uint32_t(-1), queued, queued, std::uint32_t(-1),
                                std::uint32_t(-1)};
            pa_stream_connect_playback(p.stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr,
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

// Connects once, in the background: the main loop's own thread does the talking, so a server
// that is slow or never answers keeps nobody waiting. The loop, the stream and the clips stay
// until the process ends: closing would wait on the server, and quitting must not.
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
    p.context = pa_context_new(pa_threaded_mainloop_get_api(p.loop), "Kerbona");
    if (!p.context)
        return;
    pa_context_set_state_callback(p.context, contextChanged, nullptr);
    // Never start a sound server of the player's: with none running, the game is silent.
    if (pa_context_connect(p.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return;
    pa_threaded_mainloop_start(p.loop);
}

void play(int clip) {
    if (clip < 0 || clip >= kSoundClipCount)
        return;
    start();
    Player& p = player();
    if (!p.loop || !p.context)
        return;
    // Held only while the loop's thread runs a callback, which never waits on the server.
    pa_threaded_mainloop_lock(p.loop);
    const pa_context_state_t state = pa_context_get_state(p.context);
    if (p.stream && pa_stream_get_state(p.stream) == PA_STREAM_READY) {
        startClip(p, clip);
    } else if (PA_CONTEXT_IS_GOOD(state) &&
               (!p.stream || pa_stream_get_state(p.stream) == PA_STREAM_CREATING ||
                pa_stream_get_state(p.stream) == PA_STREAM_UNCONNECTED)) {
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
