#pragma once

#include "chart/drawings/LabelledPolyline.h"

namespace drawingobjects {

// The three drives pattern: seven points, the corrections' ratios at the lines 1-3 and 3-5.
class ThreeDrivesPattern : public LabelledPolyline
{
public:
    ThreeDrivesPattern();

    int drawingType() const override;
    QString key() const override;
    int anchorCount() const override;
    // The ratios at 1-3 and 3-5, as shown.
    QStringList ratios() const;
protected:
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;
};

} // namespace drawingobjects
