#pragma once

#include <QBrush>
#include <QDateTime>
#include <qwt_plot_picker.h>

// The drawing picker of a chart pane: collects the points of the chosen drawing tool with the
// tool's input machine and rubber band, and shows the price, the time or the slope as tracker.
class PlotPicker : public QwtPlotPicker
{
    Q_OBJECT
public:
    enum Mode {
        Idle = 0,
        PointMode = 1,
        RectangleMode = 2,
        EllipseMode = 3,
        PolygonMode = 4,
        ChannelMode = 5,
        LineMode = 6,
        HorizontalLineMode = 7,
        VerticalLineMode = 8,
        TextMode = 9,
        FibonacciMode = 10,
        TriangleMode = 11,
        PentagonMode = 12,
        SquareMode = 13,
        HexagonMode = 14,
        SeptagonMode = 15
    };
    // The previews the picker paints itself.
    enum UserBand { ChannelBand = 103, FibonacciBand = 104 };

    PlotPicker(int xAxis, int yAxis, QWidget *canvas);
    PlotPicker(int xAxis, int yAxis, RubberBand rubberBand, DisplayMode trackerMode, QWidget *canvas);
    ~PlotPicker() override;

    // The picker mode of a tool's rubber-band code; -1 for codes without one.
    static int modeForToolCode(int code);

    int mode() const { return m_mode; }
    void setMode(int mode);
    int displayDigits() const { return m_displayDigits; }
    double pointSize() const { return m_pointSize; }
    QBrush trackerBrush() const { return m_trackerBrush; }
    void setTrackerBrush(const QBrush &brush);

    // Local time of the bar at a position; invalid when the pane has no bars to tell it.
    QDateTime timeAt(double x) const;
    // Price steps per whole minute from q to p; NaN when that is not defined (no bars, less than
    // a minute apart, no point size).
    double slope(const QPointF &p, const QPointF &q) const;

public slots:
    void setDisplayDigits(int digits);
    void setPointSize(double pointSize);
    void setDisabled(bool disabled);

    QRegion rubberBandMask() const override;

protected:
    void drawRubberBand(QPainter *painter) const override;
    QPolygon adjustedPoints(const QPolygon &points) const override;
    QwtText trackerTextF(const QPointF &pos) const override;

    // The first selected point in plot coordinates; false without one.
    bool firstSelectedPoint(QPointF *point) const;
    QwtText trackerText(const QString &text) const;

private:
    void init();

    int m_displayDigits = 0;
    double m_pointSize = 1.0;
    QBrush m_trackerBrush;
    int m_mode = Idle;
};
