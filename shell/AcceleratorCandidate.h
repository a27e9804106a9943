#pragma once

#include <QHash>
#include <QSet>
#include <QString>

// One menu text that still needs an Alt-key accelerator, with the cheapest place of each
// free letter it contains.
struct AcceleratorCandidate {
    AcceleratorCandidate() = default;
    AcceleratorCandidate(const QString &text, const QSet<QChar> &freeLetters);

    // The cost of taking the occurrence at pos: the first character is cheapest, then the
    // start of a later word (capital letters first), then anything else; early beats late.
    double acceleratorCost(int pos, int freeLetterCount) const;

    QString text;
    QSet<QChar> letters;             // upper case
    QHash<QChar, double> bestCost;   // per letter
    QHash<QChar, int> bestPosition;  // per letter, index into text
};
