// Plays the real game as a player does and judges it by what the sound server played.
//
// Usage: sound_probe CASE GAME CLIP_DIR [COUNT]     (DISPLAY: a private X server)
//   refusals  COUNT refused clicks (200) 1.2 s apart, every one heard
//   moves     COUNT accepted moves (200) 0.2 s apart, over as many games as it takes
//   mix       COUNT clicks (120) 0.5 s apart, two moves and a refusal in turn, with a square
//             removed every second: every click heard, and the removals' MISS between them
//   events    the five clips at their events, nothing at pause, settings, About and new game,
//             and the first clip asked for right as the window appears
//   off       sound off: silence at every event
//   no_server no sound server at all: the game plays on, silent, and quits at once
//   killed    the server killed in the middle of a game: the game plays on and quits at once,
//             and the next start has sound again
//   returns   the server stopped in the middle of a game and started again: after the first
//             clip once it is back, which may be lost, the game's stream comes back by itself
//             and the next three clips are heard whole
//   late      the game started before any server: likewise once a server comes up
//   latency   the benchmark: COUNT refused clicks (200) with a first move every nine, release to
//             the first sample heard
// Every case but no_server first plays tones through paplay: a recorder that does not hear
// them whole and on time is a fault of the set-up, not of the game. Exit 0 passed, 1 failed,
// 77 skipped (no sound server can start here). With KERBONA_HEAR_KEEP=DIR, a failed case keeps
// what the sink played in DIR as a WAVE file; its faults name the samples.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game.h"
#include "judge.h"
#include "recorder.h"

