// Ticking a page in the page-picking window of the final report forms: the
// window updates in place, so a document of 300 pages must cost about what
// one of 3 pages does. Runs offscreen; after the benchmarks it compares the
// two directly and fails when the long document costs more than 1.5 times.
// The dev build checks leaks: run it with the tests' list of Qt's own,
//   LSAN_OPTIONS=suppressions=tests/lsan.supp build/dev/bench/bench_page_picking

#include "platform/clock.h"
#include "presentation/overlay/overlay_host.h"
#include "presentation/preview/movable_preview_overlay_this.h"
#include "support/pdf_fixture.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPainter>
#include <QPdfWriter>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <map>
#include <memory>

namespace {

// One shown window over a document of `pages` pages, its page column listed.
struct Fixture {
    OverlayHost host;
    MovablePreviewOverlayThis *window = nullptr;

    explicit Fixture(int pages)
    {
        host.resize(1200, 900);
        host.show();
        window = new MovablePreviewOverlayThis(pdf_fixture::makePdf(pages), QStringLiteral("bench.pdf"), {}, {});
        QEventLoop loop;
        QObject::connect(window, &MovablePreviewOverlayThis::pagesListed, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        host.addToLayer(window, OverlayHost::Layer::Previews);
        if (window->pageCount() == 0)
            loop.exec();
        QApplication::processEvents();
    }

    void tickAndUntick()
    {
        window->setPageTicked(2, true);
        QApplication::processEvents();
        window->setPageTicked(2, false);
        QApplication::processEvents();
    }
};

// The windows of the run, gone before the application object.
std::map<int, std::unique_ptr<Fixture>> *fixtures = nullptr;

Fixture &fixture(int pages)
{
    auto &slot = (*fixtures)[pages];
    if (!slot)
        slot = std::make_unique<Fixture>(pages);
    return *slot;
}

void BM_TickAndUntick(benchmark::State &state)
{
    Fixture &f = fixture(static_cast<int>(state.range(0)));
    for (int i = 0; i < 50; ++i)
        f.tickAndUntick();
    for (auto _ : state)
        f.tickAndUntick();
    state.counters["pages"] = static_cast<double>(f.window->pageCount());
}

// Mean cost of one tick and untick after a warm-up, in microseconds.
double measure(int pages, int rounds)
{
    Fixture &f = fixture(pages);
    for (int i = 0; i < 100; ++i)
        f.tickAndUntick();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        f.tickAndUntick();
    return static_cast<double>(timer.nsecsElapsed()) / 1000.0 / rounds;
}

} // namespace

BENCHMARK(BM_TickAndUntick)->Arg(3)->Arg(300)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("velmo.*.debug=false"));
    // The viewer jumps to a ticked page without its 200 ms glide.
    Clock::setIntervalScaleForTesting(0);
    std::map<int, std::unique_ptr<Fixture>> windows;
    fixtures = &windows;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    constexpr int kRounds = 2000;
    const double small = measure(3, kRounds);
    const double large = measure(300, kRounds);
    const double ratio = large / small;
    std::printf("tick and untick: 3 pages %.1f us, 300 pages %.1f us, ratio %.2f (limit 1.50)\n", small, large, ratio);
    std::fflush(stdout);
    windows.clear();
    fixtures = nullptr;
    return ratio <= 1.5 ? 0 : 2;
}
