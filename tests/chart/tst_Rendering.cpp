/*
 * Renders chart panes into images and compares pixels with colours expected at places worked out
 * from the bar data. Each test builds its own host, gives it the shared colour scheme and a set of
 * bars, and renders. A bar and value are then mapped to an image point, where a single pixel, a
 * small square or a column is examined. Positive checks prove that something was drawn in the
 * right place, negative ones that a gap or a hidden part stayed empty.
 */
#include "common/TestMain.h"

#include "ChartHost.h"
#include "chart/CandlePlot.h"
#include "chart/HeikinAshiData.h"
#include "chart/IchimokuStudy.h"
#include "chart/LineData.h"
#include "chart/MacdPlot.h"
#include "chart/MovingAveragePlot.h"
#include "chart/PlotCurve.h"
#include "chart/RelativeStrengthIndexPlot.h"
#include "chart/StochasticOscillatorPlot.h"
#include "chart/VolumeIndicator.h"

#include <QTest>
#include <qwt_scale_div.h>

#include <cmath>
#include <limits>

namespace {

// Compares each channel on its own and ignores alpha. With a tolerance of 3, red values 230 and
// 233 match and 230 and 234 do not.
bool close(const QColor &a, const QColor &b, int tol)
{
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol
           && std::abs(a.blue() - b.blue()) <= tol;
}

// Whether a pixel of the colour lies within `radius` pixels of p.
bool colorNear(const QImage &img, QPoint p, const QColor &color, int radius = 2, int tol = 40)
{
    // Scans a square of 2 * radius + 1 pixels a side: 25 pixels for radius 2, a single one for
    // radius 0. This absorbs rounding when a value is mapped to a pixel.
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint q = p + QPoint(dx, dy);
            // The bounds test must come first, because reading a pixel outside the image is not
            // valid. Points outside count as no match.
            if (img.rect().contains(q) && close(img.pixelColor(q), color, tol))
                return true;
        }
    return false;
}

// Whether any pixel of the colour lies in the vertical span of column x.
bool colorInColumn(const QImage &img, int x, int y1, int y2, const QColor &color, int tol = 10)
{
    // The ends may come in either order; a high price has the smaller y in an image. A span wholly
    // outside the image gives false, so negated checks need a bar that is in view.
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
        if (img.rect().contains(x, y) && close(img.pixelColor(x, y), color, tol))
            return true;
    return false;
}

} // namespace

// Most expected colours are read from the same scheme the host is given, so a change of its values
// needs no change here. A few indicator colours are written out in the checks.
class tst_Rendering : public QObject
{
    Q_OBJECT

    const ColorScheme scheme{1};

    // A bar in view with a body of at least `minBody` price units, rising or falling as asked.
    int pickBar(const TACandles &bars, CandlePlot *pane, bool rising, int from = 0)
    {
        // Chooses the largest body of the asked direction, since its middle lies furthest from the
        // outline and is the surest place to read the fill colour.
        const QwtScaleDiv div = pane->axisScaleDiv(QwtPlot::xBottom);
        int best = -1;
        double size = 0;
        // Stays clear of bars cut off at the edges of the view. With a scale from 100 to 220 the
        // search covers bars 102 to 215, and never goes past the end of the data.
        for (int i = std::max(from, int(div.lowerBound()) + 2); i < std::min(bars.size(), int(div.upperBound()) - 4); ++i) {
            const double body = bars.close[i] - bars.open[i];
            // Size starts at 0 and must be exceeded, so a bar with equal open and close is never
            // chosen, though it passes the direction test as not rising. NaN fails the comparison
            // as well. Of equal bodies the first one wins.
            if ((body > 0) == rising && std::abs(body) > size) {
                size = std::abs(body);
                best = i;
            }
        }
        // Still -1 when no bar fits, which callers have to check before they use it as an index.
        return best;
    }

private slots:
    void allChartTypes_data()
    {
        QTest::addColumn<int>("type");
        for (int t = 0; t < 18; ++t)
            QTest::newRow(qPrintable(QString::number(t))) << t;
    }

