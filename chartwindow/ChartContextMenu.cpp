/*
 * Builds the popup in blocks by comparing the widget under the pointer with the price pane's
 * canvas and axes, and by asking whether its parent is a study pane. Entries connect straight to
 * slots of the chart, a pane, the candle stream or a pane's item editor. Many of those slots take
 * no argument, so what they work on travels with the action: an index, a canvas position, a symbol
 * or a time zone as its data, a price as its "rate" property. Check marks are read from the
 * current state at build time, which holds because the menu is made anew for each request.
 */
#include "chartwindow/ChartContextMenu.h"

#include "chart/CandlePlot.h"
#include "chart/IndicatorPlot.h"
#include "chart/NumberFormat.h"
#include "chart/PlotCurve.h"
#include "chart/PlotDisplayName.h"
#include "chart/PlotItemTypes.h"
#include "chart/interaction/ChartPaneToolSet.h"
#include "chart/interaction/PlotItemEditor.h"
#include "chartwindow/QTAChartChart.h"
#include "marketdata/CandleStream.h"
#include "shell/AutoAltKeyAccelerator.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <qwt_plot_canvas.h>
#include <qwt_scale_widget.h>
#include <qwt_text.h>

namespace {

// The class is no QObject and has no tr() of its own; the texts are looked up in the translation
// context of QTAChartChart.
QString tr(const char *text)
{
    return QCoreApplication::translate("QTAChartChart", text);
}

QString captionOf(QTAChartPlot *pane)
{
    return pane->displayName()->text().text();
}

} // namespace

ChartContextMenu::ChartContextMenu(QTAChartChart *chart) : m_chart(chart) {}

void ChartContextMenu::exec(const QPoint &globalPos) const
{
    QMenu *menu = build(globalPos, QApplication::widgetAt(globalPos));
    AutoAltKeyAccelerator::assignAccelerators(menu);
    // exec() blocks until the menu closes. Deleting the menu then takes the submenus and the
    // actions made for it, while the chart's own actions were only added to it and live on.
    menu->exec(globalPos);
    delete menu;
}

