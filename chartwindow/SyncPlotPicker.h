#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>

class CrossHairPlotPicker;
class QTAChartChart;
class QwtPlot;

// Replays the crosshair of one pane on every other registered pane of its chart, at the same
// screen position, so one vertical line runs through the price pane and all study panes.
class SyncPlotPicker : public QObject
{
    Q_OBJECT

public:
    explicit SyncPlotPicker(QTAChartChart *chart);
    ~SyncPlotPicker() override;

    void addPicker(CrossHairPlotPicker *picker);

public slots:
    void onSelected(QPointF pos);
    void onAppended(QPointF pos);
    void onMoved(QPointF pos);

private:
    enum class Replay { Append, Move };
    void replay(QPointF pos, Replay what);

    // In registration order: the price pane's first, then the study panes'.
    QList<QPointer<CrossHairPlotPicker>> m_pickers;
    bool m_replaying = false;
};
