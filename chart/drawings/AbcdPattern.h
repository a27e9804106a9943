#pragma once

#include "chart/drawings/LabelledPolyline.h"

namespace drawingobjects {

// The ABCD pattern: the legs A-B-C-D, the diagonals A-C and B-D with their ratios, and the names.
class AbcdPattern : public LabelledPolyline
{
public:
    AbcdPattern();

    int drawingType() const override;
    QString key() const override;
    int anchorCount() const override;
    // The ratios at A-C and B-D, as shown.
    QStringList ratios() const;
    QStringList pointNames() const;
protected:
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;
};

} // namespace drawingobjects
