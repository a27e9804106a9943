#pragma once

#include <QList>
#include <QVector>
#include <qwt_scale_div.h>
#include <qwt_scale_engine.h>

// The linear engine of a chart pane's value axis. It makes Qwt's ticks, except on an axis so
// short that their labels would not stand apart or would lie under the value boxes that the
// scale draw lays over the axis (the last values of the curves, the last price). Then it takes,
// among Qwt's ticks for that step and finer ones, those whose labels keep apart and clear of
// the boxes: two when the axis has room for two labels, else one near the middle; the ends of
// the range only where no such tick is clear. A study pane of some 40 pixels thus still shows
// two values of its scale. Once chosen, the ticks of a range stay while their labels stay
// clear, so a live value moving under the boxes does not move the labels.
class ValueScaleEngine : public QwtLinearScaleEngine
{
public:
    // A value box over the axis: drawn at `value`, its middle kept `half` pixels inside the ends
    // of the scale (as the scale draw clamps it), it covers from `below` to `above` pixels
    // around that middle, upwards positive.
    struct Box
    {
        double value;
        double half;
        double below;
        double above;
    };

    // The ticks last worked out and what they were worked out for.
    struct Choice
    {
        bool valid = false;
        double x1 = 0;
        double x2 = 0;
        int maxMajor = 0;
        int maxMinor = 0;
        double stepSize = 0;
        int attributes = 0;
        double length = 0;
        double labelHeight = 0;
        double spacing = 0;
        QwtScaleDiv div;
        // The ticks whose labels no box covered.
        QList<double> clear;
    };

    ValueScaleEngine();
    ~ValueScaleEngine() override;

    // The axis's length, the height of one label and the least distance between the middles of
    // two labels, in pixels. Until they are known (any of them 0) the ticks are Qwt's own.
    void setLabelRoom(double length, double labelHeight, double spacing);
    double roomLength() const { return m_length; }
    double labelHeight() const { return m_labelHeight; }
    double labelSpacing() const { return m_spacing; }

    // The least room, in pixels, between the ends of the axis and those of its scale (the
    // canvas margins), at its lower and upper end.
    void setScaleMargins(double low, double high);
    double scaleMarginLow() const { return m_marginLow; }
    double scaleMarginHigh() const { return m_marginHigh; }

    // The boxes the scale draw will lay over the axis. They take part in the next division.
    void setBoxes(const QVector<Box> &boxes);
    QVector<Box> boxes() const { return m_boxes; }

    Choice choice() const { return m_choice; }
    void setChoice(const Choice &choice) { m_choice = choice; }

    QwtScaleDiv divideScale(double x1, double x2, int maxMajorSteps, int maxMinorSteps,
                            double stepSize = 0.0) const override;

    // Whether the labels at `ticks`, on an axis `length` pixels long from `x1` to `x2`, lie
    // `spacing` pixels apart or more. A label at an end stays inside the axis (Qwt shortens
    // the scale by as much as it needs), so its middle lies half a label inside.
    static bool labelsKeepApart(const QList<double> &ticks, double x1, double x2, double length, double labelHeight,
                                double spacing);

    // The ticks among `ticks` whose labels a box covers, on the axis as it is now known.
    QList<double> coveredTicks(const QList<double> &ticks, double x1, double x2) const;

    // The least room between the digits of two labels, in pixels.
    static constexpr double kLabelGap = 4;

private:
    QwtScaleDiv choose(double x1, double x2, int maxMajorSteps, int maxMinorSteps, double stepSize) const;
    // Of `candidates` (with whether each is a tick of Qwt's), the labels to show: clear of the
    // boxes and of each other, as many as `wanted` when they can be, round ones before ends.
    QList<double> pick(const QList<double> &candidates, const QVector<bool> &round, double x1, double x2,
                       int wanted) const;

    double m_length = 0;
    double m_labelHeight = 0;
    double m_spacing = 0;
    double m_marginLow = 0;
    double m_marginHigh = 0;
    QVector<Box> m_boxes;
    mutable Choice m_choice;
};
