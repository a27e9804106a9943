#pragma once

#include "chartwindow/IndicatorPlot2.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QPointer>

class ClosedTradeTableProxyModel;
class QwtPlotItem;

// The user's closed trades in the chart's symbol: a line from the entry (open time, open
// rate) to the exit (close time, close rate) with a right-pointing triangle at the entry and
// a left-pointing one at the exit; green dashed for buys, red solid for sells. Disabled until
// the broker's tables are loaded. The items of a trade are made once and stay on their bars
// when older bars are loaded, so an update that brings no new closed trade changes nothing.
class ClosedTradePlot : public IndicatorPlot2
{
    Q_OBJECT

public:
    enum Pen { BuyLinePen, SellLinePen, BuyFillPen, SellFillPen };

    explicit ClosedTradePlot(const OverlayServices &services, QTAChartChart *chart = nullptr);

    QString name() const override;
    void removeIndicatorPlotItems() override;

    // A symbol (no line, no label) at a (time ms, price) point; nothing before the overlay has
    // a time axis.
    QSharedPointer<QwtPlotItem> addSymbolMarker(const QPointF &point, const QSize &size, int style,
                                                const QBrush &brush, const QPen &pen);

    // The trades drawn, by trade id.
    int drawnTradeCount() const { return m_drawn.size(); }

public slots:
    void calculate() override;

private slots:
    void setTable();
    void rowsChanged();

private:
    struct Drawn
    {
        double openTime = 0;
        double openRate = 0;
        double closeTime = 0;
        double closeRate = 0;
        bool buy = false;
        QList<QSharedPointer<QwtPlotItem>> items;
    };
    // A row's times in ms since the epoch: a local date takes microseconds to convert, so the
    // result is kept while the row's dates stay the same (also across a redraw of everything).
    struct Times
    {
        QDateTime open;
        QDateTime close;
        double openMs = 0;
        double closeMs = 0;
    };
    void removeDrawn(const Drawn &drawn);
    const Times &timesOf(const QByteArray &tradeId, const QDateTime &open, const QDateTime &close);

    QPointer<ClosedTradeTableProxyModel> m_closedTrades;
    QHash<QByteArray, Drawn> m_drawn;
    QHash<QByteArray, Times> m_times;
    // The drawn items are those of the table as it was, on this time axis.
    bool m_rowsChanged = true;
    const void *m_drawnAxis = nullptr;
};
