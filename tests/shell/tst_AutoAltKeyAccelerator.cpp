/*
 * Checks how accelerator letters are handed out to menu texts, first on plain strings and then on
 * the menus of a widget, and tests the assignment solver on its own. The table-driven tests take
 * their rows from the function of the same name ending in _data, which Qt Test runs first. Letters
 * are compared in upper case and must be unique within one menu level. Where the best choice is
 * not known beforehand, the lowest cost is worked out by a second, slower method over random
 * texts.
 */
#include "common/TestMain.h"

#include "shell/AcceleratorCandidate.h"
#include "shell/AutoAltKeyAccelerator.h"
#include "shell/MunkresAssignment.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QWidget>

namespace {

// The accelerator letters of one level, upper case; empty entries for texts without one.
QStringList acceleratorsOf(const QStringList &texts)
{
    QStringList letters;
    // Taking out "&&" first keeps an escaped ampersand from being read as a marker: "&Save &&
    // Exit" gives S. A "&" at the very end has no letter after it and yields an empty entry.
    for (QString text : texts) {
        text.remove(QStringLiteral("&&"));
        const int amp = text.indexOf(QLatin1Char('&'));
        letters.append(amp >= 0 && amp + 1 < text.size() ? QString(text.at(amp + 1).toUpper()) : QString());
    }
    return letters;
}

QStringList textsOf(const QList<QAction *> &actions)
{
    QStringList texts;
    for (QAction *a : actions)
        texts.append(a->text());
    return texts;
}

} // namespace

class tst_AutoAltKeyAccelerator : public QObject
{
    Q_OBJECT

private slots:
    void texts_data()
    {
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("word start beats first letter") << QStringList{"Open", "Save", "Save As"}
                                                       << QStringList{"&Open", "&Save", "Save &As"};
        // Cut and Copy compete for C. One of them has to fall back to a letter inside the word,
        // and here that is Cut with U.
        QTest::newRow("cheapest total") << QStringList{"Cut", "Copy", "Paste", "Delete"}
                                        << QStringList{"C&ut", "&Copy", "&Paste", "&Delete"};
        // F already belongs to "&File". Fill and Find then share I, which goes to Find, while Fill
        // takes its L at index 2.
        QTest::newRow("existing kept, letter taken") << QStringList{"&File", "Fill", "Find"}
                                                     << QStringList{"&File", "Fi&ll", "F&ind"};
        QTest::newRow("close family") << QStringList{"Close", "Close All", "Close Others"}
                                      << QStringList{"&Close", "Close &All", "Close &Others"};
        // One letter for three texts: two stay unmarked instead of repeating A.
        QTest::newRow("one letter, three texts") << QStringList{"A", "A", "A"} << QStringList{"&A", "A", "A"};
        QTest::newRow("escaped ampersand") << QStringList{"Save && Exit"} << QStringList{"&Save && Exit"};
        // A "&" with nothing after it marks no letter, so the text still gets an accelerator and
        // keeps its last character.
        QTest::newRow("trailing ampersand is none") << QStringList{"Rock&"} << QStringList{"&Rock&"};
        QTest::newRow("same accelerator twice stays") << QStringList{"&Alpha", "&Apple"}
                                                      << QStringList{"&Alpha", "&Apple"};
        QTest::newRow("no free letter") << QStringList{"&Xylo", "--", "X"} << QStringList{"&Xylo", "--", "X"};
        QTest::newRow("empty texts stay empty") << QStringList{"", "Go", ""} << QStringList{"", "&Go", ""};
        QTest::newRow("all accelerated") << QStringList{"&One", "T&wo"} << QStringList{"&One", "T&wo"};
        QTest::newRow("digits") << QStringList{"1 Minute", "1 Hour"} << QStringList{"&1 Minute", "1 &Hour"};
        QTest::newRow("lower-case word start") << QStringList{"Save", "Save as"}
                                               << QStringList{"&Save", "Save &as"};
    }

    void texts()
    {
        QFETCH(QStringList, input);
        QFETCH(QStringList, expected);
        QCOMPARE(AutoAltKeyAccelerator::acceleratedTexts(input), expected);
    }

    void uniquePerLevelOnLongMenus()
    {
        // Forty texts share few letters: whatever is given out must be unique.
        QStringList texts;
        // i % 7 gives just seven different texts. They offer six letters and seven digits, 13 in
        // all, so at least 27 of the forty must go without.
        for (int i = 0; i < 40; ++i)
            texts.append(QStringLiteral("Layout %1").arg(i % 7));
        texts.append({"Tile", "Cascade", "Horizontal", "Vertical", "Tabbed"});
        const QStringList result = AutoAltKeyAccelerator::acceleratedTexts(texts);
        QCOMPARE(result.size(), texts.size());
        QSet<QString> seen;
        for (const QString &letter : acceleratorsOf(result)) {
            if (letter.isEmpty())
                continue;
            QVERIFY2(!seen.contains(letter), qPrintable(letter));
            seen.insert(letter);
        }
        // Removing the inserted "&" gives the original text back.
        for (int i = 0; i < texts.size(); ++i) {
            QString plain = result.at(i);
            // The inputs hold no "&", so the first one found was inserted. An unchanged text has
            // none to take out.
            if (plain != texts.at(i))
                plain.remove(plain.indexOf(QLatin1Char('&')), 1);
            QCOMPARE(plain, texts.at(i));
        }
    }

