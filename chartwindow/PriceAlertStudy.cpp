/*
 * Draws the alerts of the chart's instrument and keeps the drawing in step with the model.
 * calculate() adds the alerts that have no line yet; after that the model's signals insert,
 * restyle or remove one alert at a time. The three hashes share the alert id as key, and an entry
 * in m_y2Markers is the sign that an alert is drawn: a y3 line or a band exists only beside one.
 * Dragging runs the other way, from the line through levelDragged() into the model.
 */
#include "chartwindow/PriceAlertStudy.h"

#include "chart/TradePlotMarker.h"
#include "chartwindow/PriceAlertItem.h"
#include "chartwindow/PriceAlertModel.h"

#include <qwt_plot_zoneitem.h>

#include <algorithm>

namespace {

// Alpha 150 of 255 is about 59 percent opaque, so what lies behind the band still shows through.
QColor bandColor(const QPen &pen)
{
    QColor color = pen.color();
    color.setAlpha(150);
    return color;
}

} // namespace

PriceAlertStudy::PriceAlertStudy(const OverlayServices &services, QTAChartChart *chart)
    : IndicatorPlot2(services, chart), m_model(services.alerts), m_labelFont(labelFont())
{
    registerPriceAlertMetaTypes();
    // The order must follow the Pen enum, whose values index this list: 0 is WaitingPen, 1 is
    // TriggeredPen.
    m_pens = {makePen(QColor(123, 123, 77), 2.0, Qt::SolidLine), makePen(QColor(255, 0, 0), 4.0, Qt::SolidLine)};
    setDisplayName(tr("Alarms"), false);
    if (m_model) {
        connect(m_model, &PriceAlertModel::priceAlertInserted, this, &PriceAlertStudy::onAlertInserted);
        connect(m_model, &PriceAlertModel::priceAlertUpdated, this, &PriceAlertStudy::onAlertUpdated);
        connect(m_model, &PriceAlertModel::priceAlertRemoved, this, &PriceAlertStudy::onAlertRemoved);
    }
}

QString PriceAlertStudy::name() const
{
    return QStringLiteral("Offer Alarm Plot");
}

void PriceAlertStudy::removeIndicatorPlotItems()
{
    // The hashes have to be emptied along with the plot items: calculate() skips an alert whose id
    // is still in m_y2Markers and would leave it undrawn.
    IndicatorPlot2::removeIndicatorPlotItems();
    m_y2Markers.clear();
    m_y3Markers.clear();
    m_bands.clear();
}

bool PriceAlertStudy::isBand(int condition)
{
    return condition == PriceAlertItem::Inside || condition == PriceAlertItem::Outside;
}

void PriceAlertStudy::calculate()
{
    if (!m_model || !chart())
        return;
    const QList<PriceAlertItem *> alerts = m_model->alertsForSymbol(chartSymbol());
    // Only adds what is missing, so a recalculation does not replace lines that exist, such as one
    // being dragged.
    for (PriceAlertItem *alert : alerts)
        if (!m_y2Markers.contains(alert->id))
            insertMarkersForPriceAlert(alert);
}

// Changes a line in place, so the line under the mouse stays the same object when the model's
// update restyles it.
void PriceAlertStudy::styleLine(TradePlotMarker *line, double level, bool y3, const QPen &pen) const
{
    line->setYValue(level);
    line->setLinePen(pen);
    // The item editor writes the price into the label while the line is dragged.
    line->setLabel(markerLabel(y3 ? QStringLiteral("Alarm (y3)") : QStringLiteral("Alarm (y2)"), pen, m_labelFont));
}

QSharedPointer<TradePlotMarker> PriceAlertStudy::makeLine(PriceAlertItem *alert, double level, bool y3,
                                                          const QPen &pen)
{
    QSharedPointer<TradePlotMarker> line =
        addPriceMarker(level, y3 ? QStringLiteral("Alarm (y3)") : QStringLiteral("Alarm (y2)"), pen, m_labelFont);
    line->setAttribute(PlotMarker::Movable);
    // The slots receive only the new position, so the id stored on the line is what leads
    // levelDragged() back to the alert.
    line->setProperty("id", QVariant::fromValue<PriceAlertId>(alert->id));
    connect(line.data(), &TradePlotMarker::valueChanged, this,
            y3 ? &PriceAlertStudy::setAlarmY3 : &PriceAlertStudy::setAlarmY2);
    return line;
}

void PriceAlertStudy::makeBand(PriceAlertItem *alert, const QPen &pen)
{
    QSharedPointer<QwtPlotZoneItem> band(new QwtPlotZoneItem);
    band->setOrientation(Qt::Horizontal);
    band->setYAxis(QwtPlot::yRight);
    // The levels can stand in either order, for instance after one line is dragged past the other,
    // and Qwt treats an interval with its minimum above its maximum as invalid. With y2 = 1.25 and
    // y3 = 1.24 the band runs from 1.24 to 1.25.
    band->setInterval(std::min(alert->y2, alert->y3), std::max(alert->y2, alert->y3));
    band->setBrush(QBrush(bandColor(pen), Qt::SolidPattern));
    addIndicatorPlotItem(band);
    m_bands.insert(alert->id, band);
}

