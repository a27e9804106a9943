#pragma once

#include <QLineF>
#include <QPainterPath>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QVector>
#include <qwt_graphic.h>
#include <qwt_plot_curve.h>
#include <qwt_text.h>

class QPainter;
class QwtScaleMap;
class TimeScaleDraw;
struct StyledLevelLine;

namespace drawingobjects {

// The base of every drawing tool on a chart pane: a curve whose x is the bar index and whose y
// is the price. Up to three anchors are kept as plot points and as bar times, so a drawing stays
// on its bars when history is prepended; the eight handle points are the curve's raw samples.
class AbstractDrawing : public QwtPlotCurve
{
public:
    enum { Rtti = 1100 };
    enum DrawingAttribute { Movable = 0x1, Selectable = 0x2, Fillable = 0x10 };
    enum DrawingOption { ExtendRight = 0x2, ExtendLeft = 0x8, PerLineColors = 0x10 };
    // Record-only option bits: both extensions, fillable.
    enum RecordOption { RecordExtendBoth = 0x1, RecordFillable = 0x4 };
    static constexpr int HandleCount = 8;
    static constexpr int CurrentRecordVersion = 5;

    AbstractDrawing();
    ~AbstractDrawing() override;

    int rtti() const override;
    void setVisible(bool on) override;

    virtual int drawingType() const = 0;
    virtual QString key() const = 0;
    virtual QPainterPath shape() const = 0;
    virtual void reindex();
    virtual bool hitTest(const QPointF &point) const = 0;
    virtual void translate(const QPointF &delta);
    virtual QVariantMap toVariantMap(int version) const;
    virtual void fromVariantMap(const QVariantMap &map);
    void moveHandle(int handle, const QPointF &point);
    virtual void moveHandle(int handle, double x, double y);
    virtual QVariant points() const;
    virtual void setPoints(const QVariant &points);
    virtual void setPoints(const QVector<QPointF> &points);
    virtual QRectF itemRect(const QwtScaleMap &xMap, const QwtScaleMap &yMap) const;
    virtual void updateShape();
    virtual int anchorCount() const;
    // How many of the curve's samples are handles the drawing editor may pick (anchors first).
    virtual int handleCount() const;

    QPointF handlePoint(int index) const;
    QPointF p1() const { return anchor(0); }
    QPointF p2() const { return anchor(1); }
    QPointF p3() const { return anchor(2); }
    void setP1(const QPointF &point) { setAnchor(0, point); }
    void setP2(const QPointF &point) { setAnchor(1, point); }
    void setP3(const QPointF &point) { setAnchor(2, point); }
    double anchorTime(int index) const;
    void initSamples();

    int drawingAttributes() const { return m_attributes; }
    void setDrawingAttribute(int bits, bool on = true);
    int drawingOptions() const { return m_drawingOptions; }
    void setDrawingOption(int bits, bool on = true);
    void setDrawingOptions(int options);
    QString chartSymbol() const { return m_chartSymbol; }
    void setChartSymbol(const QString &symbol) { m_chartSymbol = symbol; }
    bool isSelected() const;
    void setSelected(bool on);

    // Hit tests in pixels around a point given in plot coordinates.
    bool hitTestSegment(const QPointF &point, const QLineF &line) const;
    bool hitTestRay(const QPointF &point, const QLineF &line) const;
    bool hitTestReverseRay(const QPointF &point, const QLineF &line) const;
    bool hitTestLine(const QPointF &point, const QLineF &line) const;
    bool hitTestAnchors(const QPointF &point) const;
    // The trend line's test by the extension options: segment, ray either way, or whole line.
    bool hitTestByOptions(const QPointF &point, const QLineF &line) const;

    // The pane's time axis when the x axis uses one.
    TimeScaleDraw *timeAxis() const;

protected:
    void dataChanged() override;
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;
    virtual void drawCachedGraphic(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                   const QRectF &canvasRect, int from, int to) const;

