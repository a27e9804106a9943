/*
 * Chooses which values of a vertical axis get labels, so that on a short axis they neither crowd
 * each other nor lie under value boxes. The setters supply pixel sizes, margins and boxes, and
 * must run before the division they are meant for. divideScale() returns the stored choice while
 * it still holds; otherwise choose() takes Qwt's ticks if they do, and else lets pick() search
 * finer steps and finally the ends of the range. coveredTicks() decides what a box hides, using
 * the pixel positions that place() works out.
 */
#include "chart/ValueScaleEngine.h"

#include <qwt_interval.h>

#include <algorithm>
#include <bitset>
#include <cmath>

namespace {

// Labels and boxes closer than this count as touching: positions are rounded to whole pixels
// when they are drawn.
constexpr double kClearance = 1;

QwtScaleDiv divisionOf(double x1, double x2, QList<double> majorTicks)
{
    // The division is built on an ordered interval with ascending ticks; a reversed axis such as
    // 100 to 0 is built as 0 to 100 and then inverted.
    std::sort(majorTicks.begin(), majorTicks.end());
    QList<double> ticks[QwtScaleDiv::NTickTypes];
    ticks[QwtScaleDiv::MajorTick] = majorTicks;
    QwtScaleDiv div(QwtInterval(x1, x2).normalized(), ticks);
    if (x1 > x2)
        div.invert();
    return div;
}

// Where labels at some ticks lie on an axis `length` pixels long, upwards from its lower end.
// The scale keeps the canvas margins from the ends, and more where the outermost labels would
// stick out beyond them (Qwt's border distances); the scale draw keeps the boxes inside it.
struct Placement
{
    // Pixel positions of the scale's two ends. The middles keep the order of the ticks passed to
    // place(), so both lists share an index.
    double low = 0;
    double high = 0;
    QVector<double> middles;
};

Placement place(const QList<double> &ticks, double x1, double x2, double length, double labelHeight,
                double marginLow, double marginHigh)
{
    Placement p;
    p.low = marginLow;
    p.high = length - marginHigh;
    const double width = x2 - x1;
    if (ticks.isEmpty() || width == 0)
        return p;
    double lowest = 1, highest = 0;
    for (double tick : ticks) {
        const double f = (tick - x1) / width;
        lowest = std::min(lowest, f);
        highest = std::max(highest, f);
    }
    // The borders depend on the scale length and the length on the borders, hence the rounds. With
    // length 40, label height 12, no margins and the lowest tick a tenth of the way up, below goes
    // 2, 2.2, 2.22 and settles.
    double below = marginLow, above = marginHigh;
    for (int round = 0; round < 8; ++round) {
        const double scale = length - below - above;
        below = std::max(marginLow, labelHeight / 2 - lowest * scale);
        above = std::max(marginHigh, labelHeight / 2 - (1 - highest) * scale);
    }
    p.low = below;
    p.high = length - above;
    for (double tick : ticks)
        p.middles.append(p.low + (tick - x1) / width * (p.high - p.low));
    return p;
}

bool apart(const QVector<double> &middles, double spacing)
{
    QVector<double> sorted = middles;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 1; i < sorted.size(); ++i)
        if (sorted.at(i) - sorted.at(i - 1) < spacing)
            return false;
    return true;
}

bool fuzzyEqual(double a, double b, double width)
{
    // Relative to the range, so the test works alike for ranges of 0.001 and 100000.
    return std::abs(a - b) <= std::abs(width) * 1e-9;
}

} // namespace

ValueScaleEngine::ValueScaleEngine()
    : QwtLinearScaleEngine(10)
{
}

ValueScaleEngine::~ValueScaleEngine() = default;

void ValueScaleEngine::setLabelRoom(double length, double labelHeight, double spacing)
{
    // Negative sizes become 0, which choose() takes as not yet known and answers with Qwt's own
    // ticks.
    m_length = std::max(0.0, length);
    m_labelHeight = std::max(0.0, labelHeight);
    m_spacing = std::max(0.0, spacing);
}

void ValueScaleEngine::setScaleMargins(double low, double high)
{
    m_marginLow = std::max(0.0, low);
    m_marginHigh = std::max(0.0, high);
}

void ValueScaleEngine::setBoxes(const QVector<Box> &boxes)
{
    m_boxes.clear();
    // A NaN in either extent fails the comparison too, so coveredTicks() need not check a box's
    // value or extents again.
    for (const Box &box : boxes)
        if (std::isfinite(box.value) && box.above > box.below)
            m_boxes.append(box);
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
        // On an axis of 40 pixels with labels 12 high, ticks at the two ends get their middles at
        // 6 and 34, so they pass with a spacing of up to 28.
        const double y = (tick - x1) / width * length;
        middles.append(std::min(std::max(y, labelHeight / 2), length - labelHeight / 2));
    }
    std::sort(middles.begin(), middles.end());
    for (int i = 1; i < middles.size(); ++i)
        if (middles.at(i) - middles.at(i - 1) < spacing)
            return false;
    return true;
}

