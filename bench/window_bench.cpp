// SPDX-License-Identifier: MIT
// The main window's preview and scan against the engine's own on the same folder: the views must not be
// the slow part. A window pass includes the events it posts (layout and painting of the lists).
#include "bench/fixture.h"
#include "engine/filesystem.h"
#include "engine/posixfs.h"
#include "engine/preview.h"
#include "engine/scan.h"
#include "engine/session.h"
#include "ui/main/form1.h"
#include "ui/main/settings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QListView>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

using kelvaro::bench::mp3Folder;
using kelvaro::bench::warm;
using kelvaro::bench::warmSession;
namespace engine = kelvaro::engine;
using Clock = std::chrono::steady_clock;

// The preview's threads, as the window sizes them.
const unsigned kThreads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);

// A window started on `folder`, with a settings store of its own under the build folder.
std::unique_ptr<kelvaro::ui::form1> windowOn(const std::string &folder)
{
    const QString store = QStringLiteral(KELVARO_BENCH_DATA_DIR "/settings");
    QDir().mkpath(store);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, store);
    kelvaro::ui::Settings settings;
    settings.lastPath = folder;
    settings.saveLastPath();
    auto window = std::make_unique<kelvaro::ui::form1>();
    window->show();
    QApplication::processEvents();
    return window;
}

void clickAndSettle(kelvaro::ui::form1 &window, const char *button)
{
    window.findChild<QAbstractButton *>(button)->click();
    QApplication::processEvents();
}

int previewRows(const kelvaro::ui::form1 &window)
{
    return window.findChild<QListView *>("List2")->model()->rowCount();
}

void EnginePreview(benchmark::State &state)
{
    engine::Session session = warmSession(std::size_t(state.range(0)));
    engine::PosixFileSystem fs;
    engine::scan(session, fs, kThreads);
    for (auto _ : state) {
        engine::preview(session, fs, kThreads);
        benchmark::DoNotOptimize(session.table.List2.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void WindowPreview(benchmark::State &state)
{
    const std::string folder = mp3Folder(std::size_t(state.range(0)));
    warm(folder);
    const auto window = windowOn(folder);
    for (auto _ : state)
        clickAndSettle(*window, "Com_Preview");
    if (previewRows(*window) != state.range(0))
        state.SkipWithError("the window did not preview every file");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The engine pass and the window's button by turns, in alternating order, so that a busy neighbour or a
// drifting clock weighs on both alike: the ratio counter is the figure to judge the window by.
void paired(benchmark::State &state, const char *button, void (*enginePass)(engine::Session &, engine::FileSystem &))
{
    engine::Session session = warmSession(std::size_t(state.range(0)));
    const auto window = windowOn(session.workPath);
    engine::PosixFileSystem fs;
    engine::scan(session, fs, kThreads);
    Clock::duration engineTime{};
    Clock::duration windowTime{};
    bool engineFirst = true;
    for (auto _ : state) {
        for (int pass = 0; pass < 2; ++pass) {
            const auto start = Clock::now();
            if ((pass == 0) == engineFirst) {
                enginePass(session, fs);
                benchmark::DoNotOptimize(session.table.List2.data());
                engineTime += Clock::now() - start;
            } else {
                clickAndSettle(*window, button);
                windowTime += Clock::now() - start;
            }
        }
        engineFirst = !engineFirst;
    }
    if (previewRows(*window) != state.range(0))
        state.SkipWithError("the window did not preview every file");
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    state.counters["engine_ms"] = benchmark::Counter(ms(engineTime), benchmark::Counter::kAvgIterations);
    state.counters["window_ms"] = benchmark::Counter(ms(windowTime), benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = ms(windowTime) / ms(engineTime);
}

void PairedPreview(benchmark::State &state)
{
    paired(state, "Com_Preview", [](engine::Session &s, engine::FileSystem &fs) { engine::preview(s, fs, kThreads); });
}

void PairedScan(benchmark::State &state)
{
    paired(state, "Com_path_ref", [](engine::Session &s, engine::FileSystem &fs) { engine::scan(s, fs, kThreads); });
}

BENCHMARK(EnginePreview)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WindowPreview)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PairedPreview)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PairedScan)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // The window is measured, not looked at.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