namespace {

using namespace hear;

enum ClipIndex { kBad, kMiss, kOver, kOver2, kStep, kTone };
const char* const kClipNames[] = {"BAD", "MISS", "OVER", "OVER2", "STEP"};

int failures = 0;

void fail(const std::string& what) {
    std::printf("FAIL: %s\n", what.c_str());
    ++failures;
}

[[noreturn]] void skip(const std::string& why) {
    std::printf("SKIPPED: %s\n", why.c_str());
    std::exit(77);
}

void waitUntil(double ms) {
    const double left = ms - nowMs();
    if (left > 0)
        usleep(useconds_t(left * 1000));
}

struct Run {
    std::string exe, scratch;
    std::vector<Clip> clips;
    std::unique_ptr<Server> server;
    std::string pulse() const { return server ? "unix:" + server->socket() : ""; }
};
Run theRun;  // the probe's one run, which the atexit handler and a failed case's report see

void keepRecording(const char* name) {
    const char* dir = std::getenv("KERBONA_HEAR_KEEP");
    if (!dir || !*dir || !theRun.server)
        return;
    const std::string path =
        std::string(dir) + "/" + name + "-" + std::to_string(getpid()) + ".wav";
    writeWave(path, theRun.server->samples());
    std::printf("  the recording is kept in %s\n", path.c_str());
}

void report(const char* name, const Verdict& v, std::size_t asked) {
    std::printf(
        "%s: %d of %zu clips heard whole or cut by the next, %d lost, %d wrong, %d stray "
        "sounds, %d removals' MISS found, %d clip(s) cut by the quit; start %.1f ms after the "
        "event (median), %.1f ms (p90)\n",
        name, v.heard, asked, v.lost, v.broken, v.unexplained, v.missFound, v.cutByQuit,
        quantile(v.latencyMs, 0.5), quantile(v.latencyMs, 0.9));
    for (const std::string& f : v.faults)
        std::printf("  %s\n", f.c_str());
    if (!v.passed()) {
        fail(std::string(name) + ": not every clip was heard as played");
        keepRecording(name);
    }
}

// Every clip cut by another leaves nothing of itself in the new one above -60 dB.
void leftovers(const char* name, const Run& run, const Verdict& v) {
    double worst = -200, worstMissBad = -200;
    int missBad = 0, over = 0;
    for (const Cut& cut : v.cuts) {
        const double db = leftoverDb(*run.server, run.clips, cut);
        worst = std::max(worst, db);
        if (cut.clip == kBad && cut.by == kMiss) {
            ++missBad;
            worstMissBad = std::max(worstMissBad, db);
        }
        if (db > -60) {
            ++over;
            std::printf("  %s cut by %s at sample %zu: %.1f dB of it left\n",
                        run.clips[std::size_t(cut.clip)].name.c_str(),
                        run.clips[std::size_t(cut.by)].name.c_str(), cut.byAt, db);
        }
    }
    std::printf(
        "%s: %zu clips cut by another on %s, the loudest leftover %.1f dB; %d BAD cut by a "
        "MISS, the loudest leftover %.1f dB\n",
        name, v.cuts.size(), Server::name(), worst, missBad, worstMissBad);
    if (over)
        fail(std::string(name) + ": " + std::to_string(over) + " of " +
             std::to_string(v.cuts.size()) +
             " cut clips left above -60 dB in the clip that cut them");
}

std::size_t asked(const std::vector<Expected>& events) {
    return std::size_t(
        std::count_if(events.begin(), events.end(), [](const Expected& e) { return e.clip >= 0; }));
}

// Tones from paplay, each started 1.2 s after the last: heard whole, within a second.
void control(Run& run) {
    const std::string wav = run.scratch + "/tone.wav";
    std::vector<Clip> clips = {writeTone(wav, 660, 600)};
    std::vector<Expected> events;
    for (int i = 0; i < 3; ++i) {
        const double at = nowMs();
        const pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a probe that was killed
            setenv("PULSE_SERVER", run.pulse().c_str(), 1);
            execlp("paplay", "paplay", wav.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        events.push_back({at, 0, "tone " + std::to_string(i + 1), 1000});
        waitUntil(at + 1200);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::printf("set-up fault: paplay failed (status %d)\n", status);
            std::exit(1);
        }
    }
    usleep(300000);
    const Verdict v = judge(*run.server, clips, events, -1);
    std::printf("control: %d of 3 paplay tones heard whole\n", v.heard);
    if (!v.passed() || v.heard != 3) {
        for (const std::string& f : v.faults)
            std::printf("  %s\n", f.c_str());
        std::printf("set-up fault: the recorder does not hear paplay's tones whole\n");
        std::exit(1);
    }
}

Game& started(std::unique_ptr<Game>& game, Run& run, const Settings& settings) {
    game = std::make_unique<Game>(run.exe, run.scratch, settings, run.pulse());
    if (!game->awaitWindow(30000)) {
        std::printf("FAIL: the game's window did not appear (%s): %s\n",
                    game->running() ? "still running" : "ended", game->log().c_str());
        std::exit(1);
    }
    return *game;
}

// Returns the moment Ctrl+Q was asked for.
double quitAtOnce(Game& game, const char* when) {
    const double asked = nowMs();
    const std::optional<int> status = game.quit(1000);
    if (!status)
        fail(std::string(when) + ": still running a second after Ctrl+Q");
    else if (*status != 0)
        fail(std::string(when) + ": status " + std::to_string(*status) +
             " at Ctrl+Q: " + game.log());
    return asked;
}

struct Knight {
    int row = 0, col = 0;  // 0: not on the board
};

constexpr int kMoves[8][2] = {{1, 2},  {2, 1},  {-1, 2},  {-2, 1},
                              {1, -2}, {2, -1}, {-1, -2}, {-2, -1}};

// The free square in a knight's move with the most free squares onward, at least `least`.
std::optional<std::pair<int, int>> safeMove(const std::array<std::array<Look, 10>, 10>& b, Knight k,
                                            int least) {
    auto isFree = [&](int r, int c) {
        return r >= 1 && r <= 10 && c >= 1 && c <= 10 && b[r - 1][c - 1] == Look::Free;
    };
    std::optional<std::pair<int, int>> best;
    int bestOnward = least - 1;
    for (const auto& m : kMoves) {
        const int r = k.row + m[0], c = k.col + m[1];
        if (!isFree(r, c))
            continue;
        int onward = 0;
        for (const auto& n : kMoves)
            onward += isFree(r + n[0], c + n[1]) ? 1 : 0;
        if (onward > bestOnward) {
            bestOnward = onward;
            best = {r, c};
        }
    }
    return best;
}

// Clicks in a steady beat: moves and refusals in the given pattern ('m' a move, 'r' a click on
// the knight), a new game (F2, silent) whenever a game has had maxMoves moves or no move would
// be safe. A click that found its square removed under the pointer expects nothing. With
// betweenTicks the beat is half a second, set half-way between the clock's ticks (they start
// with a game's first click): each removal's MISS then comes a quarter second from a click.
std::vector<Expected> play(Game& game, int clicks, double beatMs, const std::string& pattern,
                           int maxMoves, int least, double* gameSeconds,
                           bool betweenTicks = false) {
    std::vector<Expected> events;
    Knight knight;
    int movesInGame = 0;
    double gameStart = 0;
    std::optional<std::size_t> lastMove;  // the event of the last move, checked on the board
    std::pair<int, int> lastSquare{};
    double next = nowMs();
    auto endGame = [&] {
        if (gameStart > 0 && gameSeconds)
            *gameSeconds += int((nowMs() - gameStart) / 1000);
        game.key("F2");
        if (!game.awaitFreshBoard(3000))
            fail("no fresh board after F2");
        knight = {};
        movesInGame = 0;
        gameStart = 0;
        lastMove.reset();
        next = nowMs() + beatMs / 2;
    };
    for (int i = 0; int(events.size()) < clicks; ++i) {
        waitUntil(next);
        next += beatMs;
        const auto b = game.board();
        if (lastMove) {
            const Look l = b[lastSquare.first - 1][lastSquare.second - 1];
            if (l == Look::Hidden) {
                events[*lastMove].clip = -1;  // removed as it was clicked: nothing happened
                events[*lastMove].what += ", its square removed under the pointer";
                knight = {};  // unknown: start again
                endGame();
                continue;
            }
            lastMove.reset();
        }
        const char kind = pattern[std::size_t(i) % pattern.size()];
        if (kind == 'r' && knight.row > 0) {
            const double at = game.click(knight.row, knight.col);
            events.push_back({at, kBad, "refusal " + std::to_string(events.size() + 1)});
            continue;
        }
        std::pair<int, int> target{5, 5};
        if (knight.row > 0) {
            const auto move = safeMove(b, knight, least);
            if (!move || movesInGame >= maxMoves) {
                endGame();
                continue;
            }
            target = *move;
        }
        const double at = game.click(target.first, target.second);
        if (gameStart == 0) {
            gameStart = at;
            if (betweenTicks)
                next = at + 1.5 * beatMs;
        }
        events.push_back({at, kStep, "move " + std::to_string(events.size() + 1)});
        knight = {target.first, target.second};
        ++movesInGame;
        lastMove = events.size() - 1;
        lastSquare = target;
    }
    if (gameStart > 0 && gameSeconds)
        *gameSeconds += int((nowMs() - gameStart) / 1000);
    return events;
}

void refusals(Run& run, int count) {
    std::unique_ptr<Game> g;
    Game& game = started(g, run, Settings{});
    game.pump(1000);
    game.learnFreeSquares();
    std::vector<Expected> events;
    // The clock ticks each second from the first click, a square goes every ten: set off by
    // 0.6 s, no refusal comes within 0.2 s of a removal's MISS.
    const double start = game.click(5, 5);
    events.push_back({start, kStep, "the first move"});
    for (int i = 0; i < count; ++i) {
        waitUntil(start + 600 + 1200.0 * i);
        events.push_back({game.click(5, 5), kBad, "refusal " + std::to_string(i + 1)});
    }
    game.pump(1500);
    const double quit = quitAtOnce(game, "after the refusals");
    report("refusals", judge(*run.server, run.clips, events, kMiss, quit), asked(events));
}

void moves(Run& run, int count) {
    std::unique_ptr<Game> g;
    Game& game = started(g, run, Settings{});
    game.pump(1000);
    game.learnFreeSquares();
    // Under ten seconds a game, so that no square is removed: only steps.
    const std::vector<Expected> events = play(game, count, 200, "m", 40, 2, nullptr);
    game.pump(800);
    const double quit = quitAtOnce(game, "after the moves");
    const Verdict v = judge(*run.server, run.clips, events, -1, quit);
    report("moves", v, asked(events));
    leftovers("moves", run, v);
}

void mix(Run& run, int count) {
    Settings s;
    s.secondsBetweenRemovals = 1;
    std::unique_ptr<Game> g;
    Game& game = started(g, run, s);
    game.pump(1000);
    game.learnFreeSquares();
    double seconds = 0;
    const std::vector<Expected> events = play(game, count, 500, "mmr", 30, 3, &seconds, true);
    game.pump(800);
    const double quit = quitAtOnce(game, "after the mix");
    const Verdict v = judge(*run.server, run.clips, events, kMiss, quit);
    report("mix", v, asked(events));
    leftovers("mix", run, v);
    // One removal a second of game time: most of their MISS must be found between the clicks.
    std::printf("mix: %d removals' MISS heard in %.0f s of game time\n", v.missFound, seconds);
    if (v.missFound < 0.8 * seconds)
        fail("mix: the removals were not heard");
}

// Presses a key and waits; a dialog it opens is closed with closeKey.
double silentStep(Game& game, const char* keysym, const char* modifier, const char* dialogKey,
                  const char* closeKey) {
    const double at = game.key(keysym, modifier);
    if (dialogKey)
        game.key(dialogKey);
    if (closeKey && !game.answerDialog(closeKey, 5000))
        fail(std::string("no dialog to close after ") + keysym);
    game.pump(400);
    return at;
}

void events(Run& run) {
    std::unique_ptr<Game> g;
    Game& game = started(g, run, Settings{});
    std::vector<Expected> events;
    // The first click, sent the moment the window appears.
    events.push_back(
        {game.click(5, 5), kStep, "the first move, right as the window appears", 1000});
    game.pump(1000);
    events.push_back({game.click(5, 5), kBad, "a refusal"});
    game.pump(1000);

    // Pause, resume, settings, About, new game: nothing.
    const double quietFrom = nowMs();
    silentStep(game, "F3", nullptr, nullptr, nullptr);
    silentStep(game, "F3", nullptr, nullptr, nullptr);
    silentStep(game, "F9", nullptr, nullptr, "Return");
    silentStep(game, "s", "Alt_L", "n", "Return");
    silentStep(game, "F2", nullptr, nullptr, nullptr);
    const double quietTo = nowMs();
    game.awaitFreshBoard(3000);
    game.learnFreeSquares();

    // A new game: its first move, and the removal ten seconds of game time later.
    const double first = game.click(5, 5);
    events.push_back({first, kStep, "the first move of a new game"});
    events.push_back({first + 9500, kMiss, "the removal at 0:10", 1500});
    waitUntil(first + 11500);
    // The end with no place: OVER cut at once by OVER2, which is heard whole.
    events.push_back({game.key("F10"), kOver2, "the end of a game with no place"});
    game.pump(2000);
    if (!game.answerDialog("Return", 5000))
        fail("no game-over dialog after F10");
    game.awaitFreshBoard(3000);

    // Thirteen quick moves score enough for the tenth place: OVER alone, heard whole while the
    // name is asked for.
    std::vector<Expected> quick = play(game, 13, 250, "m", 13, 1, nullptr);
    events.insert(events.end(), quick.begin(), quick.end());
    game.pump(400);
    events.push_back({game.key("F10"), kOver, "the end of a game with a place"});
    game.pump(2200);
    if (!game.answerDialog("Return", 5000))
        fail("no name-entry dialog after F10");
    game.pump(300);
    const double quit = quitAtOnce(game, "after the events");

    report("events", judge(*run.server, run.clips, events, -1, quit), asked(events));
    for (const Expected& e : events) {
        if (e.clip < 0)
            fail(e.what + ": no clip was asked for");
    }
    const float peak = loudest(*run.server, quietFrom, quietTo);
    std::printf("events: loudest sample at pause, resume, settings, About and new game: %.4f\n",
                peak);
    if (peak > 0.003f)
        fail("sound at an event that plays nothing");
}

void off(Run& run) {
    Settings s;
    s.soundOn = false;
    std::unique_ptr<Game> g;
    Game& game = started(g, run, s);
    game.pump(1000);
    game.learnFreeSquares();
    const double from = nowMs();
    game.click(5, 5);
    game.pump(500);
    for (int i = 0; i < 3; ++i) {
        game.click(5, 5);
        game.pump(400);
    }
    const auto b = game.board();
    if (b[4][4] != Look::Taken)
        fail("sound off: the first move was not made");
    waitUntil(from + 10800);  // a removal
    game.key("F10");
    game.pump(1000);
    if (!game.answerDialog("Return", 5000))
        fail("sound off: no game-over dialog after F10");
    game.pump(500);
    const double to = nowMs();
    quitAtOnce(game, "sound off");
    const float peak = loudest(*run.server, from, to);
    std::printf("off: loudest sample over a move, refusals, a removal and a game's end: %.4f\n",
                peak);
    if (peak > 0.003f)
        fail("sound off, yet sound was played");
}

// Moves a few times and checks that each was made: the game plays on.
void playsOn(Game& game, const char* when) {
    game.learnFreeSquares();
    Knight knight{5, 5};
    const double at = game.click(5, 5);
    game.pump(300);
    for (int i = 0; i < 8; ++i) {
        const auto b = game.board();
        if (b[knight.row - 1][knight.col - 1] != Look::Taken) {
            fail(std::string(when) + ": a move was not made");
            return;
        }
        const auto move = safeMove(b, knight, 1);
        if (!move)
            break;
        game.click(move->first, move->second);
        knight = {move->first, move->second};
        game.pump(300);
    }
    if (nowMs() - at > 8 * 300 + 2000)
        fail(std::string(when) + ": the moves took too long");
}

void noServer(Run& run) {
    // A server named, but none there: as when the sound server is not running.
    run.server.reset();
    std::unique_ptr<Game> g;
    const double launched = nowMs();
    g = std::make_unique<Game>(run.exe, run.scratch, Settings{},
                               "unix:" + run.scratch + "/no-such.socket");
    if (!g->awaitWindow(30000)) {
        fail("no server: the window did not appear: " + g->log());
        return;
    }
    std::printf("no server: window after %.0f ms\n", nowMs() - launched);
    g->pump(500);
    playsOn(*g, "no server");
    g->pump(200);
    quitAtOnce(*g, "no server");
    std::printf("no server: what the game printed: %s\n",
                g->log().empty() ? "nothing" : g->log().c_str());
}

void killed(Run& run) {
    std::unique_ptr<Game> g;
    Game& game = started(g, run, Settings{});
    game.pump(1000);
    game.learnFreeSquares();
    std::vector<Expected> events;
    events.push_back({game.click(5, 5), kStep, "the first move"});
    game.pump(1200);
    events.push_back({game.click(5, 5), kBad, "a refusal"});
    game.pump(1200);
    events.push_back({game.click(5, 5), kBad, "a refusal"});
    game.pump(200);
    report("before the kill", judge(*run.server, run.clips, events, -1), asked(events));
    run.server->kill();  // in the middle of the refusal
    game.pump(300);
    game.key("F2");
    game.awaitFreshBoard(3000);
    playsOn(game, "after the server died");
    quitAtOnce(game, "after the server died");

    // A new server at the same place: the next start has sound again.
    const std::string dir = run.scratch + "/again";
    std::filesystem::create_directories(dir);
    run.server = std::make_unique<Server>(dir);
    std::string why;
    if (!run.server->start(why)) {
        fail("no second server: " + why);
        return;
    }
    std::unique_ptr<Game> g2;
    Game& again = started(g2, run, Settings{});
    again.pump(1000);
    std::vector<Expected> next = {{again.click(5, 5), kStep, "the first move of the next start"}};
    again.pump(600);
    const double quit = quitAtOnce(again, "the next start");
    report("the next start", judge(*run.server, run.clips, next, -1, quit), asked(next));
}

// Waits until the server lists the game's stream again: the first clip asked for after the
// server came back sends the player looking for it, within its retry interval.
bool awaitGameStream(Game& game, Server& server, double timeoutMs) {
    const double deadline = nowMs() + timeoutMs;
    while (nowMs() < deadline) {
        if (server.hasGameStream())
            return true;
        game.pump(100);
    }
    return false;
}

// From a fresh board: a first move, the clip that sends the player back to the server, which may
// be lost; once the game's stream is back, three refusals 1.2 s apart, each heard whole.
void heardAgain(Run& run, Game& game, const char* name) {
    game.key("F2");
    if (!game.awaitFreshBoard(3000))
        fail(std::string(name) + ": no fresh board after F2");
    game.learnFreeSquares();
    game.click(5, 5);
    // Limited only against a player that never comes back; a busy machine needs a second or two.
    if (!awaitGameStream(game, *run.server, 30000)) {
        fail(std::string(name) + ": the game's stream did not come back to the server");
        return;
    }
    std::vector<Expected> events;
    for (int i = 0; i < 3; ++i) {
        const double at = game.click(5, 5);
        events.push_back({at, kBad, "refusal " + std::to_string(i + 1) + " after the return"});
        waitUntil(at + 1200);
    }
    const double quit = quitAtOnce(game, name);
    // A square removed ten seconds into the game: its MISS may cut a refusal.
    const Verdict v = judge(*run.server, run.clips, events, kMiss, quit);
    report(name, v, asked(events));
    if (v.heard != 3)
        fail(std::string(name) + ": " + std::to_string(v.heard) +
             " of the three clips after the return heard whole");
}

void returns(Run& run) {
    std::unique_ptr<Game> g;
    Game& game = started(g, run, Settings{});
    game.pump(1000);
    game.learnFreeSquares();
    std::vector<Expected> events;
    events.push_back({game.click(5, 5), kStep, "the first move"});
    game.pump(1200);
    events.push_back({game.click(5, 5), kBad, "a refusal"});
    game.pump(1200);
    events.push_back({game.click(5, 5), kBad, "a refusal"});
    game.pump(200);
    report("before the stop", judge(*run.server, run.clips, events, -1), asked(events));
    run.server->stop();  // in the middle of the refusal, as a restart does
    game.pump(300);
    game.key("F2");
    game.awaitFreshBoard(3000);
    playsOn(game, "while the server was away");
    std::string why;
    if (!run.server->start(why)) {
        fail("the server did not start again: " + why);
        return;
    }
    heardAgain(run, game, "after the return");
}

void late(Run& run) {
    // The server's place is known, but nothing is there yet.
    std::unique_ptr<Game> g;
    g = std::make_unique<Game>(run.exe, run.scratch, Settings{}, run.pulse());
    if (!g->awaitWindow(30000)) {
        fail("before the server: the window did not appear: " + g->log());
        return;
    }
    Game& game = *g;
    game.pump(500);
    playsOn(game, "before the server");
    std::string why;
    if (!run.server->start(why)) {
        if (!theRun.server->cannotRunHere()) {
            std::printf("set-up fault: %s did not start: %s\n", Server::name(), why.c_str());
            std::exit(1);
        }
        skip("no sound server could start here: " + why.substr(0, 300));
    }
    control(run);
    heardAgain(run, game, "once the server is up");
}

void latency(Run& run, int count) {
    std::unique_ptr<Game> g;
    Game& game = started(g, run, Settings{});
    game.pump(1000);
    game.learnFreeSquares();
    std::vector<Expected> events;
    // Each clip starts in silence: 0.9 s apart (BAD lasts 0.82 s), and a new game before a
    // square is removed (ten seconds into a game), so no MISS comes between.
    int refused = 0;
    while (refused < count) {
        const double start = game.click(5, 5);
        events.push_back({start, kStep, "a first move"});
        for (int i = 1; i <= 9 && refused < count; ++i) {
            waitUntil(start + 900.0 * i);
            events.push_back({game.click(5, 5), kBad, "refusal " + std::to_string(++refused)});
        }
        game.pump(900);
        game.key("F2");
        if (!game.awaitFreshBoard(3000))
            fail("no fresh board after F2");
    }
    const double quit = quitAtOnce(game, "after the latency clicks");
    const Verdict v = judge(*run.server, run.clips, events, -1, quit);
    std::printf("sound.click_to_sink.median_ms %.1f\n", quantile(v.latencyMs, 0.5));
    std::printf("sound.click_to_sink.p90_ms %.1f\n", quantile(v.latencyMs, 0.9));
    std::printf(
        "sound.click_to_sink.count %zu (XTest release to the clip's first sample at the "
        "sink, each clip starting in silence; %d lost)\n",
        v.latencyMs.size(), v.lost);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s CASE GAME CLIP_DIR [COUNT]\n", argv[0]);
        return 2;
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);
    signal(SIGPIPE, SIG_IGN);
    const std::string mode = argv[1];
    const int count = argc > 4 ? std::max(1, std::atoi(argv[4])) : 0;
    theRun.exe = std::filesystem::absolute(argv[2]).string();
    theRun.scratch = probekit::freshDir("hear", "scratch");
    // However the probe ends: no server left running, no folder left behind.
    std::atexit([] {
        theRun.server.reset();
        std::filesystem::remove_all(theRun.scratch);
    });
    for (const char* name : kClipNames) {
        theRun.clips.push_back(loadWave(std::string(argv[3]) + "/" + name + ".wav", name));
        if (theRun.clips.back().samples.empty()) {
            std::printf("set-up fault: no clip %s in %s\n", name, argv[3]);
            return 1;
        }
    }
    if (mode == "late") {
        theRun.server = std::make_unique<Server>(theRun.scratch + "/pulse");
        std::filesystem::create_directories(theRun.scratch + "/pulse");
    } else if (mode != "no_server") {
        theRun.server = std::make_unique<Server>(theRun.scratch + "/pulse");
        std::filesystem::create_directories(theRun.scratch + "/pulse");
        std::string why;
        if (!theRun.server->start(why)) {
            if (!theRun.server->cannotRunHere()) {
                std::printf("set-up fault: %s did not start: %s\n", Server::name(), why.c_str());
                std::exit(1);
            }
            skip("no sound server could start here: " + why.substr(0, 300));
        }
        control(theRun);
    }

    if (mode == "refusals")
        refusals(theRun, count ? count : 200);
    else if (mode == "moves")
        moves(theRun, count ? count : 200);
    else if (mode == "mix")
        mix(theRun, count ? count : 120);
    else if (mode == "events")
        events(theRun);
    else if (mode == "off")
        off(theRun);
    else if (mode == "no_server")
        noServer(theRun);
    else if (mode == "killed")
        killed(theRun);
    else if (mode == "returns")
        returns(theRun);
    else if (mode == "late")
        late(theRun);
    else if (mode == "latency")
        latency(theRun, count ? count : 200);
    else {
        std::fprintf(stderr, "unknown case %s\n", mode.c_str());
        return 2;
    }
    if (failures) {
        std::printf("%d failure(s)\n", failures);
        return 1;
    }
    std::printf("all passed\n");
    return 0;
}
