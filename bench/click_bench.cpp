// The cost of one click on a square in the real main window: the move, and the repaint it
// causes, counting the squares repainted.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QTemporaryDir>

#include "core/random.h"
#include "data/settingsinforce.h"
#include "ui/squarebutton.h"
#include "ui/uKerbona.h"

namespace {

using kerbona::ui::SquareButton;
using kerbona::ui::TForm1;

constexpr int kOffsets[8][2] = {{+1, -2}, {+1, +2}, {+2, -1}, {+2, +1},
                                {-1, -2}, {-1, +2}, {-2, -1}, {-2, +1}};

// Counts the paint events of the squares and of every other widget of the window.
class PaintCounter : public QObject {
public:
    long squares = 0;
    long others = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            if (dynamic_cast<SquareButton*>(watched))
                ++squares;
            else
                ++others;
        }
        return false;
    }
};

// One main window, shown on the offscreen platform, in a working directory of its own.
struct Fixture {
    QTemporaryDir dir;
    kerbona::data::SettingsInForce inForce;
    kerbona::core::SystemRandom random;
    std::unique_ptr<TForm1> form;
    PaintCounter counter;

    Fixture() {
        QDir::setCurrent(dir.path());
        inForce.setSoundOn(false);  // no audio device here; the click is measured, not the mixer
        inForce.setStartMode(1);    // the computer opens, so every click is a knight's move
        form = std::make_unique<TForm1>(inForce, random);
        form->FormCreate();
        form->InitAndRun();
        form->show();
        settle();
        form->installEventFilter(&counter);
        for (QWidget* w : form->findChildren<QWidget*>())
            w->installEventFilter(&counter);
    }

    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // A free square a knight's move away, or none.
    std::optional<std::pair<int, int>> nextMove() {
        auto& g = form->game();
        const int r = int(g.KnightRow), c = int(g.KnightCol);
        for (const auto& o : kOffsets) {
            if (g.Taken(r + o[0], c + o[1]) == 0)
                return std::pair{r + o[0], c + o[1]};
        }
        return std::nullopt;
    }

    // A new game whenever the knight is stuck; the game's own end would open a modal dialog.
    std::pair<int, int> moveOrNewGame(benchmark::State& state) {
        if (auto m = nextMove())
            return *m;
        state.PauseTiming();
        const long squares0 = counter.squares, others0 = counter.others;
        form->InitAndRun();
        settle();
        // The new game's repaint is not the click's.
        counter.squares = squares0;
        counter.others = others0;
        state.ResumeTiming();
        return *nextMove();
    }

    void click(std::pair<int, int> at) {
        form->SquareButtons[at.first - 1][at.second - 1]->click();
    }
    // Delivers the pending repaint now, as the event loop does when the handler returns.
    static void repaint() { QCoreApplication::sendPostedEvents(); }
};

// Made on first use, once the application exists; gone before the application is.
std::unique_ptr<Fixture> theFixture;
Fixture& fixture() {
    if (!theFixture)
        theFixture = std::make_unique<Fixture>();
    return *theFixture;
}

void report(benchmark::State& state, const PaintCounter& c, long squares0, long others0) {
    const double n = double(state.iterations());
    state.counters["squares_repainted"] = double(c.squares - squares0) / n;
    state.counters["other_repaints"] = double(c.others - others0) / n;
}

// A move and its repaint: the old knight square comes up, the new one goes down numbered.
void BM_ClickAndRepaint(benchmark::State& state) {
    Fixture& f = fixture();
    f.form->InitAndRun();
    Fixture::settle();
    const long s0 = f.counter.squares, o0 = f.counter.others;
    for (auto _ : state) {
        f.click(f.moveOrNewGame(state));
        Fixture::repaint();
    }
    report(state, f.counter, s0, o0);
}
BENCHMARK(BM_ClickAndRepaint);

// The same, followed by the check tick that marks the new reachable squares, as in play: the
// next click also clears those marks.
void BM_ClickCheckAndRepaint(benchmark::State& state) {
    Fixture& f = fixture();
    f.form->InitAndRun();
    Fixture::settle();
    const long s0 = f.counter.squares, o0 = f.counter.others;
    for (auto _ : state) {
        f.click(f.moveOrNewGame(state));
        if (f.nextMove())  // a stuck knight would end the game in a modal dialog
            f.form->Timer2->fire();
        Fixture::repaint();
    }
    report(state, f.counter, s0, o0);
}
BENCHMARK(BM_ClickCheckAndRepaint);

// A check tick that finds the marks standing: nothing changes, so nothing is repainted.
void BM_CheckTickWithNothingNew(benchmark::State& state) {
    Fixture& f = fixture();
    f.form->InitAndRun();
    Fixture::settle();
    f.form->Timer2->fire();
    Fixture::repaint();
    const long s0 = f.counter.squares, o0 = f.counter.others;
    for (auto _ : state) {
        f.form->Timer2->fire();
        Fixture::repaint();
    }
    report(state, f.counter, s0, o0);
}
BENCHMARK(BM_CheckTickWithNothingNew);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theFixture.reset();
    return 0;
}