void PriceAlertStudy::insertMarkersForPriceAlert(PriceAlertItem *alert)
{
    // The insert signal comes for alerts of other instruments too; those are not drawn here.
    if (alert->chartSymbol != chartSymbol())
        return;
    const QPen &pen = m_pens.at(alert->status != PriceAlertItem::Waiting ? TriggeredPen : WaitingPen);
    AutoReplotGuard batch = pricePaneBatch();
    // An alert drawn already is drawn anew.
    removeMarkersForPriceAlert(alert->id);
    m_y2Markers.insert(alert->id, makeLine(alert, alert->y2, false, pen));
    if (isBand(alert->condition)) {
        m_y3Markers.insert(alert->id, makeLine(alert, alert->y3, true, pen));
        makeBand(alert, pen);
    }
}

void PriceAlertStudy::updateMarkersForPriceAlert(PriceAlertItem *alert)
{
    // An edit can give the alert another instrument. Its lines then leave this chart, and a chart
    // of the new instrument, which has no y2 line for it yet, draws it through the insert path
    // below.
    if (alert->chartSymbol != chartSymbol()) {
        removeMarkersForPriceAlert(alert->id);
        return;
    }
    const QSharedPointer<TradePlotMarker> y2 = m_y2Markers.value(alert->id);
    if (!y2) {
        insertMarkersForPriceAlert(alert);
        return;
    }
    const QPen &pen = m_pens.at(alert->status != PriceAlertItem::Waiting ? TriggeredPen : WaitingPen);
    AutoReplotGuard batch = pricePaneBatch();
    styleLine(y2.data(), alert->y2, false, pen);
    // The condition may have changed as well. From Above to Inside, the y2 line stays and a y3
    // line and a band are added; from Inside to Above, the else branch takes those two away.
    if (isBand(alert->condition)) {
        if (const QSharedPointer<TradePlotMarker> y3 = m_y3Markers.value(alert->id))
            styleLine(y3.data(), alert->y3, true, pen);
        else
            m_y3Markers.insert(alert->id, makeLine(alert, alert->y3, true, pen));
        if (const QSharedPointer<QwtPlotZoneItem> band = m_bands.value(alert->id)) {
            band->setInterval(std::min(alert->y2, alert->y3), std::max(alert->y2, alert->y3));
            band->setBrush(QBrush(bandColor(pen), Qt::SolidPattern));
        } else {
            makeBand(alert, pen);
        }
    } else {
        if (const QSharedPointer<TradePlotMarker> y3 = m_y3Markers.take(alert->id))
            removeIndicatorPlotItem(y3);
        if (const QSharedPointer<QwtPlotZoneItem> band = m_bands.take(alert->id))
            removeIndicatorPlotItem(band);
    }
}

void PriceAlertStudy::removeMarkersForPriceAlert(const PriceAlertId &id)
{
    const QSharedPointer<TradePlotMarker> y2 = m_y2Markers.take(id);
    // Without a y2 line there is no y3 line or band either, so an alert of another chart ends
    // here.
    if (!y2)
        return;
    AutoReplotGuard batch = pricePaneBatch();
    removeIndicatorPlotItem(y2);
    if (const QSharedPointer<TradePlotMarker> y3 = m_y3Markers.take(id))
        removeIndicatorPlotItem(y3);
    if (const QSharedPointer<QwtPlotZoneItem> band = m_bands.take(id))
        removeIndicatorPlotItem(band);
}

void PriceAlertStudy::onAlertInserted(PriceAlertId id)
{
    if (!m_model)
        return;
    if (PriceAlertItem *alert = m_model->alertById(id))
        insertMarkersForPriceAlert(alert);
}

void PriceAlertStudy::onAlertUpdated(PriceAlertId id)
{
    if (!m_model)
        return;
    if (PriceAlertItem *alert = m_model->alertById(id))
        updateMarkersForPriceAlert(alert);
}

void PriceAlertStudy::onAlertRemoved(PriceAlertId id)
{
    removeMarkersForPriceAlert(id);
}

// Works only when called from a slot that a line's signal started, since sender() tells which line
// moved.
void PriceAlertStudy::levelDragged(bool y3, double level)
{
    auto *line = qobject_cast<TradePlotMarker *>(sender());
    if (!line)
        return;
    const PriceAlertId id = line->property("id").value<PriceAlertId>();
    // Keep the line alive while the model's update goes round every alert overlay.
    const QSharedPointer<TradePlotMarker> held = (y3 ? m_y3Markers : m_y2Markers).value(id);
    if (m_model) {
        if (y3)
            m_model->setY3(id, level);
        else
            m_model->setY2(id, level);
    }
    // The status is read after the model took the level, because a triggered alert waits again
    // once its level moves, and the line then needs the waiting pen. This also sets the label and
    // pen when the model is gone.
    if (held.data() == line) {
        const PriceAlertItem *alert = m_model ? m_model->alertById(id) : nullptr;
        const QPen &pen =
            m_pens.at(alert && alert->status != PriceAlertItem::Waiting ? TriggeredPen : WaitingPen);
        styleLine(line, level, y3, pen);
    }
}

void PriceAlertStudy::setAlarmY2(double, double dy)
{
    levelDragged(false, dy);
}

void PriceAlertStudy::setAlarmY3(double, double dy)
{
    levelDragged(true, dy);
}
