/*
 * Gives menu and widget actions Alt-key accelerators by inserting "&" into their texts. Each
 * action list is handled on its own: letters already in use are set aside, the remaining texts
 * become candidates with a cost per letter, and an assignment solver picks the pairing with the
 * lowest total. The chosen letters are then written back to the actions. Submenus are visited
 * recursively.
 */
#include "shell/AutoAltKeyAccelerator.h"

#include "shell/AcceleratorCandidate.h"
#include "shell/MunkresAssignment.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QWidget>

namespace {

// Equals the cap in acceleratorCost(), so a letter the text lacks never looks cheaper than one it
// contains.
constexpr double missingLetterCost = 10000.0;

// The accelerator character of a text, or a null QChar when it has none. "&&" is an
// escaped ampersand and a trailing "&" accelerates nothing.
QChar existingAccelerator(const QString &text)
{
    // Escaped pairs go first, so "A && &B" yields B rather than a second ampersand.
    QString copy = text;
    copy.remove(QStringLiteral("&&"));
    const int amp = copy.indexOf(QLatin1Char('&'));
    if (amp < 0 || amp == copy.size() - 1)
        return QChar();
    return copy.at(amp + 1).toUpper();
}

} // namespace

QString AutoAltKeyAccelerator::alphabet()
{
    return QCoreApplication::translate("AutoAltKeyAccelerator", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                                       "AutoAltKeyAccelerator Alphabet");
}

void AutoAltKeyAccelerator::assignAccelerators(QWidget *widget)
{
    if (!widget)
        return;
    assignToActions(widget->actions());
    // Menus may be reached both here and through their parent action; on a second visit, texts
    // that already have an accelerator keep it.
    const QList<QMenu *> menus = widget->findChildren<QMenu *>();
    for (QMenu *menu : menus)
        assignToActions(menu->actions());
}

void AutoAltKeyAccelerator::assignToActions(const QList<QAction *> &actions)
{
    QStringList texts;
    texts.reserve(actions.size());
    for (QAction *action : actions) {
        if (action->isSeparator()) {
            // The empty placeholder keeps texts and actions index-aligned, and acceleratedTexts()
            // leaves empty texts alone.
            texts.append(QString());
            continue;
        }
        if (action->menu())
            assignAccelerators(action->menu());
        texts.append(action->text());
    }
    const QStringList result = acceleratedTexts(texts);
    for (int i = 0; i < actions.size(); ++i) {
        if (!actions.at(i)->isSeparator() && actions.at(i)->text() != result.at(i))
            actions.at(i)->setText(result.at(i));
    }
}

QStringList AutoAltKeyAccelerator::acceleratedTexts(const QStringList &texts)
{
    // Free letters in alphabet order, each once; the order fixes the matrix columns so that
    // ties are broken the same way on every run.
    QList<QChar> alphabetOrder;
    QSet<QChar> freeLetters;
    for (const QChar ch : alphabet()) {
        const QChar upper = ch.toUpper();
        if (!freeLetters.contains(upper)) {
            freeLetters.insert(upper);
            alphabetOrder.append(upper);
        }
    }

    QStringList result = texts;
    QList<int> candidateIndexes;
    // All existing accelerators must leave the pool before any candidate is built, or an earlier
    // item could take the letter of a later one.
    for (int i = 0; i < texts.size(); ++i) {
        const QChar existing = existingAccelerator(texts.at(i));
        if (!existing.isNull())
            freeLetters.remove(existing);
        else if (!texts.at(i).isEmpty())
            candidateIndexes.append(i);
    }
    if (candidateIndexes.isEmpty())
        return result;

    QVector<AcceleratorCandidate> candidates;
    candidates.reserve(candidateIndexes.size());
    QSet<QChar> union_;
    for (int index : qAsConst(candidateIndexes)) {
        candidates.append(AcceleratorCandidate(texts.at(index), freeLetters));
        union_.unite(candidates.last().letters);
    }
    // Columns are only letters that some candidate contains, taken from alphabetOrder because QSet
    // iteration order is not stable.
    QVector<QChar> letters;
    for (const QChar ch : qAsConst(alphabetOrder))
        if (union_.contains(ch))
            letters.append(ch);

    auto cost = [&](int candidate, int letter) {
        const AcceleratorCandidate &c = candidates.at(candidate);
        return c.bestCost.value(letters.at(letter), missingLetterCost);
    };

    // The solver wants no more rows than columns.
    QVector<int> letterOfCandidate(candidates.size(), -1);
    if (candidates.size() <= letters.size()) {
        letterOfCandidate = MunkresAssignment::solve(candidates.size(), letters.size(), cost);
    } else {
        // With three texts and two letters, the letters become the rows; the result is then
        // inverted, and the text no letter chose stays at -1.
        const QVector<int> candidateOfLetter = MunkresAssignment::solve(
            letters.size(), candidates.size(), [&](int letter, int candidate) { return cost(candidate, letter); });
        for (int letter = 0; letter < candidateOfLetter.size(); ++letter)
            if (candidateOfLetter.at(letter) >= 0)
                letterOfCandidate[candidateOfLetter.at(letter)] = letter;
    }

    for (int i = 0; i < candidates.size(); ++i) {
        const int letter = letterOfCandidate.at(i);
        if (letter < 0)
            continue;
        const AcceleratorCandidate &c = candidates.at(i);
        const QChar ch = letters.at(letter);
        // The solver may pair a text with a letter it lacks, at missingLetterCost; such a text
        // stays unchanged.
        if (!c.letters.contains(ch))
            continue;
        QString text = c.text;
        // The position indexes the unmodified text, so "Save As" with A at 5 becomes "Save &As".
        text.insert(c.bestPosition.value(ch), QLatin1Char('&'));
        result[candidateIndexes.at(i)] = text;
    }
    return result;
}
