#include "chart/ValueScaleEngine.h"

#include <qwt_interval.h>
#include <qwt_scale_div.h>

#include <algorithm>
#include <cmath>

namespace {

QwtScaleDiv divisionOf(double x1, double x2, const QList<double> &majorTicks)
{
    QList<double> ticks[QwtScaleDiv::NTickTypes];
    ticks[QwtScaleDiv::MajorTick] = majorTicks;
    QwtScaleDiv div(QwtInterval(x1, x2).normalized(), ticks);
    if (x1 > x2)
        div.invert();
    return div;
}

} // namespace

ValueScaleEngine::ValueScaleEngine()
    : QwtLinearScaleEngine(10)
{
}

ValueScaleEngine::~ValueScaleEngine() = default;

void ValueScaleEngine::setLabelRoom(double length, double labelHeight, double spacing)
{
    m_length = std::max(0.0, length);
    m_labelHeight = std::max(0.0, labelHeight);
    m_spacing = std::max(0.0, spacing);
}

bool ValueScaleEngine::labelsKeepApart(const QList<double> &ticks, double x1, double x2, double length,
                                       double labelHeight, double spacing)
{
    if (ticks.size() < 2)
        return true;
    const double width = x2 - x1;
    if (width == 0 || length < labelHeight)
        return false;
    QList<double> middles;
    for (double tick : ticks) {
        const double y = (tick - x1) / width * length;
        middles.append(std::min(std::max(y, labelHeight / 2), length - labelHeight / 2));
    }
    std::sort(middles.begin(), middles.end());
    for (int i = 1; i < middles.size(); ++i)
        if (middles.at(i) - middles.at(i - 1) < spacing)
            return false;
    return true;
}

QwtScaleDiv ValueScaleEngine::divideScale(double x1, double x2, int maxMajorSteps, int maxMinorSteps,
                                          double stepSize) const
{
    const QwtScaleDiv plain = QwtLinearScaleEngine::divideScale(x1, x2, maxMajorSteps, maxMinorSteps, stepSize);
    // A step that was asked for is kept; an axis shorter than a label has no room to share.
    if (stepSize != 0.0 || m_labelHeight <= 0 || m_spacing <= 0 || m_length < m_labelHeight || plain.isEmpty()
        || !std::isfinite(x1) || !std::isfinite(x2))
        return plain;
    const QList<double> ticks = plain.ticks(QwtScaleDiv::MajorTick);
    if (ticks.size() >= 2 && labelsKeepApart(ticks, x1, x2, m_length, m_labelHeight, m_spacing))
        return plain;
    const int first = std::max(1, maxMajorSteps);
    const int most = std::max(first, int(m_length / m_spacing) + 1);
    if (m_length - m_labelHeight >= m_spacing) {
        // Room for two labels: finer steps while their labels keep apart, else both ends.
        if (ticks.size() < 2) {
            for (int steps = first + 1; steps <= most; ++steps) {
                const QwtScaleDiv finer = QwtLinearScaleEngine::divideScale(x1, x2, steps, maxMinorSteps, 0.0);
                const QList<double> finerTicks = finer.ticks(QwtScaleDiv::MajorTick);
                if (finerTicks.size() < 2)
                    continue;
                if (labelsKeepApart(finerTicks, x1, x2, m_length, m_labelHeight, m_spacing))
                    return finer;
                break;
            }
        }
        return divisionOf(x1, x2, {std::min(x1, x2), std::max(x1, x2)});
    }
    // Room for one label: a tick near the middle, whose label needs no room beyond the scale.
    if (ticks.size() == 1)
        return plain;
    const double middle = (x1 + x2) / 2;
    const double inside = std::abs(x2 - x1) * (0.5 - m_labelHeight / 2 / m_length);
    for (int steps = first; steps <= most; ++steps) {
        const QList<double> candidates =
            QwtLinearScaleEngine::divideScale(x1, x2, steps, maxMinorSteps, 0.0).ticks(QwtScaleDiv::MajorTick);
        if (candidates.isEmpty())
            continue;
        const double nearest = *std::min_element(candidates.begin(), candidates.end(), [middle](double a, double b) {
            return std::abs(a - middle) < std::abs(b - middle);
        });
        if (std::abs(nearest - middle) <= inside)
            return divisionOf(x1, x2, {nearest});
    }
    return plain;
}
