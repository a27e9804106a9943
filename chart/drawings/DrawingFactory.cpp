/*
 * Builds drawings, markers and text labels and attaches them to the plot that is the factory's
 * parent. Requests arrive through the typed create methods, through an options map that
 * createDrawing() dispatches by type, or as a saved record for createFromMap(). Ordinary drawings
 * pass through attachNew(), then receive their points either handle by handle or as one list.
 * Without a plot, or for an unknown type, the result is null and nothing is attached.
 */
#include "chart/drawings/DrawingFactory.h"

#include "chart/LineMarkers.h"
#include "chart/PlotMarker.h"
#include "chart/PlotTextLabel.h"
#include "chart/TimeScaleDraw.h"
#include "chart/drawings/AbstractDrawing.h"
#include "chart/drawings/DrawingType.h"
#include "chart/drawings/AbcdPattern.h"
#include "chart/drawings/Arc.h"
#include "chart/drawings/Arrow.h"
#include "chart/drawings/Channel.h"
#include "chart/drawings/CycleLines.h"
#include "chart/drawings/ElliottCorrectiveWave.h"
#include "chart/drawings/ElliottImpulseWave.h"
#include "chart/drawings/Ellipse.h"
#include "chart/drawings/Fib.h"
#include "chart/drawings/FibCircle.h"
#include "chart/drawings/FibExtension.h"
#include "chart/drawings/FibTime.h"
#include "chart/drawings/GannRetracement.h"
#include "chart/drawings/HLine.h"
#include "chart/drawings/HRay.h"
#include "chart/drawings/HeadAndShouldersPattern.h"
#include "chart/drawings/Pitchfork.h"
#include "chart/drawings/Polygon.h"
#include "chart/drawings/Polyline.h"
#include "chart/drawings/QuadrantLines.h"
#include "chart/drawings/Rectangle.h"
#include "chart/drawings/Regression.h"
#include "chart/drawings/SpeedResistanceLines.h"
#include "chart/drawings/ThreeDrivesPattern.h"
#include "chart/drawings/Trend.h"
#include "chart/drawings/Triangle.h"
#include "chart/drawings/VLine.h"
#include "chart/drawings/XabcdPattern.h"

#include <QRegularExpression>
#include <qwt_plot.h>
#include <qwt_scale_draw.h>
#include <qwt_symbol.h>
#include <qwt_text.h>

#include <algorithm>
#include <map>

using namespace drawingobjects;

namespace {

// A variant of another type yields the default pen instead of being converted.
QPen penValue(const QVariant &v)
{
    return v.userType() == QMetaType::QPen ? v.value<QPen>() : QPen();
}

// The default brush has no pattern, so a missing entry means no fill.
QBrush brushValue(const QVariant &v)
{
    return v.userType() == QMetaType::QBrush ? v.value<QBrush>() : QBrush();
}

// All picked points in the order of their key number: "p1", "p2", ..., "pN".
QVector<QPointF> orderedPoints(const QVariantMap &points)
{
    // The source map sorts its keys as text, which puts "p10" before "p2"; the numeric map
    // restores the order. Other keys are ignored and gaps close up, so "p1" and "p3" alone give
    // two points.
    static const QRegularExpression keyPattern(QStringLiteral("^p(\\d+)$"));
    std::map<long long, QPointF> ordered;
    for (auto it = points.constBegin(); it != points.constEnd(); ++it) {
        const QRegularExpressionMatch m = keyPattern.match(it.key());
        if (m.hasMatch())
            ordered.emplace(m.captured(1).toLongLong(), it.value().toPointF());
    }
    QVector<QPointF> out;
    out.reserve(int(ordered.size()));
    for (const auto &entry : ordered)
        out.append(entry.second);
    return out;
}

// Null when there is no plot or its bottom axis uses another kind of scale draw. The const_cast is
// needed because Qwt hands out the scale draw of a const plot as const.
TimeScaleDraw *timeAxisOf(const QwtPlot *plot)
{
    return plot ? dynamic_cast<TimeScaleDraw *>(const_cast<QwtScaleDraw *>(plot->axisScaleDraw(QwtPlot::xBottom)))
                : nullptr;
}

} // namespace