// A null `under` matches no axis, canvas or study, so the menu then holds the price pane's item
// entries and the blocks that are always there. Both item lookups use globalPos, not `under`, so
// the two arguments should describe the same spot.
QMenu *ChartContextMenu::build(const QPoint &globalPos, QWidget *under) const
{
    auto *menu = new QMenu(m_chart);
    QTAChartPlot *price = m_chart->pricePane();
    // Canvas and axis widgets are children of their plot, so the parent of the widget under the
    // pointer tells which study pane was hit. On the price pane the cast gives null.
    IndicatorPlot *study = under ? qobject_cast<IndicatorPlot *>(under->parentWidget()) : nullptr;

    const bool onTimeAxis = under && (under == price->axisWidget(QwtPlot::xBottom)
                                      || (study && under == study->axisWidget(QwtPlot::xBottom)));
    // A time axis has a menu of its own: none of the blocks below is added to it.
    if (onTimeAxis) {
        addTimeAxisEntries(menu);
        return menu;
    }

    // Block 1: the pane under the pointer.
    if (study) {
        // The index counts in the chart's indicatorPanes(), the same list the Remove Study submenu
        // counts in. It is only good while that list stays unchanged, which is why it is looked up
        // at build time.
        const int index = m_chart->indicatorPanes().indexOf(study);
        QAction *edit = menu->addAction(tr("Edit %1").arg(captionOf(study)));
        edit->setData(index);
        QObject::connect(edit, &QAction::triggered, m_chart, &QTAChartChart::editIndicatorAttributes);
        addArrangeEntries(menu, study, globalPos);
        addRemoveItemEntries(menu, study, globalPos);
        menu->addAction(m_chart->removeStudyAction());
        if (!study->drawings().isEmpty()) {
            QAction *all = menu->addAction(tr("Remove All Drawings"));
            all->setData(m_chart->symbol());
            QObject::connect(all, &QAction::triggered, study, &QTAChartPlot::removeAllDrawingTools);
        }
        menu->addSeparator();
    } else {
        addArrangeEntries(menu, price, globalPos);
        addRemoveItemEntries(menu, price, globalPos);
    }

    // Block 2: the price canvas.
    if (under && under == price->canvas()) {
        // The list and the slot that gets the index both belong to the price pane here;
        // addOverlayEditEntry() takes both from the chart instead. Keep each pair together, or an
        // index may point to another overlay.
        const QVector<IndicatorPlot *> overlays = price->overlayIndicators();
        if (!overlays.isEmpty()) {
            addOverlayEditEntry(menu, globalPos);
            QMenu *remove = menu->addMenu(tr("Remove Overlay"));
            for (int i = 0; i < overlays.size(); ++i) {
                QAction *a = remove->addAction(captionOf(overlays.at(i)));
                a->setData(i);
                // qOverload<>() picks the overload without arguments, so the index reaches the
                // slot only through the action's data.
                QObject::connect(a, &QAction::triggered, price, qOverload<>(&QTAChartPlot::removeOverlayIndicator));
            }
        }
        const QVector<IndicatorPlot *> panes = m_chart->indicatorPanes();
        if (!panes.isEmpty()) {
            QMenu *remove = menu->addMenu(tr("Remove Study"));
            for (int i = 0; i < panes.size(); ++i) {
                QAction *a = remove->addAction(captionOf(panes.at(i)));
                a->setData(i);
                QObject::connect(a, &QAction::triggered, m_chart, qOverload<>(&QTAChartChart::removeIndicator));
            }
        }
        // Either kind of study is enough for this entry, as it stands for overlays and panes
        // together.
        if (!overlays.isEmpty() || !panes.isEmpty()) {
            QAction *all = menu->addAction(tr("Remove All Studies"));
            QObject::connect(all, &QAction::triggered, m_chart, &QTAChartChart::removeAllIndicators);
        }
        if (!price->drawings().isEmpty()) {
            QAction *all = menu->addAction(tr("Remove All Drawings"));
            all->setData(m_chart->symbol());
            QObject::connect(all, &QAction::triggered, price, &QTAChartPlot::removeAllDrawingTools);
        }
        menu->addSeparator();
    }

    // Block 3: prices on the price axis.
    QWidget *priceAxis = price->axisWidget(QwtPlot::yRight);
    const bool onPriceAxis = under && under == priceAxis;
    if (onPriceAxis) {
        // The pointer is mapped into the axis widget, whose vertical position is all a price axis
        // needs, and the price scale turns that pixel into a price.
        const double p = price->invTransform(QwtPlot::yRight, priceAxis->mapFromGlobal(globalPos).y());
        // The order and alarm entries carry the price the menu shows, so the ticket, the alert
        // list and its dialog hold the level the user read.
        addPriceEntries(menu, formattedValue(p, m_chart->candleStream()->displayDigits()));
    }

    // Block 4: always.
    menu->addSeparator();
    QMenu *intervals = menu->addMenu(tr("Interval"));
    intervals->addActions(m_chart->timeFrameGroup()->actions());
    menu->addAction(m_chart->reloadAction());
    menu->addSeparator();
    menu->addAction(m_chart->showToolbarAction());
    menu->addSeparator();
    menu->addAction(m_chart->exportImageAction());

    // Block 5: the price axis's own settings.
    if (onPriceAxis)
        addPriceAxisEntries(menu);

    // Block 6: always.
    menu->addSeparator();
    QAction *properties = menu->addAction(tr("Properties"));
    QObject::connect(properties, &QAction::triggered, m_chart, &QTAChartChart::onEditChart);
    return menu;
}

