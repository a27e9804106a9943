#pragma once

#include <QObject>

class IndicatorPlot;
class QWidget;

// A chart the study editor tries its studies on. The application makes it (a chart document
// showing EUR/USD in 5-minute bars of the default feed, its link controls disabled); the
// editor sees only this.
class StudyChart : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QWidget *widget() = 0;
    // The chart takes the study (and becomes its parent).
    virtual void addIndicator(IndicatorPlot *study) = 0;
    virtual void addOverlayIndicator(IndicatorPlot *study) = 0;
    // Takes the study off and deletes it later; removingIndicator comes first.
    virtual void removeIndicator(IndicatorPlot *study) = 0;
    virtual void removeOverlayIndicator(IndicatorPlot *study) = 0;

signals:
    // A study is about to leave the chart, removed by code or by the user.
    void removingIndicator(IndicatorPlot *study);
};
