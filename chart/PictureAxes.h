#pragma once

#include "chart/ValueScaleEngine.h"

#include <QRectF>
#include <QVector>
#include <qwt_scale_div.h>

class QPainter;
class QTAChartPlot;

// Lays a chart pane's axes out for a picture of it (a printed page, a print preview, an
// exported image) drawn at another size than on screen: every axis whose tick count follows
// the canvas gets as many ticks as the picture's canvas has room for, so that its labels keep
// clear of each other on a narrow page as on a wide one. The screen's scales come back when it
// goes; nothing is announced or replotted meanwhile.
class PictureAxes
{
public:
    // `target` is the rectangle the pane is about to be drawn into on the painter's device.
    PictureAxes(QTAChartPlot *pane, const QPainter *painter, const QRectF &target);
    ~PictureAxes();
    PictureAxes(const PictureAxes &) = delete;
    PictureAxes &operator=(const PictureAxes &) = delete;

    // The picture's canvas, in the pane's own units.
    QRectF canvasRect() const { return m_canvas; }

private:
    struct Saved
    {
        int axisId;
        QwtScaleDiv div;
        int maxMajor;
        bool autoScale;
        // What a value axis's engine knew of its length on screen.
        double roomLength;
        double labelHeight;
        double labelSpacing;
        ValueScaleEngine::Choice choice;
    };

    void fit(int axisId, int length);
    void apply(const Saved &saved, int maxMajor);

    QTAChartPlot *m_pane;
    QRectF m_canvas;
    QVector<Saved> m_saved;
    bool m_autoReplot;
    double m_labelEnd = 0;
    bool m_blocked[4];
};
