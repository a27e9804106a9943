#pragma once

#include "chart/IndicatorParameters.h"

#include <QObject>
#include <QString>
#include <QVariantList>

namespace hvta {

// The settings of one study on a chart, as the settings dialog writes them, a chart file
// stores them and a study applies them. Holds the texts as typed: the study that applies the
// record decides what an unusable value means.
class IndicatorAttributes : public QObject
{
    Q_OBJECT
public:
    IndicatorAttributes();

    QString levels() const { return m_levels; }
    QString displayDigits() const { return m_displayDigits; }
    QString yMax() const { return m_yMax; }
    QString yMin() const { return m_yMin; }
    IndicatorParameters parameters() const { return m_parameters; }
    // One QPen per output curve, in output order; empty selects the study's default pens.
    QVariantList pens() const { return m_pens; }
    // A Vantorel::AppliedPrice code: 0 close, 1 open, 2 high, 3 low, 4 median, 5 typical,
    // 6 weighted close.
    int priceSource() const { return m_priceSource; }
    int barsOffset() const { return m_barsOffset; }

    void setLevels(const QString &levels) { m_levels = levels; }
    void setDisplayDigits(const QString &digits) { m_displayDigits = digits; }
    void setYMax(const QString &yMax) { m_yMax = yMax; }
    void setYMin(const QString &yMin) { m_yMin = yMin; }
    void setParameters(const IndicatorParameters &parameters) { m_parameters = parameters; }
    void setPens(const QVariantList &pens) { m_pens = pens; }
    void setPriceSource(int source) { m_priceSource = source; }
    void setBarsOffset(int offset) { m_barsOffset = offset; }

private:
    QString m_levels;
    QString m_displayDigits;
    QString m_yMax;
    QString m_yMin;
    IndicatorParameters m_parameters;
    QVariantList m_pens;
    int m_priceSource = 0;
    int m_barsOffset = 0;
};

// The value of the first parameter named exactly `name`; an invalid value when none is.
QVariant parameterValue(const IndicatorParameters &parameters, const QString &name);

} // namespace hvta