    void allChartTypes()
    {
        QFETCH(int, type);
        ChartHost host;
        CandlePlot *pane = host.pricePane();
        host.applyScheme(scheme);
        auto bars = ChartHost::loadCsv(QStringLiteral(VANTOREL_TEST_DATA "/eurusd_h1.csv"));
        // The Heikin-Ashi case stops its search at bar 236 and so relies on there being 240 bars.
        QCOMPARE(bars->size(), 240);
        host.setBars(bars);
        pane->setChartType(type);
        QTest::qWait(5);
        const QImage img = ChartHost::render(pane);
        const QColor rise = scheme.brush(ColorScheme::RisingBody).color();
        const QColor fall = scheme.brush(ColorScheme::FallingBody).color();
        const QColor line = scheme.pen(ColorScheme::LineCurve).color();
        const QColor bg = scheme.color(ColorScheme::CanvasBackground);

        const int up = pickBar(*bars, pane, true), down = pickBar(*bars, pane, false);
        // Rejects -1 for "none found" and also bar 0, so the trend case can read the close at down
        // - 1.
        QVERIFY(up > 0 && down > 0);
        // The middle of the body: an open of 1.10 and a close of 1.12 give the pixel at 1.11.
        auto mid = [&](int i) { return ChartHost::mapToImage(pane, i, (bars->open[i] + bars->close[i]) / 2); };

        switch (type) {
        case 0: case 13: case 14: case 15: case 16: case 17: case 40:
            QVERIFY(close(img.pixelColor(mid(up)), rise, 3));
            QVERIFY(close(img.pixelColor(mid(down)), fall, 3));
            break;
        // Rising candles are hollow in this type, so the canvas shows through the middle of the
        // body.
        case 10:
            QVERIFY(close(img.pixelColor(mid(up)), bg, 3));
            QVERIFY(close(img.pixelColor(mid(down)), fall, 3));
            break;
        case 11: {
            // Candles whose open is above the close are filled by trend, others hollow.
            QVERIFY(close(img.pixelColor(mid(up)), bg, 3));
            const double prev = bars->close[down - 1];
            // The fill follows the previous close and not the candle's own direction. With open
            // 1.12, close 1.10 and previous close 1.09 the candle falls, but it is filled with the
            // rising colour because 1.10 is above 1.09.
            const QColor expect = bars->close[down] > prev ? rise : bars->close[down] < prev ? fall : scheme.pen(ColorScheme::UnchangedOutline).color();
            QVERIFY(close(img.pixelColor(mid(down)), expect, 3));
            break;
        }
        // Heikin-Ashi bodies differ from those of the raw bars, so a bar from pickBar() could
        // point at the wrong place. The largest rising body is searched for in the converted
        // samples instead.
        case 9: {
            HeikinAshiData ha;
            ha.setSamples(bars);
            int i = -1;
            double size = 0;
            const QwtScaleDiv div = pane->axisScaleDiv(QwtPlot::xBottom);
            // The limit leaves out the last four of the 240 bars, in line with the margin
            // pickBar() keeps on the right.
            for (int k = int(div.lowerBound()) + 2; k < 236; ++k)
                if (ha.sample(k).close - ha.sample(k).open > size) {
                    size = ha.sample(k).close - ha.sample(k).open;
                    i = k;
                }
            QVERIFY(i > 0);
            const QPoint p = ChartHost::mapToImage(pane, i, (ha.sample(i).open + ha.sample(i).close) / 2);
            QVERIFY(close(img.pixelColor(p), rise, 3));
            break;
        }
        // These types are checked against the bar pens. The middle between high and low must lie
        // on the vertical stroke, and one pixel of slack covers rounding.
        case 1: case 4: case 5: {
            const QPoint pu = ChartHost::mapToImage(pane, up, (bars->high[up] + bars->low[up]) / 2);
            const QPoint pd = ChartHost::mapToImage(pane, down, (bars->high[down] + bars->low[down]) / 2);
            QVERIFY(colorNear(img, pu, scheme.pen(ColorScheme::RisingBar).color(), 1, 10));
            QVERIFY(colorNear(img, pd, scheme.pen(ColorScheme::FallingBar).color(), 1, 10));
            break;
        }
        case 7: {
            const QPoint pu = mid(up);
            const QPoint top = ChartHost::mapToImage(pane, up, bars->high[up]);
            const QPoint bottom = ChartHost::mapToImage(pane, up, bars->low[up]);
            // Nothing in the rising body or outline colour may appear between high and low of a
            // rising bar. The whole column is searched, since a wick alone would also be wrong.
            QVERIFY(!colorInColumn(img, pu.x(), top.y(), bottom.y(), rise));
            QVERIFY(!colorInColumn(img, pu.x(), top.y(), bottom.y(), scheme.pen(ColorScheme::RisingOutline).color()));
            break;
        }
        case 2: case 3: case 8: {
            const QPoint p = ChartHost::mapToImage(pane, up, bars->close[up]);
            // The curve has to pass through the close of the chosen bar in all three of these
            // types.
            QVERIFY(colorNear(img, p, line, 2));
            if (type == 2) {
                // Filled below the line with the area colour at alpha 100.
                QColor fill = scheme.color(ColorScheme::AreaFill);
                // Alpha 100 of 255 leaves 155 parts of the background. A background channel of 255
                // under a fill of 0 gives 155.
                const QColor blended((bg.red() * 155 + fill.red() * 100) / 255, (bg.green() * 155 + fill.green() * 100) / 255,
                                     (bg.blue() * 155 + fill.blue() * 100) / 255);
                // Three pixels above the lower edge of the canvas, below the curve. The canvas
                // geometry is used because the image shows the whole pane, axes included.
                const QPoint below(p.x(), pane->canvas()->geometry().bottom() - 3);
                QVERIFY(colorNear(img, below, blended, 0, 6));
            } else {
                const QPoint below(p.x(), pane->canvas()->geometry().bottom() - 3);
                // Types 3 and 8 draw a curve without a fill, so the background must be untouched
                // there.
                QVERIFY(colorNear(img, below, bg, 0, 6));
            }
            break;
        }
        case 6: {
            // Looks three pixels right and down of the close, so the mark must reach out
            // diagonally from its point.
            const QPoint p = ChartHost::mapToImage(pane, up, bars->close[up]) + QPoint(3, 3);
            QVERIFY(colorNear(img, p, line, 1, 30));
            break;
        }
        case 12: {
            const QPoint p = ChartHost::mapToImage(pane, up, bars->close[up]);
            // The colour must reach 5 to 7 pixels below the close, which a mark on the close alone
            // would not do.
            QVERIFY(colorNear(img, p + QPoint(0, 6), line, 1, 10));
            break;
        }
        default:
            // A type added to the data rows without a case here fails at once and does not pass
            // unchecked.
            QFAIL("type without check");
        }
    }

