// The cost of one click on a square in the real main window: the move, and the repaint it
// causes, counting every widget repainted (the squares and all the others) and the pixels.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QWidget>

#include "app/session.h"
#include "core/random.h"
#include "data/settingsinforce.h"
#include "ui/widgets/squarebutton.h"
#include "ui/windows/mainwindow.h"

namespace {

using kerbona::ui::MainWindow;
using kerbona::ui::SquareButton;

constexpr int kOffsets[8][2] = {{+1, -2}, {+1, +2}, {+2, -1}, {+2, +1},
                                {-1, -2}, {-1, +2}, {-2, -1}, {-2, +1}};

// Counts, for each click, the widgets repainted (a widget painted twice in one click counts
// once), squares and others apart, and the pixels their paint events cover. Installed on the
// application, it sees the paint events of every widget there is, made before or after it.
class PaintCounter : public QObject {
public:
    struct Totals {
        long squares = 0;  // over all clicks
        long others = 0;
        long long pixels = 0;
    };
    Totals totals;

    // Starts a click: each widget counts again once.
    void nextClick() { ++click_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                totals.pixels += static_cast<long long>(r.width()) * r.height();
            long& last = lastClick_[watched];
            if (last != click_) {
                last = click_;
                if (dynamic_cast<SquareButton*>(watched))
                    ++totals.squares;
                else
                    ++totals.others;
            }
        }
        return false;
    }

private:
    long click_ = 1;
    std::unordered_map<QObject*, long> lastClick_;  // the click that last repainted a widget
};

// One main window, shown on the offscreen platform, in a working directory of its own.
struct Fixture {
    QTemporaryDir dir;
    kerbona::app::Session session;
    kerbona::data::SettingsInForce& inForce = session.inForce();
    kerbona::core::SystemRandom random;
    std::unique_ptr<MainWindow> form;
    PaintCounter counter;

    Fixture() {
        QDir::setCurrent(dir.path());
        inForce.setSoundOn(false);  // no audio device here; the click is measured, not the mixer
        inForce.setStartMode(1);    // the computer opens, so every click is a knight's move
        form = std::make_unique<MainWindow>(inForce, session, session.hitList(), random);
        session.reportTo(form.get());
        session.reload();
        form->newGame();
        form->show();
        settle();
        qApp->installEventFilter(&counter);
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
        const int r = int(g.knightRow()), c = int(g.knightCol());
        for (const auto& o : kOffsets) {
            if (g.taken(r + o[0], c + o[1]) == 0)
                return std::pair{r + o[0], c + o[1]};
        }
        return std::nullopt;
    }

    // A new game whenever the knight is stuck; the game's own end would open a modal dialog.
    std::pair<int, int> moveOrNewGame(benchmark::State& state) {
        if (auto m = nextMove())
            return *m;
        state.PauseTiming();
        const PaintCounter::Totals before = counter.totals;
        form->newGame();
        settle();
        // The new game's repaint is not the click's.
        counter.totals = before;
        state.ResumeTiming();
        return *nextMove();
    }

    void click(std::pair<int, int> at) {
        counter.nextClick();
        form->squareButtons[at.first - 1][at.second - 1]->click();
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

// Per click. A paint left for later would be work the timed loop missed: the event loop, run
// to its end, must find nothing more to paint. What it finds is reported (as a counter, which
// the CSV form keeps in every row, where an error row would lose the row's counters).
void report(benchmark::State& state, PaintCounter& c, const PaintCounter::Totals& before) {
    const double n = double(state.iterations());
    const double squares = double(c.totals.squares - before.squares) / n;
    const double others = double(c.totals.others - before.others) / n;
    state.counters["widgets_repainted"] = squares + others;
    state.counters["squares_repainted"] = squares;
    state.counters["others_repainted"] = others;
    state.counters["pixels_painted"] = double(c.totals.pixels - before.pixels) / n;

    const long long timed = c.totals.pixels;
    c.nextClick();
    Fixture::settle();
    state.counters["pixels_painted_late"] = double(c.totals.pixels - timed);
}

// A move and its repaint: the old knight square comes up, the new one goes down numbered.
void BM_ClickAndRepaint(benchmark::State& state) {
    Fixture& f = fixture();
    f.form->newGame();
    Fixture::settle();
    const PaintCounter::Totals before = f.counter.totals;
    for (auto _ : state) {
        f.click(f.moveOrNewGame(state));
        Fixture::repaint();
    }
    report(state, f.counter, before);
}
BENCHMARK(BM_ClickAndRepaint);

// The same, followed by the check tick that marks the new reachable squares, as in play: the
// next click also clears those marks.
void BM_ClickCheckAndRepaint(benchmark::State& state) {
    Fixture& f = fixture();
    f.form->newGame();
    Fixture::settle();
    const PaintCounter::Totals before = f.counter.totals;
    for (auto _ : state) {
        f.click(f.moveOrNewGame(state));
        if (f.nextMove())  // a stuck knight would end the game in a modal dialog
            f.form->checkTimer->fire();
        Fixture::repaint();
    }
    report(state, f.counter, before);
}
BENCHMARK(BM_ClickCheckAndRepaint);

// A check tick that finds the marks standing: nothing changes, so nothing is repainted.
void BM_CheckTickWithNothingNew(benchmark::State& state) {
    Fixture& f = fixture();
    f.form->newGame();
    Fixture::settle();
    f.form->checkTimer->fire();
    Fixture::repaint();
    const PaintCounter::Totals before = f.counter.totals;
    for (auto _ : state) {
        f.counter.nextClick();
        f.form->checkTimer->fire();
        Fixture::repaint();
    }
    report(state, f.counter, before);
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