void ChartContextMenu::addTimeAxisEntries(QMenu *menu) const
{
    QTAChartPlot *price = m_chart->pricePane();
    QAction *reset = menu->addAction(tr("Reset Scale"));
    QObject::connect(reset, &QAction::triggered, m_chart, &QTAChartChart::resetTimeScale);
    QAction *fit = menu->addAction(tr("Fit Data Range"));
    QObject::connect(fit, &QAction::triggered, m_chart, &QTAChartChart::fitDataRange);
    menu->addSeparator();
    QMenu *zones = menu->addMenu(tr("Displayed Time Zone"));
    QAction *local = zones->addAction(tr("Local"));
    local->setData(QByteArray("Local"));
    local->setCheckable(true);
    // The two zones are separate check boxes without an action group. Each reads the price pane's
    // time spec, so with a spec other than these two neither is checked.
    local->setChecked(price->timeSpec() == Qt::LocalTime);
    QAction *utc = zones->addAction(tr("UTC"));
    utc->setData(QByteArray("UTC"));
    utc->setCheckable(true);
    utc->setChecked(price->timeSpec() == Qt::UTC);
    for (QAction *a : {local, utc})
        QObject::connect(a, &QAction::triggered, m_chart, &QTAChartChart::slotSetTimeZoneId);
    CandleStream *stream = m_chart->candleStream();
    QAction *weekend = menu->addAction(tr("Show Weekend Data"));
    weekend->setCheckable(true);
    weekend->setChecked(stream->showWeekendData());
    // triggered() hands over the state after the click: an entry built as checked sends false. The
    // weekend setting belongs to the stream, while the session breaks below belong to the chart.
    QObject::connect(weekend, &QAction::triggered, stream, &CandleStream::setShowWeekendData);
    QAction *breaks = menu->addAction(tr("Show Session Breaks"));
    breaks->setCheckable(true);
    breaks->setChecked(m_chart->showSessionBreaks());
    QObject::connect(breaks, &QAction::triggered, m_chart, &QTAChartChart::setShowSessionBreaks);
}

namespace {

// The visible item under the pointer on a pane, and the pointer in the pane's canvas.
QwtPlotItem *itemUnder(QTAChartPlot *pane, const QPoint &globalPos, QPoint *canvasPos)
{
    // Two coordinate systems are needed: itemAt() is asked in the pane's coordinates, while the
    // editor's actions carry canvas coordinates. The canvas position is set even if no visible
    // item is found.
    QwtPlotItem *item = pane->itemAt(pane->mapFromGlobal(globalPos));
    *canvasPos = pane->canvas()->mapFromGlobal(globalPos);
    return item && item->isVisible() ? item : nullptr;
}

// Null for a pane without a tool set; the callers then leave their entries out.
PlotItemEditor *editorOf(QTAChartPlot *pane)
{
    ChartPaneToolSet *tools = ChartPaneToolSet::of(pane);
    return tools ? tools->plotItemEditor() : nullptr;
}

} // namespace

void ChartContextMenu::addArrangeEntries(QMenu *menu, QTAChartPlot *pane, const QPoint &globalPos) const
{
    QPoint canvasPos;
    PlotItemEditor *editor = editorOf(pane);
    // Without an editor or a visible item no Arrange submenu appears, so a click on empty canvas
    // gives no dead entries.
    if (!editor || !itemUnder(pane, globalPos, &canvasPos))
        return;
    QMenu *arrange = menu->addMenu(tr("Arrange"));
    QAction *forward = arrange->addAction(tr("Bring Forward"));
    // The action holds the position rather than the item, so no item pointer is kept while the
    // menu is open.
    forward->setData(canvasPos);
    QObject::connect(forward, &QAction::triggered, editor, &PlotItemEditor::bringForward);
    QAction *backward = arrange->addAction(tr("Send Backward"));
    backward->setData(canvasPos);
    QObject::connect(backward, &QAction::triggered, editor, &PlotItemEditor::sendBackward);
}

void ChartContextMenu::addRemoveItemEntries(QMenu *menu, QTAChartPlot *pane, const QPoint &globalPos) const
{
    QPoint canvasPos;
    PlotItemEditor *editor = editorOf(pane);
    // The editor is asked for first, as the entry would have nothing to connect to without it.
    QwtPlotItem *item = editor ? itemUnder(pane, globalPos, &canvasPos) : nullptr;
    if (!item)
        return;
    // Only the wording depends on the item's type; the slot is the same for all. A drawing tool
    // falls to the last case and reads "Remove Item".
    const char *text = item->rtti() == QwtPlotItem::Rtti_PlotShape ? "Remove Shape"
                       : item->rtti() == PlotItemRtti::Marker      ? "Remove Marker"
                                                                   : "Remove Item";
    QAction *remove = menu->addAction(tr(text));
    remove->setData(canvasPos);
    QObject::connect(remove, &QAction::triggered, editor, qOverload<>(&PlotItemEditor::eraseItem));
    // The separator comes only with the entry, since the early return above skips both.
    menu->addSeparator();
}

