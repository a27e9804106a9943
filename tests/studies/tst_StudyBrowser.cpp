/*
 * Drives the study browser as a user would: text is typed into the filter, Return, Down or Tab is
 * pressed, a row is activated or a button clicked, and the tests check which functions stay
 * visible and what indicatorSelected reports. The catalogue is a tree of two levels, groups with
 * functions below them, and it is read through the view's model so that the filter counts.
 * openBrowser() makes the dialog and keeps it in a guarded pointer. The dialog deletes itself when
 * it closes, so a test sees the end of it by that pointer turning null, and cleanup() deletes a
 * dialog that is still open.
 */
#include "common/TestMain.h"

#include "shell/LineEdit.h"
#include "studies/IndicatorBrowserProxyModel.h"
#include "studies/StudyDialog.h"

#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QTest>
#include <QTreeView>

namespace {

// Every function row the browser shows, as "group/function".
QStringList shownFunctions(const QAbstractItemModel *model)
{
    // A group without rows adds nothing to the list, so a group that the filter left empty cannot
    // be noticed here. The filter test therefore checks the row counts of the groups itself.
    QStringList out;
    for (int g = 0; g < model->rowCount(); ++g) {
        const QModelIndex group = model->index(g, 0);
        for (int f = 0; f < model->rowCount(group); ++f)
            out << group.data().toString() + QLatin1Char('/') + model->index(f, 0, group).data().toString();
    }
    return out;
}

// Needs a dialog that holds a button box, since the result of findChild() is used unchecked. The
// box answers null for a standard button it does not have.
QPushButton *button(StudyDialog *dialog, QDialogButtonBox::StandardButton which)
{
    return dialog->findChild<QDialogButtonBox *>()->button(which);
}

} // namespace

class tst_StudyBrowser : public QObject
{
    Q_OBJECT

private:
    // Turns null when the dialog is deleted. The raw pointer that openBrowser() returns does not,
    // so after a pick or a close the tests ask this one.
    QPointer<StudyDialog> m_dialog;

    // Call it again only after the previous dialog is gone, because m_dialog can guard just one. A
    // window that is not exposed in time gives a warning and the test goes on. Activation may come
    // later than this function returns, so a test that depends on keyboard focus has to wait for
    // it.
    StudyDialog *openBrowser()
    {
        m_dialog = new StudyDialog;
        m_dialog->show();
        if (!QTest::qWaitForWindowExposed(m_dialog))
            qWarning("tst_StudyBrowser: browser not exposed");
        m_dialog->activateWindow();
        m_dialog->filterEdit()->setFocus();
        return m_dialog;
    }

private slots:
    // Runs after each test and each data row, also when a failed check left the test early. Once
    // the dialog has deleted itself the pointer is null and the delete does nothing.
    void cleanup()
    {
        delete m_dialog;
    }

