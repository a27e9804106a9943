#pragma once

#include "chart/ColorScheme.h"

#include <QLocale>
#include <QStringList>
#include <qwt_plot_curve.h>

// The curve item of the chart panes: Qwt's styles plus dots, Kagi, point-and-figure and boxes.
// Draws only the samples in view, collapses many samples per pixel column into the column's
// extremes, and leaves a gap where a value is NaN.
class PlotCurve : public QwtPlotCurve
{
public:
    enum CustomStyle { Circles = 101, KagiLines = 102, PointAndFigure = 103, Boxes = 104, Blocks = 105 };
    enum { Rtti = 1102 };

    explicit PlotCurve(const QString &title = QString());
    ~PlotCurve() override;

    int rtti() const override;
    void setColorScheme(const ColorScheme &scheme);
    ColorScheme colorScheme() const { return m_scheme; }

protected:
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;
    virtual void drawKagi(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                          const QRectF &canvasRect, int from, int to) const;
    virtual void drawPointAndFigure(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                    const QRectF &canvasRect, int from, int to) const;
    virtual void drawBoxes(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                           const QRectF &canvasRect, int from, int to) const;
    virtual void drawBlocks(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                            const QRectF &canvasRect, int from, int to) const;

private:
    void drawCircles(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                     const QRectF &canvasRect, int from, int to) const;
    void drawQwtStyle(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                      const QRectF &canvasRect, int from, int to) const;
    void drawDecimated(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                       const QRectF &canvasRect, int from, int to) const;
    // The samples [from, to] narrowed to those in view (plus one neighbour on each side).
    bool visibleRange(const QwtScaleMap &xMap, const QRectF &canvasRect, int &from, int &to, int margin) const;

    ColorScheme m_scheme;
};

// Values joined by ", ", or by "; " when the locale writes a decimal comma.
QString joinParameters(const QStringList &values, const QLocale &locale = QLocale());
// ';' when the locale writes a decimal comma, else ','.
QChar listSeparator(const QLocale &locale = QLocale());