    void menuTreeUniquePerMenu()
    {
        QMenuBar bar;
        QMenu *file = bar.addMenu(QStringLiteral("File"));
        QMenu *window = bar.addMenu(QStringLiteral("Window"));
        bar.addMenu(QStringLiteral("Help"));
        file->addAction(QStringLiteral("New Chart"));
        file->addAction(QStringLiteral("New Window"));
        file->addSeparator();
        QMenu *recent = file->addMenu(QStringLiteral("Recent"));
        recent->addAction(QStringLiteral("EUR/USD"));
        recent->addAction(QStringLiteral("EUR/JPY"));
        recent->addAction(QStringLiteral("USD/JPY"));
        file->addAction(QStringLiteral("Exit"));
        window->addAction(QStringLiteral("Tile"));
        window->addAction(QStringLiteral("Cascade"));
        window->addAction(QStringLiteral("Close"));
        window->addAction(QStringLiteral("Close All"));
        QAction *hidden = window->addAction(QStringLiteral("Hidden"));
        // A hidden action still gets a letter, which no other entry of the same menu may share.
        hidden->setVisible(false);

        AutoAltKeyAccelerator::assignAccelerators(&bar);

        const QList<QWidget *> levels{&bar, file, window, recent};
        for (QWidget *level : levels) {
            const QStringList letters = acceleratorsOf(textsOf(level->actions()));
            QSet<QString> seen;
            for (int i = 0; i < letters.size(); ++i) {
                if (level->actions().at(i)->isSeparator()) {
                    QVERIFY(level->actions().at(i)->text().isEmpty());
                    continue;
                }
                QVERIFY2(!letters.at(i).isEmpty(), qPrintable(level->actions().at(i)->text()));
                QVERIFY2(!seen.contains(letters.at(i)), qPrintable(letters.at(i)));
                seen.insert(letters.at(i));
            }
        }
        QCOMPARE(textsOf(bar.actions()), (QStringList{"&File", "&Window", "&Help"}));
        QVERIFY(hidden->text().contains(QLatin1Char('&')));

        // A second run changes nothing.
        const QStringList before = textsOf(window->actions());
        AutoAltKeyAccelerator::assignAccelerators(&bar);
        QCOMPARE(textsOf(window->actions()), before);
    }

    // The chosen letters cost no more than the best assignment found by exhaustive search.
    void assignmentIsCheapest()
    {
        const QStringList words{"Chart", "Close", "All", "New", "Window", "Tile", "Save", "As", "Open", "Line",
                                "Layout", "Cascade", "Zoom", "Reset", "Scale", "Exit", "Help", "Tab", "Tools", "Sell"};
        QRandomGenerator random(20261214);
        const QString alphabet = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        for (int round = 0; round < 300; ++round) {
            const int n = 1 + random.bounded(6);
            QStringList texts;
            for (int i = 0; i < n; ++i) {
                QString text = words.at(random.bounded(words.size()));
                if (random.bounded(2))
                    text += QLatin1Char(' ') + words.at(random.bounded(words.size())).toLower();
                texts.append(text);
            }
            QSet<QChar> free;
            for (QChar c : alphabet)
                free.insert(c);
            QVector<AcceleratorCandidate> candidates;
            QSet<QChar> unionSet;
            for (const QString &t : qAsConst(texts)) {
                candidates.append(AcceleratorCandidate(t, free));
                unionSet.unite(candidates.last().letters);
            }
            const QList<QChar> letters = unionSet.values();
            const int L = letters.size();
            // A letter the text lacks costs 10000, the same amount charged further down for each
            // accelerator not given.
            auto cost = [&](int c, int l) { return candidates.at(c).bestCost.value(letters.at(l), 10000.0); };

            // Exhaustive optimum over letters, by subsets of candidates.
            const int full = 1 << n;
            const double inf = 1e18;
            // dp[mask] is the lowest cost of serving exactly the texts in mask with the letters
            // seen so far; inf marks a set not reached.
            QVector<double> dp(full, inf);
            dp[0] = 0;
            for (int l = 0; l < L; ++l) {
                // With enough letters for all texts a letter may stay unused, so the old costs are
                // carried over. With more texts than letters each letter must be spent, so the
                // table starts empty: with n = 3 and L = 2, the two rounds end on masks of two
                // texts.
                QVector<double> next = n <= L ? dp : QVector<double>(full, inf);
                for (int mask = 0; mask < full; ++mask) {
                    if (dp.at(mask) >= inf)
                        continue;
                    // Reading from dp and writing to next keeps one letter from serving two texts.
                    for (int c = 0; c < n; ++c)
                        if (!(mask & (1 << c)))
                            next[mask | (1 << c)] = qMin(next.at(mask | (1 << c)), dp.at(mask) + cost(c, l));
                }
                dp = next;
            }
            // A complete assignment has min(n, L) pairs, so just the masks with that many bits
            // count: for n = 3 and L = 5 that is mask 7 alone.
            double best = inf;
            for (int mask = 0; mask < full; ++mask)
                if (__builtin_popcount(mask) == qMin(n, L))
                    best = qMin(best, dp.at(mask));

            const QStringList result = AutoAltKeyAccelerator::acceleratedTexts(texts);
            double total = 0;
            int given = 0;
            QSet<QChar> used;
            for (int i = 0; i < n; ++i) {
                const int amp = result.at(i).indexOf(QLatin1Char('&'));
                if (amp < 0)
                    continue;
                const QChar letter = result.at(i).at(amp + 1).toUpper();
                QVERIFY(!used.contains(letter));
                used.insert(letter);
                // The "&" goes right before its letter, so its index equals the letter's index in
                // the plain text: 1 for both in "C&ut" and "Cut".
                QCOMPARE(amp, candidates.at(i).bestPosition.value(letter));
                total += candidates.at(i).bestCost.value(letter);
                ++given;
            }
            // Adds the missing pairs at the price used by cost(), so that both totals cover min(n,
            // L) pairs. Three texts with five letters and two accelerators given add 10000.
            total += 10000.0 * (qMin(n, L) - given);
            QVERIFY2(qAbs(total - best) < 1e-6,
                     qPrintable(QStringLiteral("%1: %2 vs %3").arg(texts.join(QLatin1Char('|'))).arg(total).arg(best)));
        }
    }

