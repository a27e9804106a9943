#pragma once

#include "chart/PlotMarker.h"

#include <QObject>

// A marker that reports where it was dragged to (trade, order and alert overlays).
class TradePlotMarker : public QObject, public PlotMarker
{
    Q_OBJECT
public:
    TradePlotMarker(TimeScaleDraw *timeAxis, QObject *parent = nullptr);
    ~TradePlotMarker() override;

    void emitValueChanged();

signals:
    void valueChanged(double x, double y);
};
