// The memory a chart holds per bar: a price pane with the MACD, stochastic, RSI and volume panes
// and the moving-average and Ichimoku overlays, computed and drawn, as the chart window lays
// them out. Heap in use (the allocator's own statistics) is read with the bars already made
// and again once every pane has drawn, so the figure is what the chart holds beyond the bars
// themselves. The target is 110 bytes per bar with the studies.
// bench_chart prints the table after its benchmarks.

#include "BuiltInsChart.h"
#include "bench/common/RandomWalkBars.h"

#include <QApplication>

#include <cstdio>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Bytes the allocator has handed out and not had back; -1 where it cannot tell.
double heapInUse()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks) + double(m.hblkhd);
#else
    return -1;
#endif
}

// Heap a chart over n bars holds once it has computed and drawn, the bars left out.
double chartMemory(int n, bool studies)
{
    const QSharedPointer<TACandles> bars = randomWalkBars(n);
    QApplication::processEvents();
    const double heap0 = heapInUse();
    double held = 0;
    {
        BuiltInsChart chart(bars, studies);
        chart.window.grab();
        QApplication::processEvents();
        held = heapInUse() - heap0;
    }
    QApplication::processEvents();
    return held;
}

} // namespace

// Per bar: the growth of the heap from 100,000 to 1,000,000 bars over the 900,000 bars between,
// so what a chart holds whatever its length (fonts, widgets, caches) does not count.
void printMemoryTable()
{
    if (heapInUse() < 0) {
        std::printf("\nMemory per bar: this platform's allocator does not tell its heap in use.\n");
        return;
    }
    std::printf("\nHeap a chart holds beyond its bars (load average %s)\n", loadAverageText().c_str());
    std::printf("%-26s %14s %14s %16s  %-14s %s\n", "chart", "100k bars MB", "1M bars MB", "bytes per bar",
                "target", "verdict");
    for (bool studies : {false, true}) {
        const double small = chartMemory(100000, studies), large = chartMemory(1000000, studies);
        const double perBar = (large - small) / 900000.0;
        std::printf("%-26s %14.1f %14.1f %16.1f  %-14s %s\n",
                    studies ? "4 panes and 2 overlays" : "price pane only", small / 1e6, large / 1e6,
                    perBar, studies ? "<= 110" : "-", studies ? (perBar <= 110 ? "met" : "NOT met") : "");
    }
}
