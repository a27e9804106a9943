/*
 * Draws the closed trades of the chart's instrument on the price pane, each as a line from open to
 * close with a triangle at both ends. Changes in the table only set m_rowsChanged; the drawing
 * waits for calculate(), which compares the rows with m_drawn and touches just the trades that are
 * new, changed or gone. m_times keeps the converted times between runs. The plot stays disabled
 * until the session's tables are loaded and setTable() has taken the model.
 */
#include "chartwindow/ClosedTradePlot.h"

#include "chart/PlotMarker.h"
#include "chart/TimeScaleDraw.h"
#include "chartwindow/ChartSession.h"
#include "tables/ClosedTradeTableProxyModel.h"

#include <QSet>
#include <qwt_symbol.h>

#include <iterator>

using haverlund::brokerconnect::ClosedTrade;

ClosedTradePlot::ClosedTradePlot(const OverlayServices &services, QTAChartChart *chart)
    : IndicatorPlot2(services, chart)
{
    // calculate() picks from this list by BuyLinePen, SellLinePen, BuyFillPen and SellFillPen, so
    // its order and length must agree with those constants.
    m_pens = {makePen(QColor(0, 255, 0), 2.0, Qt::DashLine), makePen(QColor(255, 0, 0), 2.0, Qt::SolidLine),
              makePen(QColor(0, 255, 0), 2.0, Qt::DashLine), makePen(QColor(255, 0, 0), 2.0, Qt::SolidLine)};
    setDisplayName(tr("Closed Trades"), false);
    if (services.session) {
        connect(services.session, &ChartSession::tablesLoaded, this, &ClosedTradePlot::setTable);
        // The tables may have been loaded before this plot was made. The signal for that has
        // passed, so the model is taken at once.
        if (services.session->areTablesLoaded())
            setTable();
        else
            setEnabled(false);
    } else {
        setEnabled(false);
    }
}

QString ClosedTradePlot::name() const
{
    return QStringLiteral("Closed Trades Plot");
}

void ClosedTradePlot::setTable()
{
    ClosedTradeTableProxyModel *model = services().closedTrades;
    // tablesLoaded can come more than once. With the same model nothing is connected again, which
    // would make rowsChanged() run several times for one change.
    if (model != m_closedTrades) {
        if (m_closedTrades)
            disconnect(m_closedTrades, nullptr, this, nullptr);
        m_closedTrades = model;
        if (model) {
            connect(model, &QAbstractItemModel::rowsInserted, this, &ClosedTradePlot::rowsChanged);
            connect(model, &QAbstractItemModel::rowsRemoved, this, &ClosedTradePlot::rowsChanged);
            connect(model, &QAbstractItemModel::rowsMoved, this, &ClosedTradePlot::rowsChanged);
            connect(model, &QAbstractItemModel::modelReset, this, &ClosedTradePlot::rowsChanged);
            connect(model, &QAbstractItemModel::layoutChanged, this, &ClosedTradePlot::rowsChanged);
            connect(model, &QAbstractItemModel::dataChanged, this, &ClosedTradePlot::rowsChanged);
        }
        // The rows of another model count as changed even before it sends a signal.
        m_rowsChanged = true;
    }
    // Drawn with the chart's next update, not now.
    setEnabled(true);
}

void ClosedTradePlot::rowsChanged()
{
    m_rowsChanged = true;
}

// With the items gone, m_drawn must be emptied too, or calculate() would take the trades for drawn
// and skip them. Setting m_rowsChanged keeps its early return from leaving the pane empty. m_times
// stays, as the times do not depend on the items.
void ClosedTradePlot::removeIndicatorPlotItems()
{
    IndicatorPlot2::removeIndicatorPlotItems();
    m_drawn.clear();
    m_rowsChanged = true;
}

// Takes only the items off the plot. The entry in m_drawn is left to the caller, which replaces or
// erases it.
void ClosedTradePlot::removeDrawn(const Drawn &drawn)
{
    for (const QSharedPointer<QwtPlotItem> &item : drawn.items)
        removeIndicatorPlotItem(item);
}

