#pragma once

#include "chart/ColorScheme.h"

#include <qwt_plot_tradingcurve.h>

class AbstractBarData;

// The bar curve of the price pane, with the scheme's pens and brushes and six drawing styles of
// its own. Draws only the bars in view; with more than one bar per pixel column it draws each
// column's high-low extent. Bars with a NaN price are not drawn.
class PlotTradingCurve : public QwtPlotTradingCurve
{
public:
    enum UserStyle {
        Candle = 101,
        CandleTrend = 102,
        HollowCandle = 103,
        OhlcBar = 104,
        OpenCloseStroke = 105,
        HlcBar = 106,
        HlBar = 107
    };
    enum { Rtti = 1103 };

    explicit PlotTradingCurve(const QString &title = QString());
    ~PlotTradingCurve() override;

    int rtti() const override;
    // Hands the bar series to the curve (which then owns it) and keeps it for drawing.
    void setBarData(AbstractBarData *data);
    const AbstractBarData *barData() const { return m_bars; }
    void setColorScheme(const ColorScheme &scheme);
    ColorScheme colorScheme() const { return m_scheme; }

protected:
    void drawSymbols(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                     const QRectF &canvasRect, int from, int to) const override;
    virtual void drawStyledSymbol(QPainter *painter, int style, const QwtOHLCSample &pixel, Qt::Orientation orientation,
                                  bool inverted, double width, int index, const QwtOHLCSample &value) const;

private:
    void drawColumns(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap, int from, int to) const;

    ColorScheme m_scheme;
    AbstractBarData *m_bars = nullptr;
};
