// Synthesises the game's sound clips as complete WAVE images (PCM mono 22050 Hz 16-bit).
// Usage: wavegen <output directory>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "resources/soundclips.h"

namespace {

constexpr int kRate = 22050;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

struct Clip {
    std::size_t dataBytes;  // the sample data's size; the clip is 44 bytes more
    std::function<double(double t, double length)> voice;  // -1..1 at time t seconds
};

// A smooth rise and fall at both ends, so no clip starts or stops with a click.
double edges(double t, double length, double in, double out) {
    if (t < in)
        return std::sin(0.5 * std::numbers::pi * t / in);
    if (t > length - out)
        return std::max(0.0, std::sin(0.5 * std::numbers::pi * (length - t) / out));
    return 1.0;
}

double noise() {
    static std::uint32_t state = 0x1234567u;
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / static_cast<double>(1u << 23) - 1.0;
}

// One note of a soft bell: a sine with a little octave and twelfth, decaying.
double bell(double t, double freq, double decay) {
    if (t < 0)
        return 0;
    const double attack = std::min(1.0, t / 0.008);
    return attack * std::exp(-t * decay) *
           (std::sin(kTwoPi * freq * t) + 0.3 * std::sin(kTwoPi * 2 * freq * t) +
            0.1 * std::sin(kTwoPi * 3 * freq * t)) /
           1.4;
}

// A soft step: a short low thump with a breath of filtered noise, then silence, so the end of
// the clip is never lost by the sound server.
double step(double t, double) {
    static double low = 0;
    if (t > 0.09)
        return 0;
    low += 0.18 * (noise() - low);
    const double body = std::sin(kTwoPi * (170.0 - 300.0 * t) * t) * std::exp(-t * 45);
    return 0.7 * (body + 0.6 * low * std::exp(-t * 90)) * edges(t, 0.09, 0.002, 0.03);
}

// A falling blip: a sweep from 880 Hz down to 330 Hz.
double miss(double t, double) {
    constexpr double len = 0.17;
    if (t > len)
        return 0;
    const double f0 = 880, f1 = 330;
    const double phase = kTwoPi * (f0 * t + (f1 - f0) * t * t / (2 * len));
    return 0.6 * std::sin(phase) * std::exp(-t * 6) * edges(t, len, 0.004, 0.05);
}

// A buzz of refusal: two low, rough tones, "uh-uh".
double bad(double t, double) {
    auto buzz = [](double u, double freq) {
        double s = 0;
        for (int h = 1; h * freq < 3000; h += 2)
            s += std::sin(kTwoPi * h * freq * u) / h;
        return s * 0.8;
    };
    const double first = 0.26, gap = 0.08, second = 0.3;
    if (t < first)
        return 0.45 * buzz(t, 150) * edges(t, first, 0.01, 0.04);
    t -= first + gap;
    if (t >= 0 && t < second)
        return 0.45 * buzz(t, 118) * edges(t, second, 0.01, 0.08);
    return 0;
}

// The end of a game: a rising arpeggio, C E G and the high C held.
double over(double t, double length) {
    const std::array<double, 4> notes = {523.25, 659.25, 783.99, 1046.50};
    double s = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const double start = 0.14 * static_cast<double>(i);
        s += bell(t - start, notes[i], i + 1 == notes.size() ? 2.2 : 5.0);
    }
    return 0.42 * s * edges(t, length, 0.005, 0.25);
}

// The end of a game without a place: a slow falling minor phrase, G E-flat D C, with vibrato.
double over2(double t, double length) {
    const std::array<double, 4> notes = {392.00, 311.13, 293.66, 261.63};
    const std::array<double, 4> starts = {0.0, 0.28, 0.56, 0.84};
    double s = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const double u = t - starts[i];
        if (u < 0)
            continue;
        const double vibrato = 1.0 + 0.006 * std::sin(kTwoPi * 5.5 * u);
        const double attack = std::min(1.0, u / 0.03);
        const double decay = i + 1 == notes.size() ? 2.4 : 6.0;
        s += attack * std::exp(-u * decay) *
             (std::sin(kTwoPi * notes[i] * vibrato * u) +
              0.25 * std::sin(kTwoPi * 2 * notes[i] * vibrato * u));
    }
    return 0.5 * s * edges(t, length, 0.005, 0.3);
}

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

void putTag(std::vector<std::uint8_t>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

std::vector<std::uint8_t> render(const Clip& clip) {
    const std::size_t frames = clip.dataBytes / 2;
    const double length = static_cast<double>(frames) / kRate;
    std::vector<std::uint8_t> out;
    out.reserve(44 + clip.dataBytes);
    putTag(out, "RIFF");
    put32(out, static_cast<std::uint32_t>(36 + clip.dataBytes));
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, kRate);
    put32(out, kRate * 2);
    put16(out, 2);
    put16(out, 16);
    putTag(out, "data");
    put32(out, static_cast<std::uint32_t>(clip.dataBytes));
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Kept below full scale: the voices stay within about 0.9, the clamp only guards.
        const double v = std::clamp(clip.voice(t, length), -0.95, 0.95);
        put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767))));
    }
    return out;
}

// How each clip of the list sounds, and its exact length.
std::optional<Clip> synthesis(std::string_view name) {
    if (name == "BAD")
        return Clip{36162, bad};
    if (name == "MISS")
        return Clip{11466, miss};
    if (name == "OVER")
        return Clip{69678, over};
    if (name == "OVER2")
        return Clip{62622, over2};
    if (name == "STEP")
        return Clip{11466, step};
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wavegen <output directory>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    for (const char* name : kerbona::resources::kSoundClips) {
        const std::optional<Clip> clip = synthesis(name);
        if (!clip) {
            std::fprintf(stderr, "wavegen: no synthesis for the clip %s\n", name);
            return 1;
        }
        const std::vector<std::uint8_t> bytes = render(*clip);
        std::ofstream file(dir / (std::string(name) + ".wav"), std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            std::fprintf(stderr, "wavegen: cannot write %s.wav\n", name);
            return 1;
        }
    }
    return 0;
}
