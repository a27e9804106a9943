// Qt's rich-text layout of texts the program did not write, as a chart text item paints them
// (a Qwt text's size, then its drawing), and the rewrite that Qt lays out in their place.
// Run from a Release build: QT_QPA_PLATFORM=offscreen bench_chart --benchmark_filter=RichText
//
// Text handed to Qt as it stands (measured before the rewrite, on the 8-core build machine,
// RelWithDebInfo, offscreen, beside seven other builds: about three times the idle figures):
//   nested tables, "x" inside:       2 deep 0.7 ms, 4 deep 2.3 ms, 6 deep 9.6 ms, 8 deep 30 ms,
//                                    10 deep 160 ms, 12 deep 990 ms: four times per two levels;
//                                    10,000 deep runs the native stack out;
//   nested <b>, "x" inside:          32 deep 0.2 ms, 1,000 deep 32 ms, 4,000 deep 340 ms,
//                                    8,000 deep 1.7 s: the square of the depth;
//   table grids:                     5,000 cells 2 s, 10,000 cells 4.3 s; a row of colspan=999
//                                    cells over 300 rows runs a minute and 1.5 GB;
//   cellpadding=1e8, inf or nan:     never ends; <img src="/dev/zero"> reads until memory runs
//                                    out, a pipe blocks for good.
// What the rewrite writes at worst, within its caps (measured beside other builds, load
// average 45 on 8 cores, so about five times the idle figures); one label paint, then one
// layout by a document 300 px wide:
//   3 bordered tables around 16 Ki of words         280 ms,  30 ms
//   32 nested divs over and over, 4,096 elements     66 ms,   8 ms
//   500 cells padded and spaced by 20               113 ms,  15 ms
//   a cell spanning 50 by 8 beside 60 cells           2.5 ms, 0.8 ms
//   2 padded tables around a row of 500 cells       395 ms,  46 ms
//   8 lists deep up to 16 Ki of text                521 ms, 107 ms
//   tables 10,000 deep, rewritten                   735 ms,  68 ms
// The rewrite itself: 16 Ki of table markup 0.6 ms, 1 MB of nesting past every cap 1.7 ms.
// The chart's own engine, first paint (which lays out) then a repaint; CPU time, Release,
// offscreen, beside other builds (load average 16 to 40 on 8 cores):
//   before (tables 3 deep, 500 cells, no cap on list items, a text measured in up to four
//   layouts and drawn from a fifth, pictures up to 2048 by 2048 made anew, a larger one drawn
//   from its document at each repaint):
//     shape 0 341 ms, 2.7 ms   shape 1 34 ms, 0.8 ms    shape 2 133 ms, 6.6 ms   shape 3 5.6 ms, 0.02 ms
//     shape 4 485 ms, 0.02 ms  shape 5 397 ms, 28 ms    shape 6 704 ms, 9.9 ms
//   after (tables 2 deep, 200 cells, 256 list items, text and cells in a table counted twice
//   for each table around them; one layout to measure, the same document drawn; pictures up
//   to 1024 by 1024 whole, of a larger text the part in sight kept):
//     shape 0 22 ms, 0.03 ms   shape 1 15 ms, 0.07 ms   shape 2 27 ms, 0.02 ms   shape 3 7.5 ms, 0.01 ms
//     shape 4 30 ms, 0.01 ms   shape 5 18 ms, 0.06 ms   shape 6 41 ms, 0.03 ms   shape 7 12 ms, 0.04 ms
// A fresh picture of some megapixels costs more in new memory than its layout (shape 2 drew
// one of 11,160 by 302 pixels in 150 ms); a larger text keeps the part in sight instead.
// Plain text at its cap: lines 8 ms, one line 2.7 ms a paint.
#include "chart/CachedRichTextEngine.h"
#include "chart/RichTextRewrite.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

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