    void showsTheWholeCatalogueExpanded()
    {
        StudyDialog *dialog = openBrowser();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Insert Study"));
        QCOMPARE(dialog->sizeHint(), QSize(600, 450));
        QCOMPARE(dialog->filterEdit()->placeholderText(), QStringLiteral("Filter studies"));
        // isHidden() looks at the button's own state, so the answer does not depend on whether the
        // window around it is on screen.
        QVERIFY(dialog->filterEdit()->clearButton()->isHidden());
        QTest::keyClicks(dialog->filterEdit(), QStringLiteral("rsi"));
        QVERIFY(!dialog->filterEdit()->clearButton()->isHidden());
        // The checks on the catalogue below need the unfiltered tree, so the typed text has to go
        // first.
        dialog->filterEdit()->clear();
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        const QAbstractItemModel *model = dialog->treeView()->model();
        QCOMPARE(model->columnCount(), 2);
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Description"));
        QVERIFY(shownFunctions(model).size() > 150);
        for (int g = 0; g < model->rowCount(); ++g)
            QVERIFY(dialog->treeView()->isExpanded(model->index(g, 0)));
        QVERIFY(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Apply));
        QVERIFY(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Close));
    }

    void filterMatchesNamesAndDescriptions_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("mustShow");
        QTest::addColumn<QStringList>("mustHide");
        // "moving" does not occur in the names SMA, EMA or MACD, so these rows can pass only by
        // their descriptions, and whatever the case of the letters there.
        QTest::newRow("lower case word") << "moving"
                                         << QStringList{"Overlap Studies/SMA", "Overlap Studies/EMA",
                                                        "Momentum Indicators/MACD"}
                                         << QStringList{"Momentum Indicators/RSI", "Volume Indicators/OBV"};
        // The text fits the parent row, and still the function below it has to be hidden: a
        // matching group does not bring its functions along.
        QTest::newRow("a group's name alone shows nothing of it")
            << "Cycle Indicators" << QStringList() << QStringList{"Cycle Indicators/HT_DCPERIOD"};
        // The filter is a regular expression, so "^" ties the match to the start of the text.
        QTest::newRow("anchored to the start") << "^CDL" << QStringList{"Pattern Recognition/CDLENGULFING"}
                                               << QStringList{"Overlap Studies/SMA"};
    }

    void filterMatchesNamesAndDescriptions()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, mustShow);
        QFETCH(QStringList, mustHide);
        StudyDialog *dialog = openBrowser();
        // Typing alone applies the filter. Return must not be sent here, since it would pick a
        // function and close the browser.
        QTest::keyClicks(dialog->filterEdit(), filter);
        const QAbstractItemModel *model = dialog->treeView()->model();
        const QStringList shown = shownFunctions(model);
        for (const QString &entry : mustShow)
            QVERIFY2(shown.contains(entry), qPrintable(entry));
        for (const QString &entry : mustHide)
            QVERIFY2(!shown.contains(entry), qPrintable(entry));
        for (const QString &entry : shown) {
            const QString function = entry.section(QLatin1Char('/'), 1);
            QVERIFY(!function.isEmpty());
        }
        // Every group still shown has functions and is expanded.
        for (int g = 0; g < model->rowCount(); ++g) {
            QVERIFY(model->rowCount(model->index(g, 0)) > 0);
            QVERIFY(dialog->treeView()->isExpanded(model->index(g, 0)));
        }
    }

    void momentumShowsOnlyFunctionsThatSayIt()
    {
        StudyDialog *dialog = openBrowser();
        QTest::keyClicks(dialog->filterEdit(), QStringLiteral("Momentum"));
        const QStringList shown = shownFunctions(dialog->treeView()->model());
        QVERIFY(shown.contains(QStringLiteral("Momentum Indicators/MOM")));
        // Functions of the Momentum group whose texts do not say it are gone.
        QVERIFY(!shown.contains(QStringLiteral("Momentum Indicators/RSI")));
        QVERIFY(!shown.contains(QStringLiteral("Momentum Indicators/MACD")));
    }

    void returnPicksTheFirstFunctionShown_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("function");
        // With an empty filter keyClicks() sends nothing, so Return acts on the full catalogue.
        QTest::newRow("no filter: the first group's first") << "" << "ACCBANDS";
        // The pattern fits any name that begins with MACD; the first row shown decides.
        QTest::newRow("filtered") << "^MACD" << "MACD";
        // The word is not in the name SAR, so a match in the description is enough for a pick.
        QTest::newRow("by description") << "parabolic" << "SAR";
    }

    void returnPicksTheFirstFunctionShown()
    {
        QFETCH(QString, filter);
        QFETCH(QString, function);
        StudyDialog *dialog = openBrowser();
        QSignalSpy picked(dialog, &StudyDialog::indicatorSelected);
        QTest::keyClicks(dialog->filterEdit(), filter);
        QTest::keyClick(dialog->filterEdit(), Qt::Key_Return);
        QCOMPARE(picked.count(), 1);
        // The spy keeps copies of the signal's arguments, so they can still be read when the
        // dialog is closing or gone.
        QCOMPARE(picked.first().first().toString(), function);
        // Picking ends the browser, which deletes itself.
        QTRY_VERIFY(!m_dialog);
    }

    void downMovesToTheTreeWithoutPicking_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Down") << int(Qt::Key_Down);
        QTest::newRow("Tab") << int(Qt::Key_Tab);
    }

    void downMovesToTheTreeWithoutPicking()
    {
        QFETCH(int, key);
        StudyDialog *dialog = openBrowser();
        QSignalSpy picked(dialog, &StudyDialog::indicatorSelected);
        // Focus arrives with the window's activation, which the window system may deliver late.
        // Without this wait the key could be sent before the edit has the focus, and the check on
        // the tree would prove little.
        QTRY_VERIFY(dialog->filterEdit()->hasFocus());
        QTest::keyClick(dialog->filterEdit(), Qt::Key(key));
        QVERIFY(dialog->treeView()->hasFocus());
        QCOMPARE(dialog->treeView()->currentIndex(), dialog->treeView()->indexAt(QPoint(0, 0)));
        // indexAt() gives an invalid index where there is no row, and two invalid indexes compare
        // equal. The check above would therefore also pass on an empty tree without this one.
        QVERIFY(dialog->treeView()->currentIndex().isValid());
        QCOMPARE(picked.count(), 0);
        QVERIFY(m_dialog->isVisible());
    }

    void activatingAGroupPicksNothing()
    {
        StudyDialog *dialog = openBrowser();
        QSignalSpy picked(dialog, &StudyDialog::indicatorSelected);
        QTreeView *tree = dialog->treeView();
        const QModelIndex group = tree->model()->index(0, 0);
        // Emitting the view's signal replaces a real double click or Enter, so the result does not
        // depend on how the platform's style activates items.
        emit tree->activated(group);
        QCOMPARE(picked.count(), 0);
        QVERIFY(dialog->isVisible());

        // Column 1 of the second function: a row that is neither first nor addressed by its name.
        const QModelIndex function = tree->model()->index(1, 1, group);
        emit tree->activated(function);
        // The dialog is closing, but its deletion waits for the event loop, so the tree can still
        // be read in the next check. After the wait that follows, neither tree nor dialog may be
        // used.
        QCOMPARE(picked.count(), 1);
        // The name, from column 0, even when the description was activated.
        QCOMPARE(picked.first().first().toString(), tree->model()->index(1, 0, group).data().toString());
        // Waits with a running event loop, because a dialog that deletes itself on close does so
        // from there; a plain check straight after the pick would come too early.
        QTRY_VERIFY(!m_dialog);
    }

    void applyPicksTheSelectionAndCloseCloses()
    {
        StudyDialog *dialog = openBrowser();
        QSignalSpy picked(dialog, &StudyDialog::indicatorSelected);
        QTreeView *tree = dialog->treeView();
        // The third group is used so that picking the selected row cannot be confused with picking
        // the first row shown, which is what Return in the filter does.
        const QModelIndex group = tree->model()->index(2, 0);
        tree->setCurrentIndex(tree->model()->index(0, 0, group));
        QTest::mouseClick(button(dialog, QDialogButtonBox::Apply), Qt::LeftButton);
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.first().first().toString(), tree->model()->index(0, 0, group).data().toString());
        QTRY_VERIFY(!m_dialog);

        // The old pointer dangles by now, so the second half starts with a new dialog and needs a
        // new spy as well.
        dialog = openBrowser();
        QSignalSpy none(dialog, &StudyDialog::indicatorSelected);
        QTest::mouseClick(button(dialog, QDialogButtonBox::Close), Qt::LeftButton);
        QCOMPARE(none.count(), 0);
        QTRY_VERIFY(!m_dialog);
    }

    void aFilterThatHidesEverythingPicksNothing_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::newRow("no such text") << "zzzzzz";
        // An expression that cannot be compiled hides everything, just like a text that is not
        // found; it does not fall back to the full list.
        QTest::newRow("not a valid expression") << "([";
    }

    void aFilterThatHidesEverythingPicksNothing()
    {
        QFETCH(QString, filter);
        StudyDialog *dialog = openBrowser();
        QSignalSpy picked(dialog, &StudyDialog::indicatorSelected);
        QTest::keyClicks(dialog->filterEdit(), filter);
        // No groups are left at the top level either, so there is no row that Return or Apply
        // could take.
        QCOMPARE(dialog->treeView()->model()->rowCount(), 0);
        QTest::keyClick(dialog->filterEdit(), Qt::Key_Return);
        QTest::mouseClick(button(dialog, QDialogButtonBox::Apply), Qt::LeftButton);
        QCOMPARE(picked.count(), 0);
        // The pointer is tested first because it would be null if the dialog had closed and
        // deleted itself.
        QVERIFY(m_dialog && m_dialog->isVisible());
        // Clearing the filter shows everything again.
        dialog->filterEdit()->clear();
        QVERIFY(shownFunctions(dialog->treeView()->model()).size() > 150);
    }
};

VANTOREL_TEST_CLASS(tst_StudyBrowser)
#include "tst_StudyBrowser.moc"