    void nullWidgetIsHarmless()
    {
        // No widget means no menus: nothing else in the program (here a menu of its own) is
        // given accelerators instead.
        QMenu menu;
        QAction *open = menu.addAction(QStringLiteral("Open"));
        QAction *close = menu.addAction(QStringLiteral("Close"));
        AutoAltKeyAccelerator::assignAccelerators(nullptr);
        QCOMPARE(open->text(), QStringLiteral("Open"));
        QCOMPARE(close->text(), QStringLiteral("Close"));
        // The same menu under a widget does get them, so the texts above could have changed.
        QWidget owner;
        // setParent() without flags would reset the window type; passing the menu's own flags
        // keeps it a popup.
        menu.setParent(&owner, menu.windowFlags());
        AutoAltKeyAccelerator::assignAccelerators(&owner);
        QVERIFY(open->text().contains(QLatin1Char('&')));
        QVERIFY(close->text().contains(QLatin1Char('&')));
        // owner is destroyed before menu and would delete its children. The menu is on the stack,
        // so it must be detached first.
        menu.setParent(nullptr, menu.windowFlags());
    }

    void solverFindsMinimum_data()
    {
        QTest::addColumn<QVector<double>>("matrix");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("best");
        // The values are listed row by row. The best choice is 1 + 2 + 2, one from each row and
        // column.
        QTest::newRow("3x3") << QVector<double>{4, 1, 3, 2, 0, 5, 3, 2, 2} << 3 << 3 << 5.0;
        QTest::newRow("2x4") << QVector<double>{9, 2, 7, 8, 6, 4, 3, 7} << 2 << 4 << 5.0;
        // The best choice is 69 + 37 + 11 + 23: the third row gives up its smallest value, 5,
        // because the first row takes that column.
        QTest::newRow("4x4") << QVector<double>{82, 83, 69, 92, 77, 37, 49, 92, 11, 69, 5, 86, 8, 9, 98, 23}
                             << 4 << 4 << 140.0;
        // Either assignment is right, so the total is compared and not the columns.
        QTest::newRow("ties") << QVector<double>{1, 1, 1, 1} << 2 << 2 << 2.0;
    }

    void solverFindsMinimum()
    {
        QFETCH(QVector<double>, matrix);
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(double, best);
        // Turns row and column into an index of the flat list: in the 2x4 case row 1, column 2 is
        // index 6, the value 3.
        const QVector<int> result =
            MunkresAssignment::solve(rows, columns, [&](int r, int c) { return matrix.at(r * columns + c); });
        QCOMPARE(result.size(), rows);
        double total = 0;
        QSet<int> used;
        for (int r = 0; r < rows; ++r) {
            QVERIFY(result.at(r) >= 0 && result.at(r) < columns);
            QVERIFY(!used.contains(result.at(r)));
            used.insert(result.at(r));
            total += matrix.at(r * columns + result.at(r));
        }
        QCOMPARE(total, best);
    }
};

VANTOREL_TEST_CLASS(tst_AutoAltKeyAccelerator)
#include "tst_AutoAltKeyAccelerator.moc"