// The worst shapes the rewrite writes, each from an input long enough to reach the caps.
QString worstInput(int shape)
{
    const int length = RichTextRewrite::maxLength;
    switch (shape) {
    case 0: // the deepest tables around all the words the text cap allows
        return nested("<table border=20 cellpadding=20 cellspacing=20><tr><td>", RichTextRewrite::maxTableDepth,
                      fillTo(QStringLiteral("word "), length));
    case 1: // the deepest nesting, over and over, up to the element cap
        return fillTo(QStringLiteral("<div>").repeated(RichTextRewrite::maxDepth) + QStringLiteral("x")
                          + QStringLiteral("</div>").repeated(RichTextRewrite::maxDepth),
                      (RichTextRewrite::maxElements + 64) * 12);
    case 2: // all the cells, padded, spaced and bordered as far as the caps go
        return grid(RichTextRewrite::maxCells / 100, 100,
                    QStringLiteral(" cellpadding=20 cellspacing=20 border=20 width=100%"));
    case 3: // one cell spanning rows and columns, with a row of cells beside it
        return QStringLiteral("<table border=20 cellpadding=20><tr><td colspan=50 rowspan=8>x")
               + QStringLiteral("<td>y").repeated(60) + QStringLiteral("</table>");
    case 4: // nested tables whose innermost holds all the cells left
        return nested("<table cellpadding=20 cellspacing=20><tr><td>", RichTextRewrite::maxTableDepth - 1,
                      grid(1, RichTextRewrite::maxCells));
    case 5: // lists as deep as allowed, up to the text cap
        return fillTo(nested("<ul><li>", RichTextRewrite::maxListDepth, QStringLiteral("item words here ")), length * 2);
    case 6: // tables 10,000 deep: past every cap
        return nested("<table><tr><td>", 10000);
    default: // one list of all the items allowed, and more
        return QStringLiteral("<ul>") + QStringLiteral("<li>item words here ").repeated(RichTextRewrite::maxListItems * 2)
               + QStringLiteral("</ul>");
    }
}

void RichText_worstRewritten(benchmark::State &state)
{
    const QString html = RichTextRewrite::rewrite(worstInput(int(state.range(0))));
    const QwtText text(html, QwtText::RichText);
    for (auto _ : state)
        paint(text);
    state.SetLabel(QStringLiteral("%1 characters written").arg(html.size()).toStdString());
}
BENCHMARK(RichText_worstRewritten)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// The same laid out by a document at a label's width.
void RichText_worstRewrittenDocument(benchmark::State &state)
{
    const QString html = RichTextRewrite::rewrite(worstInput(int(state.range(0))));
    for (auto _ : state) {
        QTextDocument document;
        document.setTextWidth(300);
        document.setHtml(html);
        benchmark::DoNotOptimize(document.documentLayout()->documentSize());
    }
}
BENCHMARK(RichText_worstRewrittenDocument)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// The rewrite of long hostile inputs: a table as long as the text cap, and 1 MB of nesting.
void RichText_rewrite(benchmark::State &state)
{
    const QString html =
        state.range(0) == 0
            ? fillTo(QStringLiteral("<tr><td style=\"padding:4px\" width=100>x</td></tr>"), RichTextRewrite::maxLength)
                  .prepend(QStringLiteral("<table>"))
            : nested("<table><tr><td colspan=999 rowspan=999><b><font size=99>&#60;", 1 << 14);
    for (auto _ : state)
        benchmark::DoNotOptimize(RichTextRewrite::rewrite(html));
    state.SetLabel(QStringLiteral("%1 characters read").arg(html.size()).toStdString());
}
BENCHMARK(RichText_rewrite)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The chart's own engine, which lays a text out once per change: the first paint of a label
// (its layout), then every repaint (what its pixels cost).
void paintWith(const CachedRichTextEngine &engine, const QString &html, QPainter &painter)
{
    const QSizeF size = engine.textSize(painter.font(), Qt::AlignCenter, html);
    engine.draw(&painter, QRectF(QPointF(0, 0), size), Qt::AlignCenter, html);
}

void RichText_worstLaidOutOnce(benchmark::State &state)
{
    const QString html = RichTextRewrite::rewrite(worstInput(int(state.range(0))));
    CachedRichTextEngine engine;
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    for (auto _ : state) {
        engine.clear();
        paintWith(engine, html, painter);
    }
}
BENCHMARK(RichText_worstLaidOutOnce)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

void RichText_worstRepainted(benchmark::State &state)
{
    const QString html = RichTextRewrite::rewrite(worstInput(int(state.range(0))));
    const CachedRichTextEngine engine;
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    paintWith(engine, html, painter);
    const quint64 layouts = engine.layouts();
    for (auto _ : state)
        paintWith(engine, html, painter);
    if (engine.layouts() != layouts)
        state.SkipWithError("a repaint laid the text out again");
}
BENCHMARK(RichText_worstRepainted)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// Plain text at its cap, as a label paints it: lines of words, and one line.
void PlainText_atTheCap(benchmark::State &state)
{
    const QString text = RichTextRewrite::plain(
        state.range(0) == 0 ? QStringLiteral("plain words on a line\n").repeated(10000) : QString(1 << 20, QLatin1Char('x')));
    const QwtText label(text, QwtText::PlainText);
    for (auto _ : state)
        paint(label);
}
BENCHMARK(PlainText_atTheCap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