QList<double> ValueScaleEngine::coveredTicks(const QList<double> &ticks, double x1, double x2) const
{
    QList<double> covered;
    const double width = x2 - x1;
    if (m_boxes.isEmpty() || m_labelHeight <= 0 || m_length <= 0 || width == 0 || !std::isfinite(width))
        return covered;
    // The whole tick set goes in at once, because its outermost labels move the scale's ends. The
    // same tick can therefore be covered in one set and clear in another.
    const Placement p = place(ticks, x1, x2, m_length, m_labelHeight, m_marginLow, m_marginHigh);
    QVector<QPair<double, double>> spans;
    for (const Box &box : m_boxes) {
        // With the scale from 6 to 34, a box at x1 with half 7, below -7 and above 7 is pushed up
        // to 13 and covers 6 to 20. A label 12 high at 6 reaches up to 13 with its clearance and
        // is covered; one at 34 starts at 27 and is clear.
        double middle = p.low + (box.value - x1) / width * (p.high - p.low);
        if (middle < p.low + box.half)
            middle = p.low + box.half;
        else if (middle > p.high - box.half)
            middle = p.high - box.half;
        spans.append({middle + box.below, middle + box.above});
    }
    for (int i = 0; i < ticks.size(); ++i) {
        const double bottom = p.middles.at(i) - m_labelHeight / 2 - kClearance;
        const double top = p.middles.at(i) + m_labelHeight / 2 + kClearance;
        for (const auto &span : qAsConst(spans)) {
            if (top > span.first && bottom < span.second) {
                covered.append(ticks.at(i));
                break;
            }
        }
    }
    return covered;
}

QwtScaleDiv ValueScaleEngine::divideScale(double x1, double x2, int maxMajorSteps, int maxMinorSteps,
                                          double stepSize) const
{
    Choice key;
    key.valid = true;
    key.x1 = x1;
    key.x2 = x2;
    key.maxMajor = maxMajorSteps;
    key.maxMinor = maxMinorSteps;
    key.stepSize = stepSize;
    key.attributes = int(attributes());
    key.length = m_length;
    key.labelHeight = m_labelHeight;
    key.spacing = m_spacing;
    // A reference to the stored choice, so it must be read before m_choice is assigned below.
    const Choice &last = m_choice;
    // The ticks of this range stay while no box covers a label that was clear.
    if (last.valid && last.x1 == x1 && last.x2 == x2 && last.maxMajor == maxMajorSteps
        && last.maxMinor == maxMinorSteps && last.stepSize == stepSize && last.attributes == key.attributes
        && last.length == m_length && last.labelHeight == m_labelHeight && last.spacing == m_spacing) {
        // Boxes and margins are not part of the key; their effect is tested here instead. Only
        // labels that were clear when chosen count, so one that was covered from the start does
        // not force a new choice each time.
        const QList<double> covered = coveredTicks(last.div.ticks(QwtScaleDiv::MajorTick), x1, x2);
        const bool stillClear = std::none_of(last.clear.begin(), last.clear.end(),
                                             [&covered](double tick) { return covered.contains(tick); });
        if (stillClear)
            return last.div;
    }
    key.div = choose(x1, x2, maxMajorSteps, maxMinorSteps, stepSize);
    const QList<double> ticks = key.div.ticks(QwtScaleDiv::MajorTick);
    const QList<double> covered = coveredTicks(ticks, x1, x2);
    for (double tick : ticks)
        if (!covered.contains(tick))
            key.clear.append(tick);
    // m_choice is mutable because Qwt's divideScale() is const.
    m_choice = key;
    return key.div;
}

QList<double> ValueScaleEngine::pick(const QList<double> &candidates, const QVector<bool> &round, double x1, double x2,
                                     int wanted) const
{
    const int n = candidates.size();
    const double width = x2 - x1;
    const double middle = (x1 + x2) / 2;
    // Few candidates on a short axis: every choice is tried.
    if (n == 0 || n > 12)
        return {};
    QList<double> best;
    int bestShown = 0, bestRound = 0;
    double bestFit = 0;
    // Each bit of mask stands for one candidate. The limit of 12 keeps this to 4095 subsets.
    for (unsigned mask = 1; mask < (1u << n); ++mask) {
        // One label more than wanted is let through, so a third can appear where two are asked
        // for.
        if (int(std::bitset<32>(mask).count()) > wanted + 1)
            continue;
        QList<double> ticks;
        int rounds = 0;
        for (int i = 0; i < n; ++i)
            if (mask & (1u << i)) {
                ticks.append(candidates.at(i));
                rounds += round.at(i) ? 1 : 0;
            }
        // Worked out afresh for each subset, since dropping an outer label changes where the
        // others lie.
        const Placement p = place(ticks, x1, x2, m_length, m_labelHeight, m_marginLow, m_marginHigh);
        if (!apart(p.middles, m_spacing) || !coveredTicks(ticks, x1, x2).isEmpty())
            continue;
        const int shown = std::min(int(ticks.size()), wanted);
        // Then: round values before the range's ends, one label near the middle, two far apart.
        double fit = 0;
        // A single tick is rated by its distance from the middle as a share of the range, several
        // by their spread in pixels. The two units do not meet, because fit only decides between
        // subsets of equal size.
        if (ticks.size() == 1)
            fit = -std::abs(ticks.first() - middle) / std::abs(width);
        else
            fit = *std::max_element(p.middles.begin(), p.middles.end())
                  - *std::min_element(p.middles.begin(), p.middles.end());
        // With two wanted, three round ticks beat two round ones, since shown is 2 for both but
        // rounds is 3 against 2. Two round ticks in turn beat one round tick with one end.
        const bool better = shown > bestShown || (shown == bestShown && rounds > bestRound)
                            || (shown == bestShown && rounds == bestRound && ticks.size() > best.size())
                            || (shown == bestShown && rounds == bestRound && ticks.size() == best.size() && fit > bestFit);
        if (best.isEmpty() || better) {
            best = ticks;
            bestShown = shown;
            bestRound = rounds;
            bestFit = fit;
        }
    }
    return best;
}

