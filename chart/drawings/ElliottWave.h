#pragma once

#include "chart/drawings/LabelledPolyline.h"

#include <QStringList>

namespace drawingobjects {

// An Elliott wave: points numbered or lettered by the wave degree (0 Grand Supercycle to 8
// Subminuette); no labels until a degree is chosen.
class ElliottWave : public LabelledPolyline
{
public:
    ElliottWave();

    QVariantMap toVariantMap(int version) const override;
    void fromVariantMap(const QVariantMap &map) override;

    int waveSize() const { return m_waveSize; }
    void setWaveSize(int degree);
    QStringList waveLabels() const { return m_waveLabels; }
    // The labels of a degree for this kind of wave; empty for a degree outside 0 to 8.
    virtual QStringList labelsOfDegree(int degree) const = 0;

protected:
    void drawCurve(QPainter *painter, int style, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                   const QRectF &canvasRect, int from, int to) const override;

private:
    int m_waveSize = -1;
    QStringList m_waveLabels;
};

} // namespace drawingobjects
