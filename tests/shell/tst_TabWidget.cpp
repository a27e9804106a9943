/*
 * Drives TabWidget as a user would and compares the tab texts that result. A double-click on the
 * current tab appends a star to its text and a second one takes it off again, while a new window
 * title on a page replaces the text of its tab. The tests that click need real tab rectangles, so
 * they wait until the window is exposed before they ask the tab bar for positions.
 */
#include "common/TestMain.h"

#include "shell/TabWidget.h"

#include <QTabBar>
#include <QTest>

namespace {

const QChar star(0x2731);

void doubleClickTab(TabWidget &tabs, int index)
{
    QTabBar *bar = tabs.tabBar();
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
}

// The tab widget takes ownership of the pages on addTab(), so the list holds plain pointers for
// the tests and deletes nothing.
struct Tabs {
    TabWidget tabs;
    QList<QWidget *> pages;
    Tabs()
    {
        for (const char *title : {"Accounts", "Orders", "Trades"}) {
            auto *page = new QWidget;
            page->setWindowTitle(QString::fromLatin1(title));
            tabs.addTab(page, page->windowTitle());
            pages.append(page);
        }
        tabs.resize(600, 300);
        tabs.show();
    }
};

} // namespace

class tst_TabWidget : public QObject
{
    Q_OBJECT

private slots:
    void closeButtonsLeft()
    {
        TabWidget tabs;
        QCOMPARE(tabs.tabBar()->styleSheet(), QStringLiteral("QTabBar::close-button { subcontrol-position: left; }"));
    }

    void doubleClickTogglesMarker()
    {
        Tabs t;
        QVERIFY(QTest::qWaitForWindowExposed(&t.tabs));
        t.tabs.setCurrentIndex(1);
        doubleClickTab(t.tabs, 1);
        QCOMPARE(t.tabs.tabText(1), QStringLiteral("Orders") + star);
        doubleClickTab(t.tabs, 1);
        QCOMPARE(t.tabs.tabText(1), QStringLiteral("Orders"));
    }

    void doubleClickOnOtherTabDoesNothing()
    {
        Tabs t;
        QVERIFY(QTest::qWaitForWindowExposed(&t.tabs));
        t.tabs.setCurrentIndex(0);
        // The first click of a double-click makes the tab current; simulate a double-click
        // event alone on a tab that is not current.
        QMouseEvent dbl(QEvent::MouseButtonDblClick, t.tabs.tabBar()->tabRect(2).center(), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
        // Calling the filter directly leaves tab 0 current, which a simulated click sequence would
        // not.
        t.tabs.eventFilter(t.tabs.tabBar(), &dbl);
        QCOMPARE(t.tabs.tabText(2), QStringLiteral("Trades"));
        QCOMPARE(t.tabs.tabText(0), QStringLiteral("Accounts"));
    }

    void markerElsewhereStays()
    {
        Tabs t;
        QVERIFY(QTest::qWaitForWindowExposed(&t.tabs));
        const QString text = QStringLiteral("A") + star + QStringLiteral("B");
        t.tabs.setTabText(0, text);
        t.tabs.setCurrentIndex(0);
        doubleClickTab(t.tabs, 0);
        // A star inside the text is neither stripped nor joined by a second one at the end.
        QCOMPARE(t.tabs.tabText(0), text);
    }

    void titleChangeRenamesTab()
    {
        Tabs t;
        t.tabs.setTabText(1, QStringLiteral("Orders") + star);
        // The new title replaces the whole text, so the star set just before goes with it.
        t.pages.at(1)->setWindowTitle(QStringLiteral("Orders (3)"));
        QCOMPARE(t.tabs.tabText(1), QStringLiteral("Orders (3)"));
        t.pages.at(2)->setWindowTitle(QStringLiteral("Trades[*]"));
        t.pages.at(2)->setWindowModified(true);
        // The tab shows the raw title: the [*] placeholder stays as typed even when the page is
        // modified.
        QCOMPARE(t.tabs.tabText(2), QStringLiteral("Trades[*]"));
    }

    void laterTabsFollowed()
    {
        Tabs t;
        auto *logs = new QWidget;
        t.tabs.insertTab(0, logs, QStringLiteral("L"));
        logs->setWindowTitle(QStringLiteral("Logs"));
        QCOMPARE(t.tabs.tabText(0), QStringLiteral("Logs"));
        // A widget that is no page is not followed.
        QWidget stranger;
        // With the filter installed, the title change does reach the tab widget, which must notice
        // that the sender is not one of its pages.
        stranger.installEventFilter(&t.tabs);
        stranger.setWindowTitle(QStringLiteral("Stranger"));
        QCOMPARE(t.tabs.count(), 4);
        for (int i = 0; i < t.tabs.count(); ++i)
            QVERIFY(t.tabs.tabText(i) != QStringLiteral("Stranger"));
    }
};

VANTOREL_TEST_CLASS(tst_TabWidget)
#include "tst_TabWidget.moc"
