#pragma once

#include "marketdata/DataIntervalType.h"

#include <QBrush>
#include <QMap>
#include <QPen>
#include <QSharedPointer>
#include <qwt_date_scale_draw.h>

class TACandles;

// The time axis of a chart pane: x is the bar index, labels show the bar times. Also the pane's
// service that turns bar times into bar indexes and back.
class TimeScaleDraw : public QwtDateScaleDraw
{
public:
    TimeScaleDraw();
    ~TimeScaleDraw() override;

    // Drops the cached labels only when the bar times may have changed: other bars, or a new
    // count, first or last time (a live price that moves the newest bar keeps them).
    void setCandles(QSharedPointer<TACandles> candles);
    // Drops the cached labels (the bars were replaced in place).
    void invalidateLabels() { invalidateCache(); }
    QSharedPointer<TACandles> candles() const { return m_candles; }
    void setIntervalType(hvdata::marketdata::DataIntervalType type);
    QString labelFormat() const { return m_labelFormat; }
    void setTimeSpec(Qt::TimeSpec spec);
    void setBoxBrush(const QBrush &brush);
    QBrush boxBrush() const { return m_boxBrush; }
    QPen boxPen() const { return m_boxPen; }
    void setCursorValue(double x) { m_cursorValue = x; }
    double cursorValue() const { return m_cursorValue; }

    double timeAt(int index) const;
    int indexOf(double time, bool extrapolate) const;
    // False when no index can be had (see barIndexOf).
    bool indexOf(double time, bool extrapolate, int *index) const;

    QwtText label(double x) const override;
    // A label as wide as this format's usually are, to space the ticks by before any bar is
    // there to label.
    QString typicalLabel() const;
    void draw(QPainter *painter, const QPalette &palette) const override;
    // Where labels must end (in the painter's units), or 0 for anywhere: a picture's page edge,
    // which would cut the label of a tick near the scale's end.
    void setLabelEnd(double x) { m_labelEnd = x; }
    double labelEnd() const { return m_labelEnd; }

protected:
    void drawLabel(QPainter *painter, double value) const override;

private:
    QString formatDateTime(const QDateTime &dateTime, const QString &format) const;
    QString labelOfTime(double time) const;
    // Where the label of a tick is drawn, unrounded; empty for no label.
    QRectF labelBounds(const QFont &font, double value) const;

    QMap<int, QString> m_formats;
    QString m_labelFormat;
    QSharedPointer<TACandles> m_candles;
    int m_labelledCount = -1;
    double m_labelledFirst = 0;
    double m_labelledLast = 0;
    double m_cursorValue = 0;
    double m_labelEnd = 0;
    QBrush m_boxBrush;
    QPen m_boxPen;
};
