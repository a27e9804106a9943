/*
 * Forwards the crosshair steps of one registered picker to the others. Appends and moves go
 * through replay(), which turns plot coordinates into a screen point and then into pixels of each
 * other canvas; onSelected() passes on the end of a selection. The slots find their source with
 * sender(), so they have to be run by a picker's signal. Both paths share m_replaying, which keeps
 * signals raised during a pass from starting another one.
 */
#include "chartwindow/SyncPlotPicker.h"

#include "chart/interaction/CrossHairPlotPicker.h"
#include "chartwindow/QTAChartChart.h"

#include <qwt_plot.h>
#include <qwt_scale_map.h>

SyncPlotPicker::SyncPlotPicker(QTAChartChart *chart) : QObject(chart) {}

SyncPlotPicker::~SyncPlotPicker() = default;

void SyncPlotPicker::addPicker(CrossHairPlotPicker *picker)
{
    // A picker registered twice would be connected twice, and each of its moves would be replayed
    // twice.
    if (!picker || m_pickers.contains(picker))
        return;
    m_pickers.append(picker);
    connect(picker, qOverload<const QPointF &>(&QwtPlotPicker::selected), this, &SyncPlotPicker::onSelected);
    connect(picker, qOverload<const QPointF &>(&QwtPlotPicker::appended), this, &SyncPlotPicker::onAppended);
    connect(picker, qOverload<const QPointF &>(&QwtPlotPicker::moved), this, &SyncPlotPicker::onMoved);
}

void SyncPlotPicker::onAppended(QPointF pos)
{
    replay(pos, Replay::Append);
}

void SyncPlotPicker::onMoved(QPointF pos)
{
    replay(pos, Replay::Move);
}

void SyncPlotPicker::replay(QPointF pos, Replay what)
{
    auto *picker = qobject_cast<CrossHairPlotPicker *>(sender());
    if (!picker || !picker->plot())
        return;
    QwtPlot *source = picker->plot();
    // Rounded, not truncated: a position that maps to 231.9999 is pixel 232 on every pane.
    const QPoint pixel(qRound(source->canvasMap(picker->xAxis()).transform(pos.x())),
                       qRound(source->canvasMap(picker->yAxis()).transform(pos.y())));
    const QPoint global = source->canvas()->mapToGlobal(pixel);
    if (m_replaying)
        return;
    m_replaying = true;
    // The loops walk a copy, so a change to m_pickers during a pass does not disturb them; a
    // picker deleted meanwhile reads as null through its QPointer.
    const QList<QPointer<CrossHairPlotPicker>> pickers = m_pickers;
    for (const QPointer<CrossHairPlotPicker> &other : pickers) {
        if (!other || other == picker || !other->plot())
            continue;
        // The screen point is shared, the local one is not: with canvas tops at 100 and 400, a
        // screen y of 250 is 150 in the first and -150 in the second.
        const QPoint local = other->plot()->canvas()->mapFromGlobal(global);
        if (what == Replay::Append)
            other->doAppend(local);
        else
            other->doMove(local);
    }
    m_replaying = false;
}

void SyncPlotPicker::onSelected(QPointF)
{
    auto *picker = qobject_cast<CrossHairPlotPicker *>(sender());
    if (!picker || m_replaying)
        return;
    m_replaying = true;
    const QList<QPointer<CrossHairPlotPicker>> pickers = m_pickers;
    for (const QPointer<CrossHairPlotPicker> &other : pickers)
        if (other && other != picker)
            other->doEnd(false);
    m_replaying = false;
}