void ClosedTradePlot::calculate()
{
    TimeScaleDraw *axis = timeScaleDraw();
    if (!m_closedTrades || !axis)
        return;
    // Nothing to do while neither the rows nor the time axis have changed, so frequent updates of
    // the chart cost little here.
    if (!m_rowsChanged && m_drawnAxis == axis)
        return;
    AutoReplotGuard batch = pricePaneBatch();
    ItemBatch items(this);
    // The markers are tied to the axis they were made with, so a new axis means drawing all trades
    // again.
    if (m_drawnAxis != axis) {
        removeIndicatorPlotItems();
        m_drawnAxis = axis;
    }
    // Cleared only after removeIndicatorPlotItems(), which sets it again; the other way round,
    // each change of axis would cause one more full run.
    m_rowsChanged = false;

    const QByteArray instrument = symbol().toLatin1();
    const QVector<ClosedTrade> &rows = m_closedTrades->records();
    QSet<QByteArray> seen;
    for (const ClosedTrade &row : rows) {
        if (row.instrument != instrument)
            continue;
        // A trade without its times has no place on the time axis.
        if (!row.openTime.isValid() || !row.closeTime.isValid())
            continue;
        // The numbers are copied into the trade at once, before the next timesOf() call can change
        // m_times.
        const Times &times = timesOf(row.tradeId, row.openTime, row.closeTime);
        Drawn trade;
        trade.openTime = times.openMs;
        trade.openRate = row.openRate;
        trade.closeTime = times.closeMs;
        trade.closeRate = row.closeRate;
        trade.buy = row.buySell == "B";
        // Rows skipped above never get here, so a drawn trade whose row has lost a valid time is
        // removed by the sweep below.
        seen.insert(row.tradeId);
        const auto it = m_drawn.constFind(row.tradeId);
        if (it != m_drawn.constEnd()) {
            const Drawn &drawn = it.value();
            // An unchanged trade keeps its items. Pens are not part of the comparison, so a change
            // of pen alone does not redraw it.
            if (drawn.openTime == trade.openTime && drawn.openRate == trade.openRate
                && drawn.closeTime == trade.closeTime && drawn.closeRate == trade.closeRate && drawn.buy == trade.buy)
                continue;
            removeDrawn(drawn);
        }
        const QPen &line = m_pens.at(trade.buy ? BuyLinePen : SellLinePen);
        const QBrush fill(m_pens.at(trade.buy ? BuyFillPen : SellFillPen).color(), Qt::SolidPattern);
        // A buy opened at 1.10 and closed at 1.12 gets a rising line in the buy pen, a triangle
        // pointing right at 1.10 and one pointing left at 1.12.
        trade.items.append(addSegment(trade.openTime, trade.openRate, trade.closeTime, trade.closeRate, line));
        trade.items.append(addSymbolMarker(QPointF(trade.openTime, trade.openRate), QSize(8, 8), QwtSymbol::RTriangle,
                                           fill, QPen()));
        trade.items.append(addSymbolMarker(QPointF(trade.closeTime, trade.closeRate), QSize(8, 8),
                                           QwtSymbol::LTriangle, fill, QPen()));
        m_drawn.insert(row.tradeId, trade);
    }
    // Sweeps out the trades that are no longer in the table. erase() returns the next entry, so
    // the iterator moves on by itself only when an entry is kept.
    for (auto it = m_drawn.begin(); it != m_drawn.end();) {
        if (seen.contains(it.key())) {
            ++it;
            continue;
        }
        removeDrawn(it.value());
        it = m_drawn.erase(it);
    }
    // Times are dropped along with their trades, or the cache would grow with each trade ever
    // shown.
    for (auto it = m_times.begin(); it != m_times.end();)
        it = seen.contains(it.key()) ? std::next(it) : m_times.erase(it);
}

// Gives the trade's times in milliseconds since the epoch, converting them only when the row's
// dates differ from the stored ones. A new entry starts with invalid dates and is therefore filled
// on its first use.
const ClosedTradePlot::Times &ClosedTradePlot::timesOf(const QByteArray &tradeId, const QDateTime &open,
                                                       const QDateTime &close)
{
    Times &times = m_times[tradeId];
    // Dates of one time spec compare without a conversion.
    if (times.open != open || times.close != close || !times.open.isValid()) {
        times.open = open;
        times.close = close;
        times.openMs = double(open.toMSecsSinceEpoch());
        times.closeMs = double(close.toMSecsSinceEpoch());
    }
    return times;
}

// Makes a marker on the right-hand price axis, adds it to the plot and returns it so that the
// caller can remove it later. Without a time axis the result is null; calculate() has already
// ruled that out.
QSharedPointer<QwtPlotItem> ClosedTradePlot::addSymbolMarker(const QPointF &point, const QSize &size, int style,
                                                             const QBrush &brush, const QPen &pen)
{
    TimeScaleDraw *axis = timeScaleDraw();
    if (!axis)
        return QSharedPointer<QwtPlotItem>();
    QSharedPointer<PlotMarker> marker(new PlotMarker(axis));
    marker->setYAxis(QwtPlot::yRight);
    marker->setYValue(point.y());
    // Placed by its time, so it follows its bar when older bars arrive.
    marker->setTime(point.x());
    marker->setSymbol(new QwtSymbol(QwtSymbol::Style(style), brush, pen, size));
    addIndicatorPlotItem(marker);
    return marker;
}