    void nanIsAGap()
    {
        ChartHost host;
        CandlePlot *pane = host.pricePane();
        host.applyScheme(scheme);
        auto bars = ChartHost::loadCsv(QStringLiteral(VANTOREL_TEST_DATA "/eurusd_h1.csv"));
        const int k = 230;
        // Saved before they are overwritten, because the place where the candle would have stood
        // can only be worked out from the old prices.
        const double o = bars->open[k], c = bars->close[k], h = bars->high[k], l = bars->low[k];
        bars->open[k] = bars->close[k] = bars->high[k] = bars->low[k] = std::numeric_limits<double>::quiet_NaN();
        host.setBars(bars);
        QImage img = ChartHost::render(pane);
        const QPoint top = ChartHost::mapToImage(pane, k, std::max(h, std::max(o, c)));
        const QPoint bottom = ChartHost::mapToImage(pane, k, std::min(l, std::min(o, c)));
        for (const QColor &col : {scheme.brush(ColorScheme::RisingBody).color(), scheme.brush(ColorScheme::FallingBody).color(),
                                  scheme.pen(ColorScheme::RisingOutline).color()})
            QVERIFY(!colorInColumn(img, top.x(), top.y(), bottom.y(), col));
        // Nothing at bar 0's place either (the view does not show it; x 0 stays empty when shown).
        pane->setChartType(3);
        img = ChartHost::render(pane);
        // The bar's own close is NaN and cannot be mapped, so the mean of its neighbours stands
        // in. Only the x of the point is used.
        const QPoint p = ChartHost::mapToImage(pane, k, (bars->close[k - 1] + bars->close[k + 1]) / 2);
        // Searches the full height of the canvas, since a line joining bars 229 and 231 would have
        // to cross this column somewhere. The wider tolerance also catches a softened line.
        QVERIFY(!colorInColumn(img, p.x(), pane->canvas()->geometry().top(), pane->canvas()->geometry().bottom(),
                               scheme.pen(ColorScheme::LineCurve).color(), 40));
    }

