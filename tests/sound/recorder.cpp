// The private sound server, the reader of its pipe sink, and the clips as the sink plays them.
#include "recorder.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>

namespace hear {

namespace {

std::uint32_t u32(const std::vector<unsigned char>& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

void put(std::ofstream& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.put(char((v >> (8 * i)) & 0xFF));
}

}  // namespace

Clip loadWave(const std::string& path, const std::string& name) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
    Clip clip{name, {}};
    if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 36, "data", 4) != 0 || (b[22] | b[23] << 8) != 1 ||
        (b[34] | b[35] << 8) != 16)
        return clip;
    const std::uint32_t rate = u32(b, 24);
    const std::size_t frames = std::min<std::size_t>(u32(b, 40), b.size() - 44) / 2;
    std::vector<float> own(frames);
    for (std::size_t i = 0; i < frames; ++i)
        own[i] = float(std::int16_t(b[44 + 2 * i] | b[45 + 2 * i] << 8)) / 32768.0f;
    // Linear interpolation to the sink's rate.
    const double step = double(rate) / kSinkRate;
    const auto out = std::size_t(double(frames) / step);
    clip.samples.resize(out);
    for (std::size_t i = 0; i < out; ++i) {
        const double at = double(i) * step;
        const auto lo = std::size_t(at);
        const std::size_t hi = std::min(lo + 1, frames - 1);
        const double f = at - double(lo);
        clip.samples[i] = float(own[lo] * (1 - f) + own[hi] * f);
    }
    return clip;
}

void writeWave(const std::string& path, const std::vector<float>& samples) {
    std::ofstream out(path, std::ios::binary);
    const auto frames = std::uint32_t(samples.size());
    out.write("RIFF", 4);
    put(out, 36 + 2 * frames, 4);
    out.write("WAVEfmt ", 8);
    put(out, 16, 4);
    put(out, 1, 2);
    put(out, 1, 2);
    put(out, kSinkRate, 4);
    put(out, 2 * kSinkRate, 4);
    put(out, 2, 2);
    put(out, 16, 2);
    out.write("data", 4);
    put(out, 2 * frames, 4);
    for (float s : samples)
        put(out,
            std::uint32_t(
                std::uint16_t(std::int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767)))),
            2);
}

Clip writeTone(const std::string& path, double hz, double ms) {
    Clip clip{"tone", {}};
    const auto frames = std::size_t(ms * kSinkRate / 1000);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = double(i) / kSinkRate, length = double(frames) / kSinkRate;
        const double edge = std::min({1.0, t / 0.01, (length - t) / 0.01});
        // A rising sweep, an octave and a half: unlike a steady tone, it matches at one place.
        const double phase = 2 * std::numbers::pi * hz * (t + 1.5 * t * t / (2 * length));
        clip.samples.push_back(float(0.5 * edge * std::sin(phase)));
    }
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    put(out, std::uint32_t(36 + 2 * frames), 4);
    out.write("WAVEfmt ", 8);
    put(out, 16, 4);
    put(out, 1, 2);
    put(out, 1, 2);
    put(out, kSinkRate, 4);
    put(out, 2 * kSinkRate, 4);
    put(out, 2, 2);
    put(out, 16, 2);
    out.write("data", 4);
    put(out, std::uint32_t(2 * frames), 4);
    for (float s : clip.samples)
        put(out, std::uint32_t(std::uint16_t(std::int16_t(std::lround(s * 32767)))), 2);
    return clip;
}

namespace {

// Whether a thread of the process runs at real-time priority.
bool realTime(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        // PipeWire asks for its real-time threads not to hand it on to a child.
        const int policy = sched_getscheduler(pid_t(std::stol(task.path().filename().string()))) &
                           ~SCHED_RESET_ON_FORK;
        if (policy == SCHED_FIFO || policy == SCHED_RR)
            return true;
    }
    return false;
}

}  // namespace

bool Server::pipeWire() {
    const char* kind = std::getenv("KERBONA_HEAR_SERVER");
    return kind && std::strcmp(kind, "pipewire") == 0;
}

const char* Server::name() {
    return pipeWire() ? "PipeWire" : "PulseAudio";
}

Server::Server(std::string dir)
    : dir_(std::move(dir)),
      socket_(pipeWire() ? dir_ + "/pulse/native" : dir_ + "/pulse.socket"),
      pipe_(dir_ + "/heard.pipe") {}

Server::~Server() {
    kill();
    if (bus_ > 0) {
        ::kill(bus_, SIGKILL);
        waitpid(bus_, nullptr, 0);
    }
    {
        const std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
    }
    if (reader_.joinable())
        reader_.join();
    if (fd_ >= 0)
        close(fd_);
}

