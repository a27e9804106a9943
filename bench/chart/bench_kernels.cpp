// The chart's numeric kernels on each instruction-set path (plain standard C++ against the x86
// paths). An unavailable path is skipped. Run from a Release build: bench_chart
// --benchmark_filter=Kernel

#include "chart/MovingAverage.h"
#include "chart/SimdPath.h"
#include "chart/SlidingExtremes.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

const char *pathName(SimdPath path)
{
    switch (path) {
    case SimdPath::Plain: return "plain";
    case SimdPath::Avx2: return "avx2";
    case SimdPath::Avx512: return "avx512";
    }
    return "?";
}

std::vector<double> walk(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> step(0, 0.001);
    std::vector<double> v(static_cast<size_t>(n));
    double price = 1.1;
    for (double &x : v)
        x = price += step(rng);
    return v;
}

bool choosePath(benchmark::State &state, SimdPath &path)
{
    path = SimdPath(state.range(1));
    state.SetLabel(pathName(path));
    if (!isSimdPathAvailable(path)) {
        state.SkipWithError("path not available on this build or processor");
        return false;
    }
    return true;
}

void BM_KernelSma(benchmark::State &state)
{
    SimdPath path;
    if (!choosePath(state, path))
        return;
    const int n = int(state.range(0));
    const std::vector<double> w = walk(n, 7);
    const QVector<double> values(w.begin(), w.end());
    QVector<double> out;
    const MovingAverage sma(200);
    for (auto _ : state) {
        sma.smaInto(values, out, path);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_KernelSlidingMaxMin(benchmark::State &state)
{
    SimdPath path;
    if (!choosePath(state, path))
        return;
    const int n = int(state.range(0));
    const std::vector<double> highs = walk(n, 11), lows = walk(n, 13);
    std::vector<double> outMax(static_cast<size_t>(n)), outMin(static_cast<size_t>(n));
    for (auto _ : state) {
        slidingMaxMin(highs.data(), lows.data(), n, int(state.range(2)), outMax.data(), outMin.data(), path);
        benchmark::DoNotOptimize(outMax.data());
        benchmark::DoNotOptimize(outMin.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

BENCHMARK(BM_KernelSma)
    ->ArgsProduct({{1000000}, {int(SimdPath::Plain), int(SimdPath::Avx2), int(SimdPath::Avx512)}})
    ->ArgNames({"values", "path"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelSlidingMaxMin)
    ->ArgsProduct({{1000000}, {int(SimdPath::Plain), int(SimdPath::Avx2), int(SimdPath::Avx512)}, {9, 52}})
    ->ArgNames({"values", "path", "window"})
    ->Unit(benchmark::kMillisecond);
