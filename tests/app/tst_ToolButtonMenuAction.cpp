/*
 * Checks a tool bar action that shows a group of actions as one button with a member menu. The
 * button's face is the default action, and choosing a member, from the menu or from its torn-off
 * copy, makes that member the new face. Most tests build a Fixture, a shown window with three
 * member actions, and then drive the button with real mouse events or trigger actions directly.
 * Tests that send mouse events first wait until the window is exposed.
 */
#include "common/TestMain.h"

#include "app/ToolButton.h"
#include "app/ToolButtonMenuAction.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace {

// Closes the pop-up menu that a press opens (it runs its own event loop) and reports
// whether one was open.
struct PopupCloser {
    bool sawPopup = false;
    // Tells a menu that did not open from a timer that has not run yet: sawPopup means something
    // only once this is true.
    bool fired = false;
    // Call this before the press. A press that opens the menu does not return until the menu
    // closes, so only a timer already running can close it. The timer keeps a pointer to this
    // object, which must therefore live until fired is set.
    void arm()
    {
        QTimer::singleShot(50, [this] {
            fired = true;
            if (QWidget *popup = QApplication::activePopupWidget()) {
                sawPopup = true;
                popup->close();
            }
        });
    }
};

} // namespace

class tst_ToolButtonMenuAction : public QObject
{
    Q_OBJECT

    struct Fixture {
        // Owns the bar, the group and the three actions as their parent, so the plain pointers
        // below need no deleting.
        QMainWindow window;
        QToolBar *bar = nullptr;
        ToolButtonMenuAction *group = nullptr;
        QAction *circle = nullptr;
        QAction *retracement = nullptr;
        QAction *timeZones = nullptr;

        Fixture()
        {
            bar = window.addToolBar(QStringLiteral("Tools"));
            circle = new QAction(QStringLiteral("Fibonacci Circle"), &window);
            retracement = new QAction(QStringLiteral("Fibonacci Retracement"), &window);
            timeZones = new QAction(QStringLiteral("Fibonacci Time Zones"), &window);
            group = new ToolButtonMenuAction(&window);
            // This must come before the menu is filled: menu() is null until the group is on a
            // tool bar. The default action may be set on either side of it.
            bar->addAction(group);
            group->setDefaultAction(retracement);
            group->menu()->addAction(circle);
            group->menu()->addAction(retracement);
            group->menu()->addAction(timeZones);
            window.show();
        }
    };

private slots:
    void emptyUntilOnToolBar()
    {
        // Declared first so that it is destroyed last. The action and the member are its children
        // but live on the stack; an owner destroyed before them would try to delete them.
        QWidget owner;
        ToolButtonMenuAction action(&owner);
        QVERIFY(!action.menu());
        QVERIFY(!action.button());
        QAction member(QStringLiteral("Line"), &owner);
        action.setDefaultAction(&member);
        QCOMPARE(action.defaultAction(), &member);
        QToolBar bar;
        bar.addAction(&action);
        QVERIFY(action.button());
        QVERIFY(action.menu());
        // The default action was set while there was no button; it was remembered and given to the
        // button when that was made.
        QCOMPARE(action.button()->defaultAction(), &member);
        QCOMPARE(action.button()->menu(), action.menu());
        QCOMPARE(action.button()->popupMode(), QToolButton::MenuButtonPopup);
        QVERIFY(action.menu()->isTearOffEnabled());
        QCOMPARE(action.menu()->parent(), action.button());
    }

    void buttonFollowsMenuChoice()
    {
        Fixture f;
        ToolButton *button = f.group->button();
        QVERIFY(button);
        QCOMPARE(button->defaultAction(), f.retracement);
        f.timeZones->setIcon(QIcon(QStringLiteral(":/icons/toolbar_fibonacci-time-zone-tool.svg")));

        // Choosing from the member menu changes the face; an action outside it does not.
        f.group->menu()->actions().at(2)->trigger();
        // Index 2 is the time zones action, the third one the fixture adds.
        QCOMPARE(button->defaultAction(), f.timeZones);
        QAction outsider(QStringLiteral("Hand"), &f.window);
        outsider.trigger();
        QCOMPARE(button->defaultAction(), f.timeZones);

        // A plain click on the main part triggers the last choice again.
        QSignalSpy triggered(f.timeZones, &QAction::triggered);
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        // The click lands 4 pixels from the left edge at half height, on the main part; the arrow
        // that opens the menu is at the other end.
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(4, button->height() / 2));
        QCOMPARE(triggered.count(), 1);
    }

    void rightClickAndShiftClickOpenMenu_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("opens");
        QTest::newRow("right") << int(Qt::RightButton) << int(Qt::NoModifier) << true;
        QTest::newRow("shift-left") << int(Qt::LeftButton) << int(Qt::ShiftModifier) << true;
        // The counter-case: a plain left press on the main part must open nothing.
        QTest::newRow("left") << int(Qt::LeftButton) << int(Qt::NoModifier) << false;
    }

    void rightClickAndShiftClickOpenMenu()
    {
        QFETCH(int, button);
        QFETCH(int, modifiers);
        QFETCH(bool, opens);
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        ToolButton *toolButton = f.group->button();
        PopupCloser closer;
        closer.arm();
        QTest::mousePress(toolButton, Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers),
                          QPoint(4, toolButton->height() / 2));
        QTest::mouseRelease(toolButton, Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers),
                            QPoint(4, toolButton->height() / 2));
        // When no menu opens, the press returns at once and the timer is still pending, so its run
        // is waited for before the result is read.
        QTRY_VERIFY(closer.fired);
        QCOMPARE(closer.sawPopup, opens);
    }

    void tornOffMenuChoiceChangesFace()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QMenu *menu = f.group->menu();
        menu->showTearOffMenu(QPoint(300, 300));
        QVERIFY(menu->isTearOffMenuVisible());
        QMenu *tornOff = nullptr;
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *w : windows) {
            auto *m = qobject_cast<QMenu *>(w);
            // The torn-off copy is a separate top-level menu that shares the actions of the
            // original. It is recognised by holding the circle action while not being the
            // original.
            if (m && m != menu && m->isVisible() && m->actions().contains(f.circle))
                tornOff = m;
        }
        QVERIFY(tornOff);
        QVERIFY(QTest::qWaitForWindowExposed(tornOff));
        const QPoint at = tornOff->actionGeometry(f.circle).center();
        QTest::mouseMove(tornOff, at);
        QTest::mouseClick(tornOff, Qt::LeftButton, Qt::NoModifier, at);
        // The face may change only after further events are handled, so the comparison is retried.
        QTRY_COMPARE(f.group->button()->defaultAction(), f.circle);
        menu->hideTearOffMenu();
    }

    void defaultActionAppliedAfterCreation()
    {
        Fixture f;
        // The button already shows the retracement action from the fixture, so this is a real
        // change made while it exists, the reverse order of emptyUntilOnToolBar().
        f.group->setDefaultAction(f.circle);
        QCOMPARE(f.group->button()->defaultAction(), f.circle);
    }
};

VANTOREL_TEST_CLASS(tst_ToolButtonMenuAction)
#include "tst_ToolButtonMenuAction.moc"
