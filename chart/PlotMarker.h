#pragma once

#include <QString>
#include <QVariantMap>
#include <qwt_plot_marker.h>

class TimeScaleDraw;

// A Qwt marker that remembers the bar time it belongs to, so it stays on its bar when the bars
// are reloaded, and that can be selected and moved like a drawing.
class PlotMarker : public QwtPlotMarker
{
public:
    enum Attribute { Movable = 0x1, Selectable = 0x2 };
    enum DrawingType { VerticalLine = 1, HorizontalLine = 2, Text = 6, Symbol = 8 };
    enum { Rtti = 1101 };

    PlotMarker();
    explicit PlotMarker(TimeScaleDraw *timeAxis);
    ~PlotMarker() override;

    int rtti() const override;
    void setVisible(bool on) override;
    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect) const override;
    virtual QVariantMap toVariantMap() const;
    virtual void fromVariantMap(const QVariantMap &map);

    int drawingType() const;
    void setDrawingType(int type);
    int attributes() const;
    void setAttribute(int flag, bool on = true);
    bool isSelected() const;
    void setSelected(bool on);

    TimeScaleDraw *timeAxis() const { return m_timeAxis; }
    double time() const { return m_time; }
    void setTime(double ms);
    void setPosition(const QPointF &p);
    void setXValue(double x);
    void reindex();
    QString chartSymbol() const { return m_chartSymbol; }
    void setChartSymbol(const QString &symbol) { m_chartSymbol = symbol; }
    // A label text typed, read from a file or a script's: the label shows it as the rich-text
    // rewrite writes it, and the text is kept as given, to edit and save.
    void setLabelText(const QString &text);
    // The text as given, or the label's own when it was set otherwise since.
    QString labelText() const;

private:
    struct PrivateData
    {
        int drawingType = -1;
        int attributes = 0;
        bool selected = false;
    };
    PrivateData *d;
    TimeScaleDraw *m_timeAxis = nullptr;
    double m_time = 0;
    QString m_chartSymbol;
    QString m_labelText;
    QString m_labelShown;
};
