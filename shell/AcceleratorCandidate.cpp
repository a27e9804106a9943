/*
 * Finds which free letters occur in a menu text and, for each, the position where underlining it
 * costs least.
 */
#include "shell/AcceleratorCandidate.h"

#include <algorithm>

AcceleratorCandidate::AcceleratorCandidate(const QString &text_, const QSet<QChar> &freeLetters) : text(text_)
{
    for (const QChar ch : text) {
        const QChar upper = ch.toUpper();
        if (freeLetters.contains(upper))
            letters.insert(upper);
    }
    // Costs depend on letters.size(), so this pass must wait until the set is complete. On equal
    // cost the earlier position stays.
    for (const QChar letter : qAsConst(letters)) {
        bool first = true;
        for (int pos = 0; pos < text.size(); ++pos) {
            if (text.at(pos).toUpper() != letter)
                continue;
            const double cost = acceleratorCost(pos, freeLetters.size());
            if (first || cost < bestCost.value(letter)) {
                bestCost.insert(letter, cost);
                bestPosition.insert(letter, pos);
                first = false;
            }
        }
    }
}

double AcceleratorCandidate::acceleratorCost(int pos, int freeLetterCount) const
{
    // With 36 free letters, "Save As" holds four, a share of 0.11: its "a" costs 112.1 at position
    // 1 but 6.1 at position 5.
    const double share = freeLetterCount > 0 ? double(letters.size()) / double(freeLetterCount) : 0.0;
    double cost;
    if (pos == 0)
        cost = share;
    else if (text.at(pos - 1) == QLatin1Char(' '))
        cost = pos + (text.at(pos).isUpper() ? 10.0 : 100.0) * share;
    else
        cost = pos + 1000.0 * share;
    return std::min(cost, 10000.0);
}