// Offers to edit one overlay at most: the first in list order with a curve near the pointer, not
// the nearest. With overlay 0 at a distance of 8 and overlay 1 at 2, overlay 0 gets the entry.
void ChartContextMenu::addOverlayEditEntry(QMenu *menu, const QPoint &globalPos) const
{
    QTAChartPlot *price = m_chart->pricePane();
    const QPoint pos = price->canvas()->mapFromGlobal(globalPos);
    const QVector<IndicatorPlot *> overlays = m_chart->overlayIndicators();
    for (int i = 0; i < overlays.size(); ++i) {
        const QList<PlotCurve *> curves = overlays.at(i)->curves();
        for (PlotCurve *curve : curves) {
            // The pointer is in the price canvas's coordinates, so a curve attached to another
            // plot can't be compared with it.
            if (!curve->isVisible() || curve->plot() != price)
                continue;
            double distance = 1e10;
            // A negative index means the curve has no closest point, and the distance then says
            // nothing. The limit is exclusive: a distance of exactly 10 doesn't count.
            if (curve->closestPoint(pos, &distance) >= 0 && distance < 10.0) {
                QAction *edit = menu->addAction(tr("Edit %1").arg(captionOf(overlays.at(i))));
                edit->setData(i);
                QObject::connect(edit, &QAction::triggered, m_chart, &QTAChartChart::editOverlayAttributes);
                return;
            }
        }
    }
}

// Expects a price already rounded to the display digits, as build() passes it, so that the label
// and the "rate" property agree.
void ChartContextMenu::addPriceEntries(QMenu *menu, double price) const
{
    menu->addSeparator();
    const QString text =
        QTAChartChart::formatNumber(m_chart->locale(), price, m_chart->candleStream()->displayDigits());
    // Each entry differs only in label and slot; the slots take no arguments and the price goes
    // along as the property.
    auto add = [&](const QString &label, void (QTAChartChart::*slot)()) {
        QAction *a = menu->addAction(label);
        a->setProperty("rate", price);
        QObject::connect(a, &QAction::triggered, m_chart, slot);
        return a;
    };
    add(tr("Create Limit Entry at %1").arg(text), &QTAChartChart::createEntryLimitOrder);
    add(tr("Create Stop Entry at %1").arg(text), &QTAChartChart::createEntryStopOrder);
    // The label names no price, yet the action carries the same "rate" as its neighbours.
    add(tr("Create At Market Entry"), &QTAChartChart::createEntryAtMarketOrder);
    menu->addSeparator();
    add(tr("Create Alarm at %1").arg(text), &QTAChartChart::createAlarm);
}

void ChartContextMenu::addPriceAxisEntries(QMenu *menu) const
{
    QTAChartPlot *price = m_chart->pricePane();
    QAction *reset = menu->addAction(tr("Reset Scale"));
    QObject::connect(reset, &QAction::triggered, m_chart, &QTAChartChart::resetPriceScale);
    menu->addSeparator();
    QAction *autoScale = menu->addAction(tr("Auto Scale"));
    autoScale->setCheckable(true);
    autoScale->setChecked(price->autoScale());
    QObject::connect(autoScale, &QAction::triggered, price, &QTAChartPlot::setAutoScale);
    menu->addSeparator();
    // Linear and Log are not in an exclusive group. Each is checked from the pane's scale type,
    // and the next menu shows the new choice because it is built again.
    QAction *linear = menu->addAction(tr("Linear Scale"));
    linear->setCheckable(true);
    linear->setChecked(price->axisScaleType() == Vantorel::Linear);
    QObject::connect(linear, &QAction::triggered, price, &QTAChartPlot::setLinearAxisScaleType);
    QAction *log = menu->addAction(tr("Log Scale"));
    log->setCheckable(true);
    log->setChecked(price->axisScaleType() == Vantorel::Logarithmic);
    QObject::connect(log, &QAction::triggered, price, &QTAChartPlot::setLogarithmicAxisScaleType);
    menu->addSeparator();
    QAction *countdown = menu->addAction(tr("Show Countdown"));
    countdown->setCheckable(true);
    countdown->setChecked(m_chart->showCountdown());
    QObject::connect(countdown, &QAction::triggered, m_chart, &QTAChartChart::setShowCountdown);
}
