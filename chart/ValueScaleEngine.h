#pragma once

#include <QList>
#include <qwt_scale_engine.h>

// The linear engine of a chart pane's value axis. It makes Qwt's ticks, except on an axis so
// short that their labels would not stand apart: with room for two labels and fewer than two
// ticks it takes finer ticks, when two of their labels keep apart, or else ticks at both ends
// of the range; with room for one it keeps one tick near the middle. A study pane of some 40
// pixels thus still shows two values of its scale.
class ValueScaleEngine : public QwtLinearScaleEngine
{
public:
    ValueScaleEngine();
    ~ValueScaleEngine() override;

    // The axis's length, the height of one label and the least distance between the middles of
    // two labels, in pixels. Until they are known (any of them 0) the ticks are Qwt's own.
    void setLabelRoom(double length, double labelHeight, double spacing);
    double roomLength() const { return m_length; }
    double labelHeight() const { return m_labelHeight; }
    double labelSpacing() const { return m_spacing; }

    QwtScaleDiv divideScale(double x1, double x2, int maxMajorSteps, int maxMinorSteps,
                            double stepSize = 0.0) const override;

    // Whether the labels at `ticks`, on an axis `length` pixels long from `x1` to `x2`, lie
    // `spacing` pixels apart or more. A label at an end stays inside the axis (Qwt shortens
    // the scale by as much as it needs), so its middle lies half a label inside.
    static bool labelsKeepApart(const QList<double> &ticks, double x1, double x2, double length, double labelHeight,
                                double spacing);

    // The least room between the digits of two labels, in pixels.
    static constexpr double kLabelGap = 4;

private:
    double m_length = 0;
    double m_labelHeight = 0;
    double m_spacing = 0;
};