    // The base geometry: handles 2 to 7 from the rectangle of anchors 1 and 2.
    void updateRectangleHandles();
    void setHandle(int index, const QPointF &point);
    QPointF anchor(int index) const;
    void setAnchor(int index, const QPointF &point);
    // Price only: the anchor's time stays.
    void setAnchorY(int index, double y);

    void drawLine(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect,
                  const QLineF &line) const;
    void drawLines(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect,
                   const QVector<QLineF> &lines) const;
    void drawLineExtendedRight(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                               const QRectF &canvasRect, const QLineF &line) const;
    void drawLineExtendedLeft(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                              const QRectF &canvasRect, const QLineF &line) const;
    void drawLineExtended(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                          const QRectF &canvasRect, const QLineF &line) const;
    void drawLinesExtendedRight(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                                const QRectF &canvasRect, const QVector<QLineF> &lines) const;
    void drawLinesExtendedLeft(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                               const QRectF &canvasRect, const QVector<QLineF> &lines) const;
    void drawLinesExtended(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                           const QRectF &canvasRect, const QVector<QLineF> &lines) const;
    // Lines by the extension options, with round handles on the fixed anchors (trend, channel).
    void drawLinesByOptions(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                            const QRectF &canvasRect, const QVector<QLineF> &lines) const;
    void drawSelectedLine(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                          const QRectF &canvasRect, const QLineF &line) const;
    void drawSelectedLines(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                           const QRectF &canvasRect, const QVector<QLineF> &lines) const;
    void drawSelection(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                       const QRectF &canvasRect, const QVector<QPointF> &handles = QVector<QPointF>()) const;
    void drawHandle(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect,
                    const QPointF &point) const;
    void drawPath(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect,
                  const QPainterPath &path) const;
    // The enabled level lines of a Fibonacci tool with their labels at their left ends: per-level
    // pens with the PerLineColors option, extended to the right edge with ExtendRight.
    void drawLevelLines(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect,
                        const QVector<StyledLevelLine> &lines, bool flipped) const;
    // A vertical line at a bar position over the whole canvas height (any price scale).
    void drawVerticalLines(QPainter *painter, const QwtScaleMap &xMap, const QRectF &canvasRect,
                           const QVector<double> &xs) const;

    QLineF clipLine(const QRectF &rect, const QLineF &line) const;
    QVector<QLineF> clipLines(const QRectF &rect, const QVector<QLineF> &lines) const;
    QPainterPath clipPath(const QRectF &rect, const QPainterPath &path, const QPen &pen) const;

    static QPointF toPixels(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QPointF &point);
    static QLineF toPixels(const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QLineF &line);
    QPalette palette() const;
    // Hit tolerance of a one-anchor line: the pen's whole-pixel width, at least 4 pixels.
    int lineTolerance() const;
    // The label an axis of the item's plot prints for a value (empty without a plot).
    QwtText axisLabel(int axisId, double value) const;
    // A text drawn into a rectangle of its own size in the painter's font.
    static QRectF drawTextAt(QPainter *painter, const QwtText &text, const QPointF &topLeft);
    // An 8 x 8 selection square in the selection colours.
    void drawSelectionSquare(QPainter *painter, const QRectF &square) const;

    QwtGraphic m_cachedGraphic;

private:
    enum ExtendDirection { Forward = 0x1, Backward = 0x2 };
    void drawExtended(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap, const QRectF &canvasRect,
                      const QVector<QLineF> &lines, int directions) const;
    static void drawPixelLines(QPainter *painter, const QVector<QLineF> &lines);

    double m_handleX[HandleCount];
    double m_handleY[HandleCount];
    struct PrivateData;
    PrivateData *d;
    double m_anchorTime[3];
    int m_attributes = Movable | Selectable;
    int m_drawingOptions = 0;
    QString m_chartSymbol;
};

// Nearest bar index for a fractional position, halves upwards, bounded to the int range.
int barIndexFromPosition(double x);
// The bar index a fractional position lies in, truncated toward zero, bounded to the int range.
int barIndexTruncated(double x);

} // namespace drawingobjects