// The plot becomes the QObject parent, so it deletes the factory, and plot() and of() rely on this
// link.
DrawingFactory::DrawingFactory(QwtPlot *plot)
    : QObject(plot)
{
}

DrawingFactory::~DrawingFactory() = default;

// Looks at direct children only, so a factory belonging to a plot nested deeper is not picked up.
DrawingFactory *DrawingFactory::of(const QwtPlot *plot)
{
    return plot ? plot->findChild<DrawingFactory *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// Null when the factory has no parent, so each creator checks it before attaching anything.
QwtPlot *DrawingFactory::plot() const
{
    return qobject_cast<QwtPlot *>(parent());
}

// The result is unattached and belongs to the caller. Marker and label types give null because
// they are not AbstractDrawing objects and have creators of their own.
AbstractDrawing *DrawingFactory::newDrawing(int drawingType)
{
    switch (drawingType) {
    case TrendType: return new Trend;
    case VLineType: return new VLine;
    case HLineType: return new HLine;
    case FibType: return new Fib;
    // The qualified name stays unambiguous where global functions called Rectangle, Ellipse or
    // Polygon are visible, as with the Windows GDI headers.
    case RectangleType: return new drawingobjects::Rectangle;
    case EllipseType: return new drawingobjects::Ellipse;
    case ChannelType: return new Channel;
    case TriangleType: return new Triangle;
    case PolylineType: return new Polyline;
    case PitchforkType: return new Pitchfork;
    case SpeedResistanceLinesType: return new SpeedResistanceLines;
    case RegressionType: return new Regression;
    case PolygonType: return new drawingobjects::Polygon;
    case FibCircleType: return new FibCircle;
    case FibExtensionType: return new FibExtension;
    case FibTimeType: return new FibTime;
    case ArcType: return new Arc;
    case XabcdPatternType: return new XabcdPattern;
    case AbcdPatternType: return new AbcdPattern;
    case ThreeDrivesPatternType: return new ThreeDrivesPattern;
    case ArrowType: return new Arrow;
    case HeadAndShouldersPatternType: return new HeadAndShouldersPattern;
    case ElliottImpulseWaveType: return new ElliottImpulseWave;
    case ElliottCorrectiveWaveType: return new ElliottCorrectiveWave;
    case GannRetracementType: return new GannRetracement;
    case QuadrantLinesType: return new QuadrantLines;
    case HRayType: return new HRay;
    case CycleLinesType: return new CycleLines;
    default: return nullptr;
    }
}

// Shared first step of the two generic creators. A null brush leaves the drawing with the one it
// has. Once attached, the drawing is deleted along with the plot by Qwt's default, so callers get
// a pointer to use, not to own.
AbstractDrawing *DrawingFactory::attachNew(int drawingType, const QPen &pen, const QBrush *brush)
{
    QwtPlot *target = plot();
    AbstractDrawing *drawing = newDrawing(drawingType);
    if (!drawing || !target) {
        // Either check may have failed; deleting null is harmless, and a drawing made without a
        // plot would leak otherwise.
        delete drawing;
        return nullptr;
    }
    // Values are measured on the right axis, as for the markers and labels made below.
    drawing->setYAxis(QwtPlot::yRight);
    drawing->setPen(pen);
    if (brush)
        drawing->setBrush(*brush);
    drawing->attach(target);
    return drawing;
}

QwtPlotCurve *DrawingFactory::createWithHandles(int drawingType, const QVector<QPointF> &points, const QPen &pen,
                                                const QBrush *brush)
{
    AbstractDrawing *drawing = attachNew(drawingType, pen, brush);
    if (!drawing)
        return nullptr;
    // The index in the list is the handle number, so the points must come in anchor order. Surplus
    // points are not dropped: a fourth one for a Channel would move handle 3, a derived corner,
    // and change the second anchor.
    for (int i = 0; i < points.size(); ++i)
        drawing->moveHandle(i, points.at(i));
    return drawing;
}

QwtPlotCurve *DrawingFactory::createWithPoints(int drawingType, const QVector<QPointF> &points, const QPen &pen,
                                               const QBrush *brush)
{
    AbstractDrawing *drawing = attachNew(drawingType, pen, brush);
    // Hands over the whole list at once, which suits drawings whose number of points varies. An
    // empty list still leaves an attached drawing.
    if (drawing)
        drawing->setPoints(points);
    return drawing;
}

QwtPlotCurve *DrawingFactory::createTrend(const QPointF &p1, const QPointF &p2, const QPen &pen)
{
    return createWithHandles(TrendType, {p1, p2}, pen);
}

QwtPlotCurve *DrawingFactory::createHLine(const QPointF &point, const QPen &pen)
{
    return createWithHandles(HLineType, {point}, pen);
}

QwtPlotCurve *DrawingFactory::createVLine(const QPointF &point, const QPen &pen)
{
    return createWithHandles(VLineType, {point}, pen);
}

QwtPlotCurve *DrawingFactory::createHRay(const QPointF &point, const QPen &pen)
{
    return createWithHandles(HRayType, {point}, pen);
}

QwtPlotCurve *DrawingFactory::createRectangle(const QRectF &rect, const QPen &pen, const QBrush &brush)
{
    // Only two opposite corners are passed on, and they become handles 0 and 1.
    return createWithHandles(RectangleType, {rect.topLeft(), rect.bottomRight()}, pen, &brush);
}

QwtPlotCurve *DrawingFactory::createEllipse(const QRectF &rect, const QPen &pen, const QBrush &brush)
{
    return createWithHandles(EllipseType, {rect.topLeft(), rect.bottomRight()}, pen, &brush);
}

QwtPlotCurve *DrawingFactory::createTriangle(const QVector<QPointF> &points, const QPen &pen, const QBrush &brush)
{
    // Checked before anything is created, so a short list leaves the plot untouched. Points after
    // the third are cut off and can't reach further handles.
    if (points.size() < 3)
        return nullptr;
    return createWithHandles(TriangleType, points.mid(0, 3), pen, &brush);
}

QwtPlotCurve *DrawingFactory::createFib(const QPointF &p1, const QPointF &p2, const QPen &pen)
{
    return createWithHandles(FibType, {p1, p2}, pen);
}

QwtPlotCurve *DrawingFactory::createFibCircle(const QPointF &p1, const QPointF &p2, const QPen &pen)
{
    return createWithHandles(FibCircleType, {p1, p2}, pen);
}

QwtPlotCurve *DrawingFactory::createFibTime(const QPointF &p1, const QPointF &p2, const QPen &pen)
{
    return createWithHandles(FibTimeType, {p1, p2}, pen);
}

QwtPlotCurve *DrawingFactory::createGannRetracement(const QPointF &p1, const QPointF &p2, const QPen &pen)
{
    return createWithHandles(GannRetracementType, {p1, p2}, pen);
}

// The pen supplies only the text colour. A barTime of 0 means that no time was given, and the
// marker is then placed by the point alone.
QwtPlotMarker *DrawingFactory::createTextMarker(const QPointF &point, const QString &text, const QFont &font,
                                                const QPen &pen, const QBrush &brush, double barTime)
{
    QwtPlot *target = plot();
    if (!target)
        return nullptr;
    auto *marker = new PlotMarker(timeAxisOf(target));
    marker->setDrawingType(TextMarkerType);
    QwtText label;
    label.setFont(font);
    label.setBackgroundBrush(brush);
    label.setColor(pen.color());
    marker->setAttribute(PlotMarker::Movable);
    marker->setAttribute(PlotMarker::Selectable);
    marker->setPosition(point);
    if (barTime != 0)
        marker->setTime(barTime);
    marker->setYAxis(QwtPlot::yRight);
    // This label carries font, background and colour; the text itself follows through
    // setLabelText().
    marker->setLabel(label);
    marker->setLabelText(text);
    marker->attach(target);
    // Repaints only if the plot has auto-replot switched on.
    target->autoRefresh();
    return marker;
}

// Takes over the symbol in every case: the marker owns it on success, and it is deleted when there
// is no plot. The caller must not delete it or use it after a null result.
QwtPlotMarker *DrawingFactory::createSymbolMarker(const QPointF &point, QwtSymbol *symbol, double barTime)
{
    QwtPlot *target = plot();
    if (!target) {
        delete symbol;
        return nullptr;
    }
    auto *marker = new PlotMarker(timeAxisOf(target));
    marker->setDrawingType(SymbolMarkerType);
    marker->setAttribute(PlotMarker::Movable);
    marker->setAttribute(PlotMarker::Selectable);
    marker->setYAxis(QwtPlot::yRight);
    marker->setPosition(point);
    if (barTime != 0)
        marker->setTime(barTime);
    marker->setSymbol(symbol);
    marker->attach(target);
    target->autoRefresh();
    return marker;
}

QwtPlotMarker *DrawingFactory::createHLineMarker(double price, const QPen &pen, const QString &text)
{
    QwtPlot *target = plot();
    // The leading :: picks the free function; without it the lookup would stop at this member of
    // the same name.
    return target ? ::createHLineMarker(target, price, pen, text) : nullptr;
}

QwtPlotMarker *DrawingFactory::createVLineMarker(double x, const QPen &pen, const QString &text, double barTime)
{
    QwtPlot *target = plot();
    // The free function expects barTime before the pen, unlike this method.
    return target ? ::createVLineMarker(target, x, barTime, pen, text) : nullptr;
}

QwtPlotItem *DrawingFactory::createTextLabel(const QPointF &point, const QString &text, const QFont &font,
                                             const QPen &pen, const QBrush &brush, bool pointInPixels)
{
    QwtPlot *target = plot();
    if (!target)
        return nullptr;
    // The label is placed in canvas pixels. A point in chart values is converted once, with the
    // scales in force now, so these must be up to date before the call.
    const QPointF position = pointInPixels ? point
                                           : QPointF(target->transform(QwtPlot::xBottom, point.x()),
                                                     target->transform(QwtPlot::yRight, point.y()));
    QwtText label;
    label.setRenderFlags(Qt::AlignCenter);
    label.setFont(font);
    label.setBackgroundBrush(brush);
    label.setColor(pen.color());
    auto *item = new PlotTextLabel;
    item->setText(label);
    item->setSourceText(text);
    item->setPosition(position);
    item->attach(target);
    target->autoRefresh();
    return item;
}

// Expects the type under "drawingTool", unlike createFromMap(), which reads "drawingType". The
// caller supplies pen, brush and points as variants; what else is read depends on the type.
QwtPlotItem *DrawingFactory::createDrawing(const QVariantMap &options)
{
    const QPen pen = penValue(options.value(QStringLiteral("pen")));
    const QBrush brush = brushValue(options.value(QStringLiteral("brush")));
    const QVariantMap points = options.value(QStringLiteral("points")).toMap();
    // A missing point becomes (0,0) and is not reported, so the cases below can't tell it from a
    // real one.
    const QPointF p1 = points.value(QStringLiteral("p1")).toPointF();
    const QPointF p2 = points.value(QStringLiteral("p2")).toPointF();
    const QPointF p3 = points.value(QStringLiteral("p3")).toPointF();
    const int type = options.value(QStringLiteral("drawingTool"), 0).toInt();

    QwtPlotItem *item = nullptr;
    switch (type) {
    case TrendType: case SpeedResistanceLinesType: case RegressionType: case ArrowType: case QuadrantLinesType:
    case CycleLinesType:
        // These types take two anchors and no brush, so a brush in the options has no effect on
        // them.
        item = createWithHandles(type, {p1, p2}, pen);
        break;
    case VLineType: item = createVLine(p1, pen); break;
    case HLineType: item = createHLine(p1, pen); break;
    case HRayType: item = createHRay(p1, pen); break;
    case FibType: item = createFib(p1, p2, pen); break;
    case FibCircleType: item = createFibCircle(p1, p2, pen); break;
    case FibTimeType: item = createFibTime(p1, p2, pen); break;
    case GannRetracementType: item = createGannRetracement(p1, p2, pen); break;
    // QRectF keeps a negative width or height, so the corners come back in the order they were
    // picked: (10,5) and (4,9) give width -6 and still return as top left and bottom right.
    case RectangleType: item = createRectangle(QRectF(p1, p2), pen, brush); break;
    case EllipseType: item = createEllipse(QRectF(p1, p2), pen, brush); break;
    case TextMarkerType:
        item = createTextMarker(p1, options.value(QStringLiteral("text")).toString(),
                                options.value(QStringLiteral("font")).value<QFont>(), pen, brush);
        break;
    case TextLabelType:
        item = createTextLabel(p1, options.value(QStringLiteral("text")).toString(),
                               options.value(QStringLiteral("font")).value<QFont>(), pen, brush);
        break;
    case SymbolMarkerType: {
        // The style number is cast straight to the Qwt enum, where the default 0 is an ellipse.
        // createSymbolMarker() takes over the new symbol.
        auto *symbol = new QwtSymbol(QwtSymbol::Style(options.value(QStringLiteral("style"), 0).toInt()), brush, pen,
                                     options.value(QStringLiteral("size")).toSize());
        item = createSymbolMarker(p1, symbol);
        break;
    }
    case ChannelType: case PitchforkType: case FibExtensionType:
        item = createWithHandles(type, {p1, p2, p3}, pen);
        break;
    case TriangleType: item = createTriangle({p1, p2, p3}, pen, brush); break;
    // Uses every numbered point, not just the first three, and passes no brush.
    case PolylineType: item = createWithPoints(type, orderedPoints(points), pen, nullptr); break;
    case PolygonType: case XabcdPatternType: case AbcdPatternType: case ThreeDrivesPatternType:
    case HeadAndShouldersPatternType: case ElliottImpulseWaveType: case ElliottCorrectiveWaveType:
        item = createWithPoints(type, orderedPoints(points), pen, &brush);
        break;
    case ArcType:
        // The third point is one the curve should pass through, so it goes to handle 3 and not to
        // the control point at handle 2. Both ends must be set first because handle 3 computes the
        // control point from them: (0,10), (8,10) and (4,14) give the control point (4,18).
        if (AbstractDrawing *arc = attachNew(type, pen, &brush)) {
            arc->moveHandle(0, p1);
            arc->moveHandle(1, p2);
            arc->moveHandle(3, p3);
            item = arc;
        }
        break;
    default:
        break;
    }
    // Markers and labels can arrive here too, and the rtti check keeps them away from the
    // static_cast. Without the key, options set by a constructor stay in force, such as
    // ExtendRight for a Channel.
    if (item && item->rtti() == AbstractDrawing::Rtti && options.contains(QStringLiteral("drawingOptions")))
        static_cast<AbstractDrawing *>(item)->setDrawingOptions(options.value(QStringLiteral("drawingOptions")).toInt());
    return item;
}

// Only the types newDrawing() knows can be restored; a marker or label record gives null.
QwtPlotItem *DrawingFactory::createFromMap(const QVariantMap &record)
{
    const int type = record.value(QStringLiteral("drawingType"), 0).toInt();
    QwtPlot *target = plot();
    AbstractDrawing *drawing = newDrawing(type);
    if (!drawing || !target) {
        delete drawing;
        return nullptr;
    }
    drawing->setYAxis(QwtPlot::yRight);
    drawing->attach(target);
    // Apart from the type and axis, the whole state comes from the record, which is read after the
    // drawing has been attached.
    drawing->fromVariantMap(record);
    return drawing;
}
