/*
 * Passes a marker's current position on as a Qt signal when emitValueChanged() is called.
 */
#include "chart/TradePlotMarker.h"

TradePlotMarker::TradePlotMarker(TimeScaleDraw *timeAxis, QObject *parent)
    : QObject(parent), PlotMarker(timeAxis)
{
}

TradePlotMarker::~TradePlotMarker() = default;

void TradePlotMarker::emitValueChanged()
{
    emit valueChanged(xValue(), yValue());
}