pid_t Server::spawn(const std::vector<std::string>& args, const std::string& log) {
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a probe that was killed
        const std::string home = dir_ + "/home";
        setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
        setenv("PIPEWIRE_RUNTIME_DIR", dir_.c_str(), 1);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir_ + "/bus").c_str(), 1);
        // The server reaches nothing of the test's display, nor another server.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "PULSE_SERVER", "PIPEWIRE_REMOTE"})
            unsetenv(name);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        dup2(out, 1);
        dup2(out, 2);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

bool Server::pactl(const std::string& args, std::string* out) const {
    const std::string command = "PULSE_SERVER='unix:" + socket_ + "' pactl " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    std::string text;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;)
        text.append(buf, n);
    const int status = pclose(pipe);
    if (out)
        *out = text;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool Server::start(std::string& why) {
    std::size_t before = 0;
    if (fd_ < 0) {
        if (mkfifo(pipe_.c_str(), 0600) != 0) {
            why = "mkfifo: " + std::string(std::strerror(errno));
            return false;
        }
        // Open before the server does, so that nothing it writes is lost.
        fd_ = open(pipe_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) {
            why = "open the pipe: " + std::string(std::strerror(errno));
            return false;
        }
    } else {
        // A server again: its blocks are timed apart from the last one's.
        const std::lock_guard<std::mutex> hold(lock_);
        runs_.push_back(reads_.size());
        before = samples_.size();
    }
    unlink(socket_.c_str());
    if (!reader_.joinable())
        reader_ = std::thread([this] { read(); });
    if (!(pipeWire() ? startPipeWire(why) : startPulseAudio(why)))
        return false;
    // Up when its socket is there and its sink writes. The limit only catches a server that never
    // comes: one under the sanitizers on a loaded machine took over 10 s.
    const double deadline = nowMs() + 30000;
    while (nowMs() < deadline) {
        for (const pid_t pid : pids_) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                std::ifstream in(dir_ + "/server.log");
                why = "the server ended: " + std::string((std::istreambuf_iterator<char>(in)),
                                                         std::istreambuf_iterator<char>());
                pids_.erase(std::find(pids_.begin(), pids_.end(), pid));
                return false;
            }
        }
        struct stat st {};
        // A second of output first: the sink may write ahead as it starts.
        if (stat(socket_.c_str(), &st) == 0 && size() > before + kSinkRate) {
            // A desktop's PipeWire runs its graph at real-time priority (rtkit gives it).
            // Without it, as an unprivileged user here, the graph came late on a loaded machine
            // and dropped samples in the middle of clips: that judges the machine, not the game.
            if (pipeWire() && !realTime(pids_.front())) {
                cannotRunHere_ = true;
                why =
                    "PipeWire got no real-time priority here (an unprivileged user, no rtkit): "
                    "its graph drops samples on a loaded machine, so what it plays judges "
                    "nothing";
                return false;
            }
            return true;
        }
        usleep(10000);
    }
    why = "the server did not come up within 30 s";
    return false;
}

bool Server::startPulseAudio(std::string&) {
    const std::string sink = "--load=module-pipe-sink file=" + pipe_ +
                             " sink_name=heard format=s16le rate=44100 channels=1"
                             " use_system_clock_for_timing=yes";
    const std::string native =
        "--load=module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1";
    unlink((dir_ + "/server.log").c_str());
    pids_.push_back(
        spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes",
               "--use-pid-file=no", "--log-target=stderr", sink, native},
              dir_ + "/server.log"));
    return true;
}

namespace {

bool awaitPath(const std::string& path, double timeoutMs) {
    const double deadline = nowMs() + timeoutMs;
    struct stat st {};
    while (stat(path.c_str(), &st) != 0) {
        if (nowMs() > deadline)
            return false;
        usleep(10000);
    }
    return true;
}

void writeFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

}  // namespace

