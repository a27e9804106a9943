#pragma once

#include "chart/ValueScaleEngine.h"

#include <QBrush>
#include <QPair>
#include <QPen>
#include <QVector>
#include <qwt_scale_draw.h>
#include <qwt_text.h>

class QwtPlot;
class QwtPlotCurve;

// The value axis of a chart pane: labels in the pane's digits (or a compact K/M format), a box at
// the last value of every legend-visible curve, and a box at the value under the mouse.
class ScaleDraw : public QwtScaleDraw
{
public:
    explicit ScaleDraw(QwtPlot *plot);
    ~ScaleDraw() override;

    void draw(QPainter *painter, const QPalette &palette) const override;
    QwtText label(double value) const override;

    void setBoxBrush(const QBrush &brush);
    QBrush boxBrush() const { return m_boxBrush; }
    QPen boxPen() const { return m_boxPen; }
    int displayDigits() const { return m_digits; }
    virtual void setDisplayDigits(int digits);
    void setCursorValue(double value) { m_cursorValue = value; }
    double cursorValue() const { return m_cursorValue; }
    QwtPlot *plot() const { return m_plot; }

    // The value boxes draw() lays over the axis, in `font` (the cursor box, which follows the
    // mouse, is left out): so the axis can keep its labels clear of them.
    virtual QVector<ValueScaleEngine::Box> valueBoxes(const QFont &font) const;

protected:
    // A coloured box with text at a value, clamped into the axis; the caller sets pen and brush.
    void drawValueBox(QPainter *painter, const QwtText &text, double value, bool below, int gap) const;
    // The box of a text of `size`, in the frame of a label of that size.
    QRect valueBoxRect(const QSizeF &size, const QFont &font, bool below, int gap) const;
    // Where that box lies around the value it shows, as the engine takes it.
    ValueScaleEngine::Box valueBox(const QwtText &text, const QFont &font, double value, bool below, int gap) const;
    void drawCurveBoxes(QPainter *painter) const;
    // The curves that show their last value in a box, with that value.
    QVector<QPair<const QwtPlotCurve *, double>> boxedCurves() const;
    void drawCursorBox(QPainter *painter) const;
    static double snapToZero(double value);

private:
    QwtPlot *m_plot;
    double m_cursorValue = 0;
    QBrush m_boxBrush;
    QPen m_boxPen;
    int m_digits = 0;
};
