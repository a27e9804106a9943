#pragma once

#include "chart/drawings/LabelledPolyline.h"

namespace drawingobjects {

// Head and shoulders: seven points, the dashed neckline through points 2 and 4 and the three names.
class HeadAndShouldersPattern : public LabelledPolyline
{
public:
    HeadAndShouldersPattern();

    int drawingType() const override;
    QString key() const override;
    int anchorCount() const override;
    QStringList labels() const;
protected:
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;
};

} // namespace drawingobjects
