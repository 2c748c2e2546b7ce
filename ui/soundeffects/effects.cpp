// The sound effect player: one SDL_mixer channel fed straight from the embedded clips.
#include <SDL.h>
#include <SDL_mixer.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include <QByteArray>
#include <QResource>
#include <QString>

#include "ui/soundplayer.h"

namespace {

using kerbona::ui::kSoundClipCount;
using kerbona::ui::kSoundClips;
using Clock = std::chrono::steady_clock;

// The clips' own format; the mixer takes their samples as they lie, SDL converts for the device.
constexpr int kRate = 22050;
constexpr int kHeaderBytes = 44;
// Frames the mixer hands the device at a time: 23 ms, the most a new clip waits to be mixed.
constexpr int kMixFrames = 512;
// The one channel: playing a clip on it stops the one that plays.
constexpr int kChannel = 0;

struct Samples {
    Uint8* data = nullptr;
    Uint32 bytes = 0;
};

enum class State { Idle, Opening, Ready, Silent };

struct Player {
    std::mutex lock;  // the state and the waiting clip, between the game and the opener
    State state = State::Idle;
    std::array<Samples, kSoundClipCount> samples{};
    std::array<Mix_Chunk*, kSoundClipCount> chunks{};
    std::optional<int> waiting;  // asked for while the output was being opened
    Clock::time_point waitingSince;
    int opens = 0;
};

Player& player() {
    static Player thePlayer;
    return thePlayer;
}

// The sample data of an embedded clip where it lies in the program; a compressed resource is
// unpacked once and kept for the whole run.
Samples samplesOf(int clip) {
    const QResource resource(
        QStringLiteral(":/sounds/%1.wav").arg(QLatin1String(kSoundClips[clip])));
    if (!resource.isValid())
        return {};
    const uchar* bytes = resource.data();
    qint64 size = resource.size();
    if (resource.compressionAlgorithm() != QResource::NoCompression) {
        static std::array<QByteArray, kSoundClipCount> unpacked;
        unpacked[clip] = resource.uncompressedData();
        bytes = reinterpret_cast<const uchar*>(unpacked[clip].constData());
        size = unpacked[clip].size();
    }
    if (!bytes || size < kHeaderBytes || std::memcmp(bytes + 36, "data", 4) != 0)
        return {};
    std::uint32_t length = 0;
    for (int i = 3; i >= 0; --i)
        length = (length << 8) | bytes[40 + i];
    if (length > std::uint64_t(size - kHeaderBytes))
        return {};
    // The mixer only reads the samples; its interface merely lacks the const.
    return {const_cast<Uint8*>(bytes + kHeaderBytes), length};
}

std::chrono::milliseconds lengthOf(const Samples& s) {
    return std::chrono::milliseconds(std::int64_t(s.bytes) * 1000 / (2 * kRate));
}

// Runs on its own thread: connecting to a sound server may take long or never answer, and the
// game must not wait for it. With no device or no server the player stays silent.
void openOutput() {
    Player& p = player();
    // The game's own handling of SIGINT and SIGTERM stays as it is.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Kerbona");
    bool opened = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 &&
                  Mix_OpenAudioDevice(kRate, AUDIO_S16LSB, 1, kMixFrames, nullptr, 0) == 0 &&
                  Mix_AllocateChannels(1) == 1;
    std::array<Mix_Chunk*, kSoundClipCount> chunks{};
    for (int i = 0; opened && i < kSoundClipCount; ++i) {
        if (p.samples[i].data)
            chunks[i] = Mix_QuickLoad_RAW(p.samples[i].data, p.samples[i].bytes);
    }

    const std::lock_guard<std::mutex> hold(p.lock);
    p.state = opened ? State::Ready : State::Silent;
    p.chunks = chunks;
    // A clip asked for meanwhile is played, unless it would have ended by now.
    if (opened && p.waiting && chunks[*p.waiting] &&
        Clock::now() - p.waitingSince < lengthOf(p.samples[*p.waiting]))
        Mix_PlayChannel(kChannel, chunks[*p.waiting], 0);
    p.waiting.reset();
}

// Opens the output once, in the background. The output, its thread and the chunks stay until the
// process ends: closing would wait on the sound server, and quitting must not.
void start() {
    Player& p = player();
    const std::lock_guard<std::mutex> hold(p.lock);
    if (p.state != State::Idle)
        return;
    for (int i = 0; i < kSoundClipCount; ++i)
        p.samples[i] = samplesOf(i);
    p.state = State::Opening;
    ++p.opens;
    std::thread(openOutput).detach();
}

void play(int clip) {
    if (clip < 0 || clip >= kSoundClipCount)
        return;
    start();
    Player& p = player();
    const std::lock_guard<std::mutex> hold(p.lock);
    switch (p.state) {
        case State::Opening:
            p.waiting = clip;
            p.waitingSince = Clock::now();
            break;
        case State::Ready:
            // Never waits: the mixer only swaps the channel's chunk under its lock.
            if (p.chunks[clip])
                Mix_PlayChannel(kChannel, p.chunks[clip], 0);
            break;
        case State::Idle:
        case State::Silent:
            break;
    }
}

int opens() {
    const std::lock_guard<std::mutex> hold(player().lock);
    return player().opens;
}

}  // namespace

extern "C" const KerbonaSoundPlayer* kerbona_sound_player() {
    static const KerbonaSoundPlayer thePlayer{kerbona::ui::kKerbonaSoundPlayerVersion, &start,
                                              &play, &opens};
    return &thePlayer;
}