QwtScaleDiv ValueScaleEngine::choose(double x1, double x2, int maxMajorSteps, int maxMinorSteps, double stepSize) const
{
    const QwtScaleDiv plain = QwtLinearScaleEngine::divideScale(x1, x2, maxMajorSteps, maxMinorSteps, stepSize);
    // A step that was asked for is kept; an axis shorter than a label has no room to share.
    if (stepSize != 0.0 || m_labelHeight <= 0 || m_spacing <= 0 || m_length < m_labelHeight || plain.isEmpty()
        || !std::isfinite(x1) || !std::isfinite(x2) || x1 == x2)
        return plain;
    const QList<double> ticks = plain.ticks(QwtScaleDiv::MajorTick);
    // Two labels need their middles a spacing apart: with height 12 and spacing 16, a length of 40
    // leaves 28 and gives 2, while a length of 24 leaves 12 and gives 1.
    const int wanted = m_length - m_labelHeight >= m_spacing ? 2 : 1;
    // Qwt's ticks stay even when some are covered, as long as enough clear ones remain.
    if (!ticks.isEmpty() && labelsKeepApart(ticks, x1, x2, m_length, m_labelHeight, m_spacing)
        && ticks.size() - coveredTicks(ticks, x1, x2).size() >= wanted)
        return plain;

    // Qwt's ticks for this step and finer ones, coarse to fine: the first step that gives
    // enough labels clear of each other and of the boxes.
    const int first = std::max(1, maxMajorSteps);
    // Somewhat finer steps than the labels need: more round values to choose among beside the boxes.
    const int most = std::max(first, 2 * int(m_length / m_spacing) + 2);
    QList<double> best;
    QList<double> pool;
    // With a length of 40 and a spacing of 16, the search ends at 2 * 2 + 2 = 6 steps, or at the
    // requested count if that is higher.
    for (int steps = first; steps <= most; ++steps) {
        const QList<double> candidates =
            steps == maxMajorSteps ? ticks
                                   : QwtLinearScaleEngine::divideScale(x1, x2, steps, maxMinorSteps, 0.0)
                                         .ticks(QwtScaleDiv::MajorTick);
        if (candidates.isEmpty())
            continue;
        const QList<double> picked = pick(candidates, QVector<bool>(candidates.size(), true), x1, x2, wanted);
        if (picked.size() >= wanted)
            return divisionOf(x1, x2, picked);
        if (picked.size() > best.size())
            best = picked;
        // At most 10, so that the two ends added below still fit the 12 candidates pick() accepts.
        // The last such set is the one kept.
        if (candidates.size() <= 10)
            pool = candidates;
    }
    // Last: the ends of the range, with round ticks where they fit.
    QList<double> candidates = pool;
    QVector<bool> round(pool.size(), true);
    for (double end : {std::min(x1, x2), std::max(x1, x2)}) {
        // An end that is already a tick is not added twice; one that is added counts as not round,
        // so pick() prefers real ticks at equal label counts.
        if (std::none_of(pool.begin(), pool.end(), [&](double t) { return fuzzyEqual(t, end, x2 - x1); })) {
            candidates.append(end);
            round.append(false);
        }
    }
    const QList<double> withEnds = pick(candidates, round, x1, x2, wanted);
    // The ends must bring more labels to displace what the steps found; a tie keeps the round
    // ticks.
    if (withEnds.size() > best.size())
        best = withEnds;
    if (!best.isEmpty())
        return divisionOf(x1, x2, best);
    // Nothing is clear of the boxes: the labels as if there were none.
    if (wanted == 2)
        return divisionOf(x1, x2, {std::min(x1, x2), std::max(x1, x2)});
    // Where one label was wanted there is no pair of ends to fall back on, so Qwt's ticks are
    // used, covered or not.
    return plain;
}
