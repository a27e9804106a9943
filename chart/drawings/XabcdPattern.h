#pragma once

#include "chart/drawings/LabelledPolyline.h"

namespace drawingobjects {

// The XABCD harmonic pattern: the filled triangles XAB and BCD, the diagonals, their Fibonacci
// ratios and the point names.
class XabcdPattern : public LabelledPolyline
{
public:
    XabcdPattern();

    int drawingType() const override;
    QString key() const override;
    int anchorCount() const override;
    bool hitTest(const QPointF &point) const override;
    // The ratios at X-B, X-D, A-C and B-D, as shown.
    QStringList ratios() const;
    QStringList pointNames() const;
protected:
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;
};

} // namespace drawingobjects