bool Server::startPipeWire(std::string& why) {
    const std::string log = dir_ + "/server.log";
    chmod(dir_.c_str(), 0700);
    // Only the test's own sink: the session manager opens no device of the machine's.
    writeFile(dir_ + "/home/.config/wireplumber/main.lua.d/51-only-the-pipe.lua",
              "alsa_monitor.enabled = false\nv4l2_monitor.enabled = false\n"
              "libcamera_monitor.enabled = false\n");
    writeFile(dir_ + "/home/.config/wireplumber/bluetooth.lua.d/51-only-the-pipe.lua",
              "bluez_monitor.enabled = false\n");
    // The graph at the pipe's rate: the clips are resampled once, as PulseAudio does, and what
    // the sink played can be compared with them to -60 dB.
    writeFile(dir_ + "/home/.config/pipewire/pipewire.conf.d/kerbona-test.conf",
              "context.properties = { default.clock.rate = 44100 }\n");
    // Timeouts below are against a server that never comes up, not a guess at its speed.
    if (bus_ < 0) {
        bus_ = spawn({"dbus-daemon", "--session", "--nofork", "--nosyslog",
                      "--address=unix:path=" + dir_ + "/bus"},
                     log);
        if (!awaitPath(dir_ + "/bus", 10000)) {
            why = "no session bus for PipeWire within 10 s";
            return false;
        }
    }
    pids_.push_back(spawn({"pipewire"}, log));
    if (!awaitPath(dir_ + "/pipewire-0", 10000)) {
        why = "pipewire made no socket within 10 s";
        return false;
    }
    pids_.push_back(spawn({"wireplumber"}, log));
    pids_.push_back(spawn({"pipewire-pulse"}, log));
    if (!awaitPath(socket_, 10000)) {
        why = "pipewire-pulse made no socket within 10 s";
        return false;
    }
    // PipeWire's own pipe sink; always processed, so that it writes silence between clips too
    // and its output keeps the system clock's pace all along.
    // pipewire-pulse answers before it has its own connection to the graph: until then it
    // refuses the module ("Not supported"), so it is asked again.
    std::string out;
    bool loaded = false;
    for (const double deadline = nowMs() + 10000; !loaded && nowMs() < deadline;) {
        loaded = pactl("load-module module-pipe-sink file='" + pipe_ +
                           "' sink_name=heard format=s16le rate=44100 channels=1"
                           " sink_properties=node.always-process=true",
                       &out);
        if (!loaded)
            usleep(50000);
    }
    if (!loaded || !pactl("set-default-sink heard", &out)) {
        why = "no pipe sink on PipeWire within 10 s: " + out;
        return false;
    }
    return true;
}

void Server::end(int signal) {
    // The protocol server first, the graph last, as a restart takes them down.
    for (auto pid = pids_.rbegin(); pid != pids_.rend(); ++pid)
        ::kill(*pid, signal);
    for (const pid_t pid : pids_)
        waitpid(pid, nullptr, 0);
    pids_.clear();
}

void Server::kill() {
    end(SIGKILL);
}

void Server::stop() {
    end(SIGTERM);
}

bool Server::hasGameStream() const {
    std::string text;
    pactl("list sink-inputs", &text);
    return text.find("application.name = \"Kerbona\"") != std::string::npos;
}

void Server::read() {
    std::vector<char> buf(1 << 16);
    std::string carry;  // an odd byte left from a read
    for (;;) {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            if (stop_)
                return;
        }
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = ::read(fd_, buf.data(), buf.size());
        const double at = nowMs();
        if (n <= 0) {
            if (n == 0)
                usleep(5000);  // no writer at the moment
            continue;
        }
        carry.append(buf.data(), std::size_t(n));
        const std::size_t whole = carry.size() / 2;
        const std::lock_guard<std::mutex> hold(lock_);
        for (std::size_t i = 0; i < whole; ++i) {
            const auto v =
                std::int16_t(std::uint8_t(carry[2 * i]) | std::uint8_t(carry[2 * i + 1]) << 8);
            samples_.push_back(float(v) / 32768.0f);
        }
        carry.erase(0, 2 * whole);
        reads_.push_back({at, samples_.size()});
    }
}

std::vector<float> Server::samples() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return samples_;
}

std::size_t Server::size() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return samples_.size();
}

// The sink writes a block at a time, at the pace of the clock: a sample is timed as played from
// its block's writing on, at the sink's rate. The read that brings a block is its writing (plus
// the reader's wake-up); the median over the reads around a sample is free of a late wake-up
// and of the burst the sink may write as it starts.
double Server::timeOf(std::size_t k) const {
    const std::lock_guard<std::mutex> hold(lock_);
    auto r = std::upper_bound(reads_.begin(), reads_.end(), k,
                              [](std::size_t i, const Read& read) { return i < read.end; });
    const auto at = r - reads_.begin();
    // Within the run of the server that played it: a restarted server's clock starts anew.
    long runFrom = 0, runTo = long(reads_.size());
    for (const std::size_t run : runs_) {
        if (long(run) <= at)
            runFrom = long(run);
        else {
            runTo = long(run);
            break;
        }
    }
    const long from = std::max(runFrom, long(at) - 100), to = std::min(runTo, long(at) + 100);
    std::vector<double> starts;
    for (long i = from; i < to; ++i) {
        const Read& read = reads_[std::size_t(i)];
        const std::size_t start = i > 0 ? reads_[std::size_t(i) - 1].end : 0;
        starts.push_back(read.ms - 1000.0 * double(start) / kSinkRate);
    }
    if (starts.empty())
        return 0;
    std::nth_element(starts.begin(), starts.begin() + long(starts.size() / 2), starts.end());
    return starts[starts.size() / 2] + 1000.0 * double(k) / kSinkRate;
}

std::size_t Server::indexAt(double ms) const {
    std::size_t lo = 0, hi = size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (timeOf(mid) < ms)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

}  // namespace hear
