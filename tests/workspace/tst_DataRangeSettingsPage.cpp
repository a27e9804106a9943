/*
 * Drives the blocking menu of chooseFromMenu() and the spin boxes of DataRangeSettingsPage. For
 * the menu, answerPopup() is called first and leaves a timer behind; the timer fires inside the
 * menu's event loop, records what is shown in a Popup and presses a key, which lets
 * chooseFromMenu() return. The page is tested through callbacks that supply the bound and the
 * count for each unit and receive the counts written.
 */
#include "common/TestMain.h"

#include "workspace/DataRangeSettingsPage.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// What the popped-up menu showed, and the entry the user took (empty: Escape).
struct Popup
{
    QString accessibleName;
    QString accessibleDescription;
    QStringList texts;
    QPoint position;
    // Becomes null when the menu is deleted, so a test can look at it after the call.
    QPointer<QMenu> menu;
};

// Answers the menu that chooseFromMenu pops up, from inside its event loop.
void answerPopup(Popup *seen, const QString &take)
{
    // Has to be set up before chooseFromMenu(), which blocks until a key arrives. `seen` is used
    // when the timer fires, so it has to live until then.
    QTimer::singleShot(0, [seen, take] {
        // The timer can fire before the menu is up, so this keeps looking until a QMenu is the
        // active popup.
        QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        seen->menu = menu;
        seen->accessibleName = menu->accessibleName();
        seen->accessibleDescription = menu->accessibleDescription();
        seen->position = menu->pos();
        for (QAction *action : menu->actions()) {
            // Texts are added to those already there, so a Popup used for a second menu holds the
            // entries of both.
            seen->texts << action->text();
            if (action->text() == take)
                menu->setActiveAction(action);
        }
        QTest::keyClick(menu, take.isEmpty() ? Qt::Key_Escape : Qt::Key_Return);
    });
}

} // namespace

// The data-range page's unit: the bar counts per interval unit, and the menu chooser.
class tst_DataRangeSettingsPage : public QObject
{
    Q_OBJECT

private slots:
    void chooseFromMenuReturnsTheChosenText()
    {
        QWidget parent;
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        // Places the cursor at a known point within the window, for the comparison with the menu's
        // position below.
        QCursor::setPos(parent.mapToGlobal(QPoint(20, 30)));
        const QStringList items = {QStringLiteral("Minor"), QStringLiteral("Intermediate"), QStringLiteral("Major")};
        Popup seen;
        answerPopup(&seen, QStringLiteral("Intermediate"));
        bool ok = false;
        const QString chosen =
            chooseFromMenu(&parent, QStringLiteral("Elliott Impulse Wave"), QStringLiteral("Wave Size"), items, &ok);
        QVERIFY(ok);
        QCOMPARE(chosen, QStringLiteral("Intermediate"));
        QCOMPARE(seen.texts, items);
        QCOMPARE(seen.accessibleName, QStringLiteral("Elliott Impulse Wave"));
        QCOMPARE(seen.accessibleDescription, QStringLiteral("Wave Size"));
        // At the mouse cursor, and gone once the call returns.
        QCOMPARE(seen.position, QCursor::pos());
        QVERIFY(!seen.menu);
        QVERIFY(parent.findChildren<QMenu *>().isEmpty());
    }

    void chooseFromMenuDismissedGivesANullText()
    {
        QWidget parent;
        Popup seen;
        answerPopup(&seen, QString());
        // Starts as the opposite of the expected result, so the check shows that the call has
        // written it.
        bool ok = true;
        const QString chosen = chooseFromMenu(&parent, QStringLiteral("Wave"), QStringLiteral("Size"),
                                              {QStringLiteral("One"), QStringLiteral("Two")}, &ok);
        QVERIFY(!ok);
        QVERIFY(chosen.isNull());
        QCOMPARE(seen.texts, (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
        // Without an ok flag the text alone tells.
        answerPopup(&seen, QStringLiteral("Two"));
        QCOMPARE(chooseFromMenu(&parent, QString(), QString(), {QStringLiteral("One"), QStringLiteral("Two")}),
                 QStringLiteral("Two"));
    }

    void spinBoxesFollowTheBoundAndTheCounts()
    {
        // The first callback gives the upper bound for a unit: 300 for unit 1, 600 for the others.
        DataRangeSettingsPage page([](int unit) { return unit == 1 ? 300 : 600; });
        QCOMPARE(page.spinBox(1)->maximum(), 300);
        QCOMPARE(page.spinBox(8)->maximum(), 600);
        // Units run from 1 to 8; the numbers on either side have no spin box.
        QVERIFY(!page.spinBox(0));
        QVERIFY(!page.spinBox(9));
        page.readSettings([](int unit) { return unit == 1 ? 1000 : unit * 10; });
        QList<QPair<int, int>> written;
        page.writeSettings([&](int unit, int count) { written.append({unit, count}); });
        QCOMPARE(written.size(), 8);
        // A count above the bound is shown and written back as the bound.
        QCOMPARE(written.at(0), qMakePair(1, 300));
        // Unit 8 was given 8 * 10 = 80, which is below its bound of 600 and comes back unchanged.
        QCOMPARE(written.at(7), qMakePair(8, 80));
    }
};

VANTOREL_TEST_CLASS(tst_DataRangeSettingsPage)
#include "tst_DataRangeSettingsPage.moc"
