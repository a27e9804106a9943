/*
 * Drives a VantorelMainWindow and inspects the panes that its actions and slots leave in the
 * workspace. Each test builds a QBrokerConnect on a fresh log, hands its address to a window,
 * triggers an entry point and reads the result back through workspace()->paneList(). The checks
 * cover the kind of widget inside a pane, its window flags and whether the area's rescale may
 * resize it.
 */
#include "common/TestMain.h"

#include "app/VantorelMainWindow.h"
#include "app/VantorelMainWindowForm.h"
#include "app/WorkspacePane.h"
#include "app/WorkspaceWidget.h"
#include "log/Log.h"
#include "news/RssFeedReaderWindow.h"
#include "session/QBrokerConnect.h"
#include "tables/WatchListWidget.h"
#include "trading/MiniOrderTicket.h"

#include <QListView>

#include <memory>
#include <QTest>

class tst_DocumentPanes : public QObject
{
    Q_OBJECT

private slots:
    void ticketsOnePerSymbol_data()
    {
        QTest::addColumn<QStringList>("symbols");
        // An empty list must open no pane at all; the pane loop then has nothing to check, so the
        // size comparison alone carries this row.
        QTest::newRow("none") << QStringList();
        QTest::newRow("three") << QStringList{QStringLiteral("EUR/USD"), QStringLiteral("GBP/USD"),
                                              QStringLiteral("USD/JPY")};
    }

    void ticketsOnePerSymbol()
    {
        QFETCH(QStringList, symbols);
        // Declared before the window, which is given its address, so the session is destroyed
        // after it.
        QBrokerConnect session(std::make_shared<yarlow::Log>());
        VantorelMainWindow window(&session);
        window.slotNewTicketSubWindow(symbols);
        const QList<WorkspacePane *> panes = window.workspace()->paneList();
        QCOMPARE(panes.size(), symbols.size());
        for (WorkspacePane *pane : panes) {
            QVERIFY(qobject_cast<MiniOrderTicket *>(pane->widget()));
            // Moved, never resized, by the area's rescale; above the other panes.
            QCOMPARE(pane->property("DontAutoScale").toBool(), true);
            QVERIFY(pane->windowFlags() & Qt::WindowStaysOnTopHint);
            QVERIFY(!(pane->windowFlags() & Qt::WindowMaximizeButtonHint));
            QVERIFY(pane->testAttribute(Qt::WA_DeleteOnClose));
        }
    }

    void watchListPane()
    {
        QBrokerConnect session(std::make_shared<yarlow::Log>());
        VantorelMainWindow window(&session);
        window.form()->actionNew_Watch_List->trigger();
        const QList<WorkspacePane *> panes = window.workspace()->paneList();
        QCOMPARE(panes.size(), 1);
        QVERIFY(qobject_cast<WatchListWidget *>(panes.first()->widget()));
        // toBool() on a property that was not set is also false, so the pane passes whether the
        // flag is absent or explicitly off.
        QVERIFY(!panes.first()->property("DontAutoScale").toBool());
    }

    void newsPane()
    {
        QBrokerConnect session(std::make_shared<yarlow::Log>());
        VantorelMainWindow window(&session);
        window.form()->actionNewNewsFeed->trigger();
        // A second trigger has to open a second pane, not reuse the first.
        window.form()->actionNewNewsFeed->trigger();
        const QList<WorkspacePane *> panes = window.workspace()->paneList();
        QCOMPARE(panes.size(), 2);
        auto *news = qobject_cast<RssFeedReaderWindow *>(panes.first()->widget());
        QVERIFY(news);
        QVERIFY(panes.first()->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(news->listView()->palette().color(QPalette::Base), QColor(QStringLiteral("#f7f7f7")));
        QCOMPARE(news->listView()->palette().color(QPalette::HighlightedText), QColor(QStringLiteral("#3e3f3a")));
        QVERIFY(qobject_cast<RssFeedReaderWindow *>(panes.last()->widget()));

        // Made with the stay-on-top hint, not yet in the area: the caller adds it.
        std::unique_ptr<WorkspacePane> pane(window.createNewsFeedSubWindow());
        QVERIFY(pane->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(qobject_cast<RssFeedReaderWindow *>(pane->widget()));
        // Still the two panes from the triggers: the created one was not added, which is why the
        // unique_ptr may own and delete it.
        QCOMPARE(window.workspace()->paneList().size(), 2);
    }
};

VANTOREL_TEST_CLASS(tst_DocumentPanes)
#include "tst_DocumentPanes.moc"
