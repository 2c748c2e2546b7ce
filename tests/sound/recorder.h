// What the sound server really played: a private PulseAudio, or PipeWire serving the same
// protocol, whose only sink writes its output, sample by sample and paced by the system clock,
// into a pipe that is read here all along.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "probekit.h"

namespace hear {

using probekit::nowMs;

constexpr int kSinkRate = 44100;

// One clip as the sink would play it: mono samples at the sink's rate, scaled to -1..1.
struct Clip {
    std::string name;
    std::vector<float> samples;
    double ms() const { return 1000.0 * double(samples.size()) / kSinkRate; }
};

// Reads a canonical mono 16-bit WAVE file and brings it to the sink's rate (the server's
// resampler differs a little, which the comparison allows for); empty on any fault.
Clip loadWave(const std::string& path, const std::string& name);
// A tone rising from hz, of the given length, as a 44100 Hz WAVE file for paplay, and as the
// sink plays it.
Clip writeTone(const std::string& path, double hz, double ms);
// Writes samples at the sink's rate as a mono 16-bit WAVE file (a failed run's recording).
void writeWave(const std::string& path, const std::vector<float>& samples);

// The private server and the reader of its sink. PipeWire (pipewire, wireplumber and
// pipewire-pulse, with a session bus of their own) where KERBONA_HEAR_SERVER is pipewire.
class Server {
public:
    explicit Server(std::string dir);  // socket, pipe and the server's files go there
    static bool pipeWire();            // the server the probe starts is PipeWire
    static const char* name();
    ~Server();
    // Starts the server and the reader; false with a reason when no server could start. Again
    // after stop() or kill(): a new server at the same socket, its output read on.
    bool start(std::string& why);
    void kill();  // SIGKILL, as a server that dies
    void stop();  // SIGTERM, as a restart of the player's sound server begins
    // Whether a server that did not start cannot run here (PulseAudio not starting at all, or
    // PipeWire with no real-time priority), rather than failed: PipeWire's packages are there.
    bool cannotRunHere() const { return !pipeWire() || cannotRunHere_; }
    // Whether the server lists a playback stream of the game's (its client named Kerbona).
    bool hasGameStream() const;
    const std::string& socket() const { return socket_; }

    // The output so far, and the sink's clock: sample k was played at timeOf(k).
    std::vector<float> samples() const;
    double timeOf(std::size_t k) const;
    std::size_t indexAt(double ms) const;  // the sample played at that moment
    std::size_t size() const;

private:
    void read();
    bool startPulseAudio(std::string& why);
    bool startPipeWire(std::string& why);
    // A process of the server's, its output in the named log; its environment is the scratch
    // folder's alone.
    pid_t spawn(const std::vector<std::string>& args, const std::string& log);
    bool pactl(const std::string& args, std::string* out = nullptr) const;
    void end(int signal);

    std::string dir_, socket_, pipe_;
    std::vector<pid_t> pids_;  // the server's processes, in the order they started
    pid_t bus_ = -1;           // PipeWire's session bus, kept over a restart
    bool cannotRunHere_ = false;
    int fd_ = -1;
    std::thread reader_;
    bool stop_ = false;
    mutable std::mutex lock_;
    std::vector<float> samples_;
    struct Read {
        double ms;
        std::size_t end;  // samples read in all after it
    };
    std::vector<Read> reads_;
    std::vector<std::size_t> runs_;  // the first read of each server's run after the first
};

}  // namespace hear
