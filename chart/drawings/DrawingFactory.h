#pragma once

#include <QBrush>
#include <QFont>
#include <QObject>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QVariantMap>
#include <QVector>

class QwtPlot;
class QwtPlotCurve;
class QwtPlotItem;
class QwtPlotMarker;
class QwtSymbol;

namespace drawingobjects {
class AbstractDrawing;
}

// Creates the drawings and plot items of one chart pane, attached to it: from the tool options
// of a finished pick, from a saved drawing record, or from plain arguments. Registering an item
// in the pane's drawing list and giving it the instrument symbol is the caller's part.
class DrawingFactory : public QObject
{
    Q_OBJECT
public:
    // The pane becomes the factory's parent and its target.
    explicit DrawingFactory(QwtPlot *plot);
    ~DrawingFactory() override;

    // The factory of a pane, or null.
    static DrawingFactory *of(const QwtPlot *plot);
    // A new, unattached drawing of a drawing type (null for 6, 7, 8 and unknown types).
    static drawingobjects::AbstractDrawing *newDrawing(int drawingType);

    QwtPlot *plot() const;

    QwtPlotItem *createDrawing(const QVariantMap &options);
    QwtPlotItem *createFromMap(const QVariantMap &record);

    QwtPlotCurve *createTrend(const QPointF &p1, const QPointF &p2, const QPen &pen);
    QwtPlotCurve *createHLine(const QPointF &point, const QPen &pen);
    QwtPlotCurve *createVLine(const QPointF &point, const QPen &pen);
    QwtPlotCurve *createHRay(const QPointF &point, const QPen &pen);
    QwtPlotCurve *createRectangle(const QRectF &rect, const QPen &pen, const QBrush &brush);
    QwtPlotCurve *createEllipse(const QRectF &rect, const QPen &pen, const QBrush &brush);
    QwtPlotCurve *createTriangle(const QVector<QPointF> &points, const QPen &pen, const QBrush &brush);
    QwtPlotCurve *createFib(const QPointF &p1, const QPointF &p2, const QPen &pen);
    QwtPlotCurve *createFibCircle(const QPointF &p1, const QPointF &p2, const QPen &pen);
    QwtPlotCurve *createFibTime(const QPointF &p1, const QPointF &p2, const QPen &pen);
    QwtPlotCurve *createGannRetracement(const QPointF &p1, const QPointF &p2, const QPen &pen);

    // Times are milliseconds since the epoch; 0 means none is given.
    QwtPlotMarker *createTextMarker(const QPointF &point, const QString &text, const QFont &font, const QPen &pen,
                                    const QBrush &brush, double barTime = 0);
    QwtPlotMarker *createSymbolMarker(const QPointF &point, QwtSymbol *symbol, double barTime = 0);
    QwtPlotMarker *createHLineMarker(double price, const QPen &pen, const QString &text = QString());
    QwtPlotMarker *createVLineMarker(double x, const QPen &pen, const QString &text = QString(), double barTime = 0);
    QwtPlotItem *createTextLabel(const QPointF &point, const QString &text, const QFont &font, const QPen &pen,
                                 const QBrush &brush, bool pointInPixels = false);

private:
    // Construct, put on the price axis, pen and brush, attach; anchors placed by the caller.
    drawingobjects::AbstractDrawing *attachNew(int drawingType, const QPen &pen, const QBrush *brush = nullptr);
    QwtPlotCurve *createWithHandles(int drawingType, const QVector<QPointF> &points, const QPen &pen,
                                    const QBrush *brush = nullptr);
    QwtPlotCurve *createWithPoints(int drawingType, const QVector<QPointF> &points, const QPen &pen,
                                   const QBrush *brush);
};
