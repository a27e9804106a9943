#pragma once

#include "chartwindow/IndicatorPlot2.h"
#include "tables/TradingTypes.h"

#include <QMap>

// The base of the overlays that draw draggable lines of the user's orders (trades, orders):
// the lines by order id and what both do with them. A line is made for an order and keeps
// it; a dropped line goes back to its order's rate (the broker's update moves it when it
// takes the change) and tells the overlay the price it was dropped at.
class OrderLinesPlot : public IndicatorPlot2
{
    Q_OBJECT

public:
    explicit OrderLinesPlot(const OverlayServices &services, QTAChartChart *chart = nullptr);

    void removeIndicatorPlotItems() override;

    // The label of an order's line, in the colour of its kind.
    virtual QwtText orderLabel(const hvdata::trading::Order &order) const = 0;

    QMap<QString, QSharedPointer<TradePlotMarker>> orderMarkers() const { return m_orderMarkers; }

public slots:
    void onOrderInserted(hvdata::trading::Order order);
    void onOrderRemoved(hvdata::trading::Order order);

protected:
    // A draggable line at the order's rate, registered under its id.
    QSharedPointer<TradePlotMarker> addOrderLine(const hvdata::trading::Order &order, const QString &text,
                                                 const QPen &pen);
    // The line now shows `order`: its rate and label; a later drop goes back to this rate.
    void moveOrderLine(const QSharedPointer<TradePlotMarker> &line, const hvdata::trading::Order &order);
    // Takes the line of an order off.
    void removeOrderLine(const QString &orderId);
    // For the slot a line's drop reaches: the dropped line (held by the caller while it handles
    // the drop, whatever the receivers do to the lines), its order and the price it was dropped
    // at, the line back on the order's rate; null when the sender is no line of this overlay.
    QSharedPointer<TradePlotMarker> takeDrop(hvdata::trading::Order *order, double *price);

    QFont m_labelFont;
    // Lines are missing (new, emptied, or an order or trade arrived): the next calculation
    // walks the mediators' lists; otherwise a live price costs nothing here.
    bool m_stale = true;
    QMap<QString, QSharedPointer<TradePlotMarker>> m_orderMarkers;
};
