#pragma once

#include "chartwindow/IndicatorPlot2.h"
#include "chartwindow/PriceAlertId.h"

#include <QHash>
#include <QPointer>

class PriceAlertItem;
class PriceAlertModel;
class QwtPlotZoneItem;

// The price alerts of the chart's instrument and data feed: a line at the level of an Above
// or Below alert, two lines with a band between them for an Inside or Outside alert; red and
// wider once the alert fired. Dragging a line moves the alert's level in the model, and every
// chart showing the alert follows.
class PriceAlertStudy : public IndicatorPlot2
{
    Q_OBJECT

public:
    enum Pen { WaitingPen, TriggeredPen };

    explicit PriceAlertStudy(const OverlayServices &services, QTAChartChart *chart = nullptr);

    QString name() const override;
    void removeIndicatorPlotItems() override;

    // The lines and bands drawn, by alert id.
    QSharedPointer<TradePlotMarker> y2Marker(const PriceAlertId &id) const { return m_y2Markers.value(id); }
    QSharedPointer<TradePlotMarker> y3Marker(const PriceAlertId &id) const { return m_y3Markers.value(id); }
    QSharedPointer<QwtPlotZoneItem> band(const PriceAlertId &id) const { return m_bands.value(id); }
    int drawnAlertCount() const { return m_y2Markers.size(); }

public slots:
    void calculate() override;

private slots:
    void setAlarmY2(double dx, double dy);
    void setAlarmY3(double dx, double dy);
    void onAlertInserted(PriceAlertId id);
    void onAlertUpdated(PriceAlertId id);
    void onAlertRemoved(PriceAlertId id);

private:
    void insertMarkersForPriceAlert(PriceAlertItem *alert);
    void updateMarkersForPriceAlert(PriceAlertItem *alert);
    void removeMarkersForPriceAlert(const PriceAlertId &id);
    QSharedPointer<TradePlotMarker> makeLine(PriceAlertItem *alert, double level, bool y3, const QPen &pen);
    void styleLine(TradePlotMarker *line, double level, bool y3, const QPen &pen) const;
    void makeBand(PriceAlertItem *alert, const QPen &pen);
    static bool isBand(int condition);
    void levelDragged(bool y3, double level);

    QPointer<PriceAlertModel> m_model;
    QFont m_labelFont;
    QHash<PriceAlertId, QSharedPointer<TradePlotMarker>> m_y2Markers;
    QHash<PriceAlertId, QSharedPointer<TradePlotMarker>> m_y3Markers;
    QHash<PriceAlertId, QSharedPointer<QwtPlotZoneItem>> m_bands;
};