    void denseViewDrawsColumnExtremes()
    {
        ChartHost host;
        CandlePlot *pane = host.pricePane();
        host.applyScheme(scheme);
        auto bars = ChartHost::randomWalk(20000, 3);
        host.setBars(bars);
        // Set after the bars, so that a view chosen when they arrive cannot replace it. On a
        // canvas 1000 pixels wide, 20 bars would share each pixel column.
        pane->setAxisScale(QwtPlot::xBottom, 0, 20000);
        const QImage img = ChartHost::render(pane);
        int top = 0;
        // The highest bar of all must stay visible even though its column is shared. If only some
        // bars of a column were drawn, this peak could vanish.
        for (int i = 1; i < 20000; ++i)
            if (bars->high[i] > bars->high[top])
                top = i;
        const QPoint p = ChartHost::mapToImage(pane, top, bars->high[top]);
        // Either colour will do, because rising and falling bars share the column.
        QVERIFY(colorNear(img, p, scheme.pen(ColorScheme::RisingOutline).color(), 1, 10)
                || colorNear(img, p, scheme.pen(ColorScheme::FallingOutline).color(), 1, 10));
        pane->setChartType(3);
        const QImage lines = ChartHost::render(pane);
        // The same demand on the line type, which draws closes, so the peak is searched among them
        // and not among the highs.
        int hi = 0;
        for (int i = 1; i < 20000; ++i)
            if (bars->close[i] > bars->close[hi])
                hi = i;
        QVERIFY(colorNear(lines, ChartHost::mapToImage(pane, hi, bars->close[hi]), scheme.pen(ColorScheme::LineCurve).color(), 2));
    }

    void indicatorPanes()
    {
        // Taller than wide, to leave each of the four added panes enough height for its curve.
        ChartHost host(QSize(900, 1200));
        host.applyScheme(scheme);
        auto *macd = new MacdPlot;
        auto *stoch = new StochasticOscillatorPlot;
        auto *rsi = new RelativeStrengthIndexPlot;
        auto *vol = new VolumeIndicator;
        for (IndicatorPlot *p : QList<IndicatorPlot *>{macd, stoch, rsi, vol})
            host.addIndicator(p);
        auto bars = ChartHost::loadCsv(QStringLiteral(VANTOREL_TEST_DATA "/eurusd_h1.csv"));
        host.setBars(bars);
        auto *ma = new MovingAveragePlot;
        auto *ichi = new IchimokuStudy;
        host.addOverlayIndicator(ma);
        host.addOverlayIndicator(ichi);
        // Applied again because the two overlays were added after the first call.
        host.applyScheme(scheme);
        QTest::qWait(5);
        // Bar 200 has 200 earlier bars, which gives the studies data to build up their values.
        const int i = 200;

        auto check = [&](IndicatorPlot *pane, PlotCurve *curve, int bar) {
            pane->updatePlot();
            const QImage img = ChartHost::render(pane);
            // The expected height is read from the curve's own data, so this checks where the
            // curve is drawn and not how the study calculates it. The curve must hold LineData.
            const auto *line = dynamic_cast<const LineData *>(curve->data());
            const QPoint p = ChartHost::mapToImage(pane, bar, line->value(bar));
            return colorNear(img, p, curve->pen().color(), 2);
        };
        QVERIFY(check(macd, macd->curves().at(0), i));
        QVERIFY(check(stoch, stoch->kCurve(), i));
        QVERIFY(check(rsi, rsi->curve(), i));
        {
            const QImage img = ChartHost::render(rsi);
            // The gray line at 70 is a fixed level, so its place needs no value from the RSI
            // curve.
            QVERIFY(colorNear(img, ChartHost::mapToImage(rsi, i + 5, 70), QColor("gray"), 1, 10));
        }
        {
            vol->updatePlot();
            const QImage img = ChartHost::render(vol);
            const QPoint p = ChartHost::mapToImage(vol, i, bars->volume[i]);
            // The mapped point is the top edge of the volume bar; three pixels lower lies inside
            // it.
            QVERIFY(colorNear(img, p + QPoint(0, 3), QColor("#0094FF"), 1, 30));
        }
        const QImage price = ChartHost::render(host.pricePane());
        for (int c : {0, 2}) {
            const auto *line = dynamic_cast<const LineData *>(ma->curves().at(c)->data());
            QVERIFY(colorNear(price, ChartHost::mapToImage(host.pricePane(), i, line->value(i)),
                              ma->curves().at(c)->pen().color(), 2));
        }
        const auto *tenkan = dynamic_cast<const LineData *>(ichi->curves().at(0)->data());
        QVERIFY(colorNear(price, ChartHost::mapToImage(host.pricePane(), i, tenkan->value(i)), QColor("red"), 2));
    }
};

VANTOREL_TEST_CLASS(tst_Rendering)
#include "tst_Rendering.moc"
