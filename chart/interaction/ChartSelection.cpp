/*
 * Keeps the points picked last and the pane they came from. A picker's selected signal reaches the
 * saveSelection overload for its shape, which hands a point list to store; store snaps the points,
 * keeps them and then announces them. Listeners read the points and the pane back after
 * selectionMade.
 */
#include "chart/interaction/ChartSelection.h"

#include "chart/interaction/Magnet.h"

#include <qwt_plot.h>
#include <qwt_plot_picker.h>

ChartSelection::ChartSelection(QObject *parent)
    : QObject(parent)
{
}

ChartSelection::~ChartSelection() = default;

void ChartSelection::connectPicker(QwtPlotPicker *picker)
{
    if (!picker)
        return;
    connect(picker, qOverload<const QPointF &>(&QwtPlotPicker::selected), this,
            qOverload<const QPointF &>(&ChartSelection::saveSelection), Qt::UniqueConnection);
    connect(picker, qOverload<const QRectF &>(&QwtPlotPicker::selected), this,
            qOverload<const QRectF &>(&ChartSelection::saveSelection), Qt::UniqueConnection);
    connect(picker, qOverload<const QVector<QPointF> &>(&QwtPlotPicker::selected), this,
            qOverload<const QVector<QPointF> &>(&ChartSelection::saveSelection), Qt::UniqueConnection);
}

QVariantMap ChartSelection::pointsMap() const
{
    // The map sorts its keys as text, so with ten or more points "p10" comes before "p2"; look
    // points up by key to keep their order.
    QVariantMap map;
    for (int i = 0; i < m_points.size(); ++i)
        map.insert(QStringLiteral("p%1").arg(i + 1), QVariant::fromValue(m_points.at(i)));
    return map;
}

QwtPlot *ChartSelection::plot() const
{
    return m_plot.data();
}

void ChartSelection::store(const QVector<QPointF> &points)
{
    // The pane comes from sender(), so a direct call, with no picker behind it, stores the points
    // but clears the pane and emits nothing.
    auto *picker = qobject_cast<QwtPlotPicker *>(sender());
    m_plot = picker ? picker->plot() : nullptr;
    m_points.clear();
    m_points.reserve(points.size());
    for (const QPointF &p : points)
        m_points.append(snapToCandle(p, m_plot.data()));
    if (m_plot)
        emit selectionMade();
}

void ChartSelection::saveSelection(const QPointF &pos)
{
    store({pos});
}

void ChartSelection::saveSelection(const QRectF &rect)
{
    store({rect.topLeft(), rect.bottomRight()});
}

void ChartSelection::saveSelection(const QVector<QPointF> &points)
{
    store(points);
}
