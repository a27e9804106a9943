// Qt's rich-text layout of texts the program did not write, as a chart text item paints them
// (a Qwt text's size, then its drawing), and the cost of the check that bounds them.
// Run from a Release build: QT_QPA_PLATFORM=offscreen bench_chart --benchmark_filter=RichText
//
// Measured on the 8-core build machine (RelWithDebInfo, offscreen) beside seven other builds
// (load average 30-38, so about three times the idle figures), one paint:
//   nested tables, "x" inside:       2 deep 0.7 ms, 4 deep 2.3 ms, 6 deep 9.6 ms, 8 deep 30 ms,
//                                    10 deep 160 ms, 12 deep 990 ms: four times per two levels;
//                                    10,000 deep runs the native stack out;
//   nested <b>, "x" inside:          32 deep 0.2 ms, 1,000 deep 32 ms, 4,000 deep 340 ms,
//                                    8,000 deep 1.7 s: the square of the depth;
//   table grids:                     5,000 cells 2 s, 10,000 cells 4.3 s; a row of colspan=999
//                                    cells over 300 rows runs a minute and 1.5 GB;
//   cellpadding=1e8, inf or nan:     never ends; <img src="/dev/zero"> reads until memory runs
//                                    out, a pipe blocks for good.
// The worst shapes within the bound (16 Ki characters, 32 elements, 3 tables deep, 500 cells,
// numbers up to 1,000, built-in images only):
//   3 tables deep around 16 Ki of words 150 ms, 32 nested elements over and over 4 ms,
//   500 cells padded and spaced by 1,000 104 ms, 2 padded tables around a row of 500 cells
//   1,000 px wide each 400 ms; the plain text shown past the bound 3 ms; the check of 16 Ki
//   characters of markup 0.3 ms.

#include "chart/RichTextBound.h"

#include <QImage>
#include <QPainter>
#include <qwt_text.h>

#include <benchmark/benchmark.h>

namespace {

// One paint of a chart text label.
void paint(const QwtText &text)
{
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    const QSizeF size = text.textSize(painter.font());
    text.draw(&painter, QRectF(QPointF(0, 0), size));
}

QString nested(const char *unit, int depth, const QString &inner = QStringLiteral("x"))
{
    return QString::fromLatin1(unit).repeated(depth) + inner;
}

QString fillTo(const QString &unit, int length)
{
    return unit.repeated(std::max(1, length / unit.size()));
}

QString grid(int rows, int columns, const QString &attributes = QString())
{
    QString html = QStringLiteral("<table%1>").arg(attributes);
    for (int r = 0; r < rows; ++r)
        html += QStringLiteral("<tr>") + QStringLiteral("<td width=1000>x").repeated(columns);
    return html + QStringLiteral("</table>");
}

void RichText_tablesDeep(benchmark::State &state)
{
    const QwtText text(nested("<table><tr><td>", int(state.range(0))), QwtText::AutoText);
    for (auto _ : state)
        paint(text);
}
BENCHMARK(RichText_tablesDeep)->DenseRange(2, 12, 2)->Unit(benchmark::kMillisecond);

void RichText_boldDeep(benchmark::State &state)
{
    const QwtText text(nested("<b>", int(state.range(0))), QwtText::AutoText);
    for (auto _ : state)
        paint(text);
}
BENCHMARK(RichText_boldDeep)->Arg(32)->Arg(1000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

void RichText_grid(benchmark::State &state)
{
    const QwtText text(grid(int(state.range(0)), int(state.range(1))), QwtText::AutoText);
    for (auto _ : state)
        paint(text);
}
BENCHMARK(RichText_grid)->Args({50, 100})->Args({100, 100})->Unit(benchmark::kMillisecond);

// The worst shapes the bound lets through, each as long as it allows.
void RichText_worstWithinBound(benchmark::State &state)
{
    const int length = RichTextBound::maxLength - 64;
    QString html;
    switch (state.range(0)) {
    case 0: // the deepest tables around as many words as fit
        html = nested("<table><tr><td>", RichTextBound::maxTableDepth, fillTo(QStringLiteral("word "), length - 64));
        break;
    case 1: // the deepest nesting, over and over
        html = fillTo(QStringLiteral("<div>").repeated(RichTextBound::maxDepth - 1) + QStringLiteral("x")
                          + QStringLiteral("</div>").repeated(RichTextBound::maxDepth - 1),
                      length);
        break;
    case 2: // all the cells, padded and spaced as far as numbers go
        html = grid(RichTextBound::maxCells / 100, 100, QStringLiteral(" cellpadding=1000 cellspacing=1000 border=1000"))
                   .replace(QStringLiteral(" width=1000"), QString());
        break;
    default: // padded tables around one row of cells as wide as numbers go
        html = nested("<table cellpadding=1000 cellspacing=1000><tr><td>", RichTextBound::maxTableDepth - 1,
                      grid(1, std::min(RichTextBound::maxCells - 8, (length - 200) / 16)));
        break;
    }
    if (!RichTextBound::fits(html)) {
        state.SkipWithError("shape is past the bound");
        return;
    }
    const QwtText text(html, QwtText::AutoText);
    for (auto _ : state)
        paint(text);
    state.SetLabel(QStringLiteral("%1 characters").arg(html.size()).toStdString());
}
BENCHMARK(RichText_worstWithinBound)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// What a text past the bound costs as plain text instead.
void RichText_plainFallback(benchmark::State &state)
{
    const QwtText text(nested("<table><tr><td>", RichTextBound::maxLength / 15), QwtText::PlainText);
    for (auto _ : state)
        paint(text);
}
BENCHMARK(RichText_plainFallback)->Unit(benchmark::kMillisecond);

// The check on the longest text it reads.
void RichText_check(benchmark::State &state)
{
    const QString html = fillTo(QStringLiteral("<tr><td style=\"padding:4px\" width=100>x</td></tr>"),
                                RichTextBound::maxLength - 32)
                             .prepend(QStringLiteral("<table>"));
    for (auto _ : state)
        benchmark::DoNotOptimize(RichTextBound::fits(html));
}
BENCHMARK(RichText_check)->Unit(benchmark::kMicrosecond);

} // namespace
