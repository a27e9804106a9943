// The test plug-in below is linked into the program like a static plug-in.
#define QT_STATICPLUGIN

#include "common/ScopedTimeZone.h"
#include "common/TestMain.h"

#include "app/ChartIntervals.h"
#include "app/DocumentInterface.h"
#include "shell/LineEdit.h"
#include "shell/LinkSymbol.h"
#include "shell/LinkSymbolComboBox.h"
#include "app/LogViewWidget.h"
#include "app/ExportToImageDialog.h"
#include "app/MainWindowToolBars.h"
#include "app/QuoteBar.h"
#include "shell/Folders.h"
#include "shell/TabWidget.h"
#include "app/VantorelApplication.h"
#include "app/VantorelMainWindow.h"
#include "app/VantorelMainWindowForm.h"
#include "app/VantorelSettings.h"
#include "app/WorkspacePane.h"
#include "app/WorkspaceWidget.h"
#include "ui_ExportToImageDialog.h"
#include "chart/ColorScheme.h"
#include "chartwindow/QTAChartChart.h"
#include "log/Log.h"
#include "reports/HistoricalQuotesDialog.h"
#include "reports/ReportDownloaderDialog.h"
#include "reports/TradeAnalysisMainWindow.h"
#include "platform/brokerconnect/CBCTransport.h"
#include "platform/simbroker/SimBroker.h"
#include "session/QBrokerConnect.h"
#include "tables/AccountTableProxyModel.h"
#include "tables/ClosedTradeTableProxyModel.h"
#include "tables/MessageTableProxyModel.h"
#include "tables/OfferTableProxyModel.h"
#include "tables/OrderTableProxyModel.h"
#include "tables/SummaryTableProxyModel.h"
#include "tables/TableSession.h"
#include "app/MainWindowCharts.h"
#include "tables/TableView.h"
#include "tables/TradeBlotterWidget.h"
#include "tables/TradeTableProxyModel.h"

#include <QActionGroup>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QImage>
#include <QPainter>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QRadioButton>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTabWidget>
#include <QRegularExpression>
#include <QScreen>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QtPlugin>

#include <functional>

#include <cmath>

using hvdata::session::SessionState;

// A document plug-in linked into the test program: two keys, one text; "broken" yields no window.
class TestDocumentPlugin : public QObject, public DocumentInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID DocumentInterface_iid)
    Q_INTERFACES(DocumentInterface)
public:
    // The keys name two documents but there is only one text, so the second key has to get its
    // menu text some other way. documentPlugin() expects "Notes" for the first action and "Test
    // Documents (broken)", built from the name and the key, for the second.
    TestDocumentPlugin()
    {
        setProperty("metaData", QVariantMap{{"name", "Test Documents"},
                                            {"keys", QStringList{"notes", "broken"}},
                                            {"texts", QStringList{"Notes"}}});
    }
    QWidget *create(const QString &key) override
    {
        // Any key but "notes" yields null, which is how triggering the "broken" action produces
        // the warning that documentPlugin() waits for.
        if (key != QLatin1String("notes"))
            return nullptr;
        // The editor is created without a parent, so it opens as a top-level window, and
        // documentPlugin() finds it by this object name among the application's top-level widgets.
        auto *editor = new QTextEdit;
        editor->setObjectName(QStringLiteral("pluginNotes"));
        return editor;
    }
};

// The trading tables' view of a session: the seven models and nothing behind them.
class TestTableSession : public TableSession
{
    Q_OBJECT
public:
    // The models are children of the session and die with it. The tests keep the session as a
    // local, so it is gone before cleanup() deletes the window it was given to.
    TestTableSession()
    {
        accounts = new AccountTableProxyModel(this);
        closedTrades = new ClosedTradeTableProxyModel(this);
        messages = new MessageTableProxyModel(this);
        offers = new OfferTableProxyModel(this);
        orders = new OrderTableProxyModel(this);
        summary = new SummaryTableProxyModel(this);
        trades = new TradeTableProxyModel(this);
    }
    // One flag answers both questions: a session with loaded tables also counts as connected.
    bool areTablesLoaded() const override { return loaded; }
    bool isConnected() const override { return loaded; }
    QDateTime serverTime() const override { return QDateTime::currentDateTimeUtc(); }
    AccountTableProxyModel *accountTableModel() const override { return accounts; }
    ClosedTradeTableProxyModel *closedTradeTableModel() const override { return closedTrades; }
    MessageTableProxyModel *messageTableModel() const override { return messages; }
    OfferTableProxyModel *offerTableModel() const override { return offers; }
    OrderTableProxyModel *orderTableModel() const override { return orders; }
    SummaryTableProxyModel *summaryTableModel() const override { return summary; }
    TradeTableProxyModel *tradeTableModel() const override { return trades; }
    TradeCommands *tradeCommands() const override { return nullptr; }
    DailyOpenSource *dailyOpenSource() const override { return nullptr; }
    void requestDailyOpen(const QString &) override {}

    // Setting the flag emits nothing, so the tests set it before they hand the session to
    // setupTables().
    bool loaded = false;
    AccountTableProxyModel *accounts;
    ClosedTradeTableProxyModel *closedTrades;
    MessageTableProxyModel *messages;
    OfferTableProxyModel *offers;
    OrderTableProxyModel *orders;
    SummaryTableProxyModel *summary;
    TradeTableProxyModel *trades;

};

namespace {

// A document that notes every size it is drawn at: on a page it is drawn at its pane's size
// scaled to the page.
class PrintProbe : public QWidget
{
public:
    // Paints on screen and paints onto a page both land here, in order. The tests therefore ask
    // whether the list contains a size and do not look at the last entry.
    QList<QSize> painted;

    // The size this probe's pane takes on a page of that size.
    QSize sizeOnPage(QSize page) const
    {
        // The cast relies on setWidget() having made the pane the probe's parent; a probe outside
        // a pane has no size on a page.
        auto *pane = qobject_cast<QMdiSubWindow *>(parentWidget());
        const QSize viewport = pane->mdiArea()->viewport()->frameSize();
        // Each axis has its own factor, so the proportions may change. With a viewport of 1000 x
        // 700 and a page of 2000 x 2100 the factors are 2 and 3, and a pane of 300 x 250 becomes
        // 600 x 750.
        const double sx = double(page.width()) / viewport.width();
        const double sy = double(page.height()) / viewport.height();
        // The pane's whole frame is scaled, and the tests compare the result with the size of the
        // probe inside it. On a page the document is thus expected to fill its pane's place
        // completely, with no title bar or border taken off.
        return QSize(int(std::lround(pane->frameSize().width() * sx)), int(std::lround(pane->frameSize().height() * sy)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        painted.append(size());
        QPainter painter(this);
        painter.fillRect(rect(), Qt::darkCyan);
    }
};

// A plug-in's actions have the plug-in object as their parent, which tells them apart from the
// application's own entries in the same menu. The cast to the interface works through
// Q_INTERFACES, and the result keeps the menu's order.
QList<QAction *> pluginActionsOf(QMenu *menu)
{
    QList<QAction *> actions;
    for (QAction *action : menu->actions()) {
        if (qobject_cast<DocumentInterface *>(action->parent()))
            actions.append(action);
    }
    return actions;
}

// Removes accelerator marks and turns a doubled ampersand into a single one, since only an
// ampersand not followed by another is dropped: "&Notes" becomes "Notes", and in "A && B" the
// first stays and the second goes, leaving "A & B".
QString stripped(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
}

// Loaded tables with one offer, EUR/USD at 1.1 / 1.1002, five digits.
void loadEurUsd(TestTableSession &tables)
{
    tables.loaded = true;
    haverlund::brokerconnect::Offer eur;
    eur.offerId = "1";
    eur.instrument = "EUR/USD";
    eur.bid = 1.1;
    eur.ask = 1.1002;
    eur.digits = 5;
    eur.instrumentType = 1;
    // The offer goes straight into the model, as no broker stands behind this session.
    tables.offers->slotInsert(eur);
}

// Answers the page-setup dialog once it is open among the windows; `answer` closes it.
void answerPageSetup(const std::function<void(QPageSetupDialog *)> &answer)
{
    // The timer fires only when an event loop runs, so this has to be called before the action
    // that opens the dialog is triggered. That works for a dialog that blocks in its own loop as
    // well as for one that is merely shown. The answer is captured by value because this function
    // returns long before it is used; whatever the answer itself refers to must outlive the wait.
    QTimer::singleShot(0, [answer] {
        QPageSetupDialog *open = nullptr;
        (void)QTest::qWaitFor(
            [&open] {
                for (QWidget *widget : QApplication::topLevelWidgets()) {
                    auto *dialog = qobject_cast<QPageSetupDialog *>(widget);
                    // A dialog that has been answered before may still exist, but it is hidden, so
                    // only a visible one is taken.
                    if (dialog && dialog->isVisible())
                        open = dialog;
                }
                return open != nullptr;
            },
            5000);
        // After five seconds without a dialog the answer is not called, and the caller notices by
        // its own counter staying where it was.
        if (open)
            answer(open);
    });
}

} // namespace

// Each test function, and each data row, works on a window of its own: init() builds it and
// cleanup() destroys it, also after a check has failed and left the function early. The tests
// drive the window through its form's actions and public methods, then look at the widgets, the
// shared printer or the emitted signals.
class tst_VantorelMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // There is no session behind this window. Tests that need one build a second window over a
    // QBrokerConnect, or hand table models to this one through setupTables().
    void init() { window = new VantorelMainWindow(nullptr); }
    void cleanup()
    {
        // The window deletes itself when closed, so a test must not close this one: the pointer
        // would dangle here. A test that needs a different window deletes this one and assigns the
        // new one to the same member.
        delete window;
        // Objects released with deleteLater() wait for an event loop to come round. Sending the
        // deferred deletes by hand destroys them now, so that no widget of this test turns up in
        // the next one's search of the top-level widgets.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void constructionAdjustsTheForm()
    {
        Ui::VantorelMainWindow *ui = window->form();
        QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
        // The loop below checks both directions: the menus listed here can be torn off, and every
        // other form menu it visits cannot.
        const QList<QMenu *> tearOff = {ui->menuFile, ui->menuView, ui->menuScripts, ui->menuChart,
                                        ui->menuInterval, ui->menuIndicators, ui->menuDrawing,
                                        ui->menuTechnical_Tools, ui->menuWindow, ui->menuHelp};
        for (QMenu *menu : window->findChildren<QMenu *>()) {
            // Menus owned directly by the window, and those without a form-style object name, are
            // not held to the list.
            if (menu->parent() == window || !menu->objectName().startsWith(QLatin1String("menu")))
                continue;
            QCOMPARE(menu->isTearOffEnabled(), tearOff.contains(menu));
        }
        // With this context the shortcut works only while a widget that carries the action has the
        // focus, not throughout the window.
        QCOMPARE(ui->actionClose->shortcutContext(), Qt::WidgetShortcut);
        QCOMPARE(ui->actionReset_Scales->shortcut(), QKeySequence(Qt::CTRL + Qt::Key_0));
        QCOMPARE(ui->actionFullScreen->shortcut(), QKeySequence(QKeySequence::FullScreen));
        // As one of the window's own actions, the command keeps its shortcut even when the menu
        // that shows it is not available.
        QVERIFY(window->actions().contains(ui->actionFullScreen));
        for (QAction *hidden : {ui->actionMoving_Average, ui->actionStochastic_Oscillator, ui->actionMACD,
                                ui->actionRelativeStrengthIndex, ui->actionEquiVolume_Chart, ui->actionKagi_Chart,
                                ui->actionThreeLineBreak_Chart, ui->actionPointAndFigure_Chart,
                                ui->actionRenko_Chart})
            QVERIFY2(!hidden->isVisible(), qPrintable(hidden->objectName()));
        QVERIFY(ui->actionPlotIchimoku->isVisible());
        QVERIFY(!ui->actionNewWeb->isEnabled());
        // No pane: the pane commands are off; no chart: the chart commands are off.
        QVERIFY(!ui->actionClose->isEnabled());
        QVERIFY(!ui->actionCloseAll->isEnabled());
        QVERIFY(!ui->actionCloseOther->isEnabled());
        QVERIFY(!ui->actionCandlestick_Chart->isEnabled());
        QVERIFY(!ui->actionChangeChartSymbol->isEnabled());
        // Unlike the chart commands above, the drawing tool can be chosen before there is a chart.
        QVERIFY(ui->actionLineTool->isEnabled());
    }

    void minimumSize()
    {
        const qreal dpi = QGuiApplication::primaryScreen()->physicalDotsPerInchX();
        // The width gives way to the screen's density: at 96 dots per inch 96 * 48 / 160 is 28.8,
        // rounded to 29, which leaves 771; at 160 it is 48, which leaves 752.
        QCOMPARE(window->minimumWidth(), 800 - qRound(dpi * 48 / 160));
        QCOMPARE(window->minimumHeight(), 600);
    }

    void windowTitle()
    {
        QCOMPARE(window->windowTitle(), QStringLiteral("%1 %2").arg(QCoreApplication::organizationName(),
                                                                    QCoreApplication::applicationName()));
        // The slot is called by name, so a changed name or signature is noticed only here, when
        // invokeMethod() returns false, and not by the compiler.
        QVERIFY(QMetaObject::invokeMethod(window, "updateWindowTitle", Q_ARG(QString, QStringLiteral("Trading"))));
        QCOMPARE(window->windowTitle(), QStringLiteral("Trading - %1 %2").arg(QCoreApplication::organizationName(),
                                                                              QCoreApplication::applicationName()));
    }

    void bottomTabsInOrder()
    {
        TabWidget *tabs = window->bottomTabs();
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles.append(tabs->tabText(i));
        QCOMPARE(titles, QStringList({"Alarms", "Script", "Logs"}));
        QVERIFY(window->logView());
        // The page passes its focus on to the log view, so selecting the tab puts the keyboard
        // into the log.
        QCOMPARE(tabs->widget(2)->focusProxy(), static_cast<QWidget *>(window->logView()));
        // Pages with a vertical box layout and no margins.
        for (int i = 0; i < tabs->count(); ++i) {
            QVERIFY(tabs->widget(i)->layout());
            QCOMPARE(tabs->widget(i)->layout()->contentsMargins(), QMargins());
        }
    }

    void tradingTablesGoInFront()
    {
        TestTableSession tables;
        loadEurUsd(tables);
        // The five trading tables are inserted before the three pages that were already there, so
        // the indexes of those pages move by five: Logs goes from 2 to 7.
        window->setupTables(&tables);
        TabWidget *tabs = window->bottomTabs();
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles.append(tabs->tabText(i));
        QCOMPARE(titles.size(), 8);
        // Only the beginning of these titles is compared; whatever a table adds after its name is
        // left open.
        QVERIFY(titles.at(0).startsWith(QLatin1String("Accounts")));
        QVERIFY(titles.at(1).startsWith(QLatin1String("Orders")));
        QVERIFY(titles.at(2).startsWith(QLatin1String("Trades")));
        QVERIFY(titles.at(3).startsWith(QLatin1String("Closed Trades")));
        QVERIFY(titles.at(4).startsWith(QLatin1String("Summary")));
        QCOMPARE(titles.mid(5), QStringList({"Alarms", "Script", "Logs"}));
        QCOMPARE(tabs->currentIndex(), 4);
        // The quote bar reads the offers and completes at once, the tables being loaded.
        QuoteBar *bar = window->quoteBar();
        QVERIFY(bar->quoteSource());
        QCOMPARE(bar->symbolEdit()->completer(), bar->completer());
        // The symbol is typed in lower case and must still find the EUR/USD row. setText() does
        // not end an edit, so editingFinished is emitted by hand to make the bar look the symbol
        // up.
        bar->symbolEdit()->setText(QStringLiteral("eur/usd"));
        emit bar->symbolEdit()->editingFinished();
        QVERIFY(bar->currentRow().isValid());
        // The offer is quoted with five digits and the bar works with four, so the bid of 1.1 is
        // shown as 1.1000, with the decimal sign of the bar's own locale.
        QCOMPARE(bar->digits(), 4);
        QCOMPARE(bar->bidLabel()->text(), bar->locale().toString(1.1, 'f', 4));
    }

    // "c EUR/USD" and Return in the quote bar: one chart, however the focus moves as it opens.
    void quoteBarChartCommandOpensOneChart()
    {
        window->resize(1000, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Keyboard focus is granted only inside the active window, and without it the wait for
        // hasFocus() below would run out.
        QApplication::setActiveWindow(window);
        TestTableSession tables;
        loadEurUsd(tables);
        window->setupTables(&tables);

        LineEdit *edit = window->quoteBar()->symbolEdit();
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClicks(edit, QStringLiteral("c EUR/USD"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCoreApplication::processEvents();
        QList<QMdiSubWindow *> panes = window->workspace()->mdiArea()->subWindowList();
        QCOMPARE(panes.size(), 1);
        auto *chart = qobject_cast<QTAChartChart *>(panes.first()->widget());
        QVERIFY(chart);
        QCOMPARE(chart->symbol(), QStringLiteral("EUR/USD"));
        // The command has to be cleared once it has run. An edit ends on Return and again when the
        // focus leaves, and opening a chart moves the focus, so text left behind could run the
        // same command a second time.
        QVERIFY(edit->text().isEmpty());
        // The focus comes back and leaves again: still one chart.
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        chart->setFocus();
        QCoreApplication::processEvents();
        QCOMPARE(window->workspace()->mdiArea()->subWindowList().size(), 1);
    }

    void tradeBlotterOpensOverTheTables()
    {
        Ui::VantorelMainWindow *ui = window->form();
        // No tables, no blotter.
        QVERIFY(!ui->actionTradeBlotter->isEnabled());
        TestTableSession tables;
        // Loaded tables are enough to enable the blotter; no offer is needed.
        tables.loaded = true;
        window->setupTables(&tables);
        QVERIFY(ui->actionTradeBlotter->isEnabled());
        ui->actionTradeBlotter->trigger();
        // The blotter is a child of the main window and yet a window of its own, so it is found
        // here and isWindow() holds as well.
        QPointer<TradeBlotterWidget> blotter = window->findChild<TradeBlotterWidget *>();
        QVERIFY(blotter);
        QVERIFY(blotter->isWindow());
        QVERIFY(blotter->isVisible());
        QCOMPARE(blotter->tabWidget()->count(), 6);
        blotter->close();
        // Closing only schedules the deletion. Once it is carried out the QPointer turns null,
        // which is the proof that a closed blotter does not linger.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!blotter);
    }

    // Print Preview draws every pane of the MDI area, not only the active one; with no pane
    // there is nothing to print and the commands are off.
    void printPreviewDrawsTheWholeWorkspace()
    {
        Ui::VantorelMainWindow *ui = window->form();
        window->resize(1000, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        for (QAction *action : {ui->actionPageSetup, ui->actionPrint, ui->actionPrintPreview})
            QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
        // Triggering a disabled action emits nothing, so no dialog may appear.
        ui->actionPrintPreview->trigger();
        QVERIFY(!window->findChild<QPrintPreviewDialog *>());

        // The two panes lie side by side without overlapping, the first ending at x = 300 and the
        // second starting at 320, so neither covers the other when the area is drawn.
        PrintProbe *left = addProbePane(QRect(0, 0, 300, 250));
        PrintProbe *right = addProbePane(QRect(320, 40, 280, 200));
        for (QAction *action : {ui->actionPageSetup, ui->actionPrint, ui->actionPrintPreview})
            QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));

        ui->actionPrintPreview->trigger();
        auto *preview = window->findChild<QPrintPreviewDialog *>();
        QVERIFY(preview);
        // The preview works on the printer that the charts object owns, the same one that Print
        // and Page Setup use; a page chosen in one place therefore holds in the others.
        QCOMPARE(preview->printer(), window->charts()->printer());
        // The drawing is done by an export dialog that belongs to the preview and is never shown;
        // it is tied to the window's workspace.
        auto *renderer = preview->findChild<ExportToImageDialog *>();
        QVERIFY(renderer);
        QCOMPARE(renderer->workspace(), window->workspace());
        QVERIFY(!renderer->isVisible());
        // This is the printable part of the page, inside the margins, in pixels at the printer's
        // resolution.
        const QSize page = preview->printer()->pageLayout().paintRectPixels(preview->printer()->resolution()).size();
        // If the two sizes were equal, an ordinary repaint on screen would satisfy the checks
        // below, so this makes sure that they say something about the page.
        QVERIFY(left->sizeOnPage(page) != left->size());
        // The preview paints from the event loop after it has opened, hence the repeated check;
        // Print further down draws before accept() returns and is checked at once.
        QTRY_VERIFY(left->painted.contains(left->sizeOnPage(page)));
        QTRY_VERIFY(right->painted.contains(right->sizeOnPage(page)));
        preview->close();

        // The last pane closed: nothing to print.
        window->workspace()->closeAllSubWindows();
        // The panes disappear through deferred deletion, so the commands go off only after the
        // event loop has run.
        QTRY_VERIFY(!ui->actionPrint->isEnabled());
        QVERIFY(!ui->actionPrintPreview->isEnabled());
        QVERIFY(!ui->actionPageSetup->isEnabled());
    }

    // Print, once its dialog is accepted, draws every pane onto the shared printer.
    void printDrawsTheWholeWorkspace()
    {
        Ui::VantorelMainWindow *ui = window->form();
        window->resize(1000, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        PrintProbe *left = addProbePane(QRect(0, 0, 300, 250));
        PrintProbe *right = addProbePane(QRect(320, 40, 280, 200));
        // The X's are replaced by a unique suffix, and the folder is removed with its contents
        // when the test function ends. It must therefore outlive the printing.
        QTemporaryDir folder(QDir(vantorel::test::scratchDir()).filePath(QStringLiteral("print-XXXXXX")));
        const QString pdf = folder.filePath(QStringLiteral("workspace.pdf"));
        QPrinter *printer = window->charts()->printer();
        // Writing to a PDF file makes the test independent of an installed printer.
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);

        ui->actionPrint->trigger();
        auto *dialog = window->findChild<QPrintDialog *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->printer(), printer);
        dialog->accept();
        const QSize page = printer->pageLayout().paintRectPixels(printer->resolution()).size();
        QVERIFY(left->sizeOnPage(page) != left->size());
        QVERIFY(left->painted.contains(left->sizeOnPage(page)));
        QVERIFY(right->painted.contains(right->sizeOnPage(page)));
        // QFileInfo reports a size of 0 for a file that does not exist, so this covers both a
        // missing and an empty file.
        QVERIFY(QFileInfo(pdf).size() > 0);
    }

    void printingRestoresAMaximizedPane_data()
    {
        QTest::addColumn<bool>("preview");
        QTest::newRow("print preview") << true;
        QTest::newRow("print") << false;
    }

    // On paper and in the preview every pane is drawn where it lies: a maximized one is first
    // restored, on screen as well, and the others are drawn beside it.
    void printingRestoresAMaximizedPane()
    {
        QFETCH(bool, preview);
        Ui::VantorelMainWindow *ui = window->form();
        window->resize(1000, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        PrintProbe *left = addProbePane(QRect(0, 0, 300, 250));
        PrintProbe *right = addProbePane(QRect(320, 40, 280, 200));
        auto *pane = qobject_cast<QMdiSubWindow *>(right->parentWidget());
        // The place is noted before the pane is maximized, to be compared with its place after
        // printing.
        const QRect normal = pane->geometry();
        pane->showMaximized();
        QVERIFY(pane->isMaximized());
        QPrinter *printer = window->charts()->printer();
        QTemporaryDir folder(QDir(vantorel::test::scratchDir()).filePath(QStringLiteral("print-XXXXXX")));
        if (preview) {
            ui->actionPrintPreview->trigger();
            QVERIFY(window->findChild<QPrintPreviewDialog *>());
        } else {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(folder.filePath(QStringLiteral("workspace.pdf")));
            ui->actionPrint->trigger();
            auto *dialog = window->findChild<QPrintDialog *>();
            QVERIFY(dialog);
            dialog->accept();
        }
        // Only the page's size is fixed here. The size expected of each probe is worked out anew
        // inside the checks, from the pane as it lies at that moment, which for the right one has
        // to be after it has been restored.
        const QSize page = printer->pageLayout().paintRectPixels(printer->resolution()).size();
        // The maximized pane covered this one on screen, so this shows that the others are drawn
        // too.
        QTRY_VERIFY(left->painted.contains(left->sizeOnPage(page)));
        QVERIFY(!pane->isMaximized());
        QCOMPARE(pane->geometry(), normal);
        QTRY_VERIFY(right->painted.contains(right->sizeOnPage(page)));
    }

    void tabbedWorkspacePicturesOnlyTheActiveTab_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("print preview") << QStringLiteral("preview");
        QTest::newRow("print") << QStringLiteral("print");
        QTest::newRow("export image") << QStringLiteral("export");
    }

    // In the tabbed view the active tab is maximized and the only one seen: the picture shows
    // that tab alone, and the tabs stay as they are on screen.
    void tabbedWorkspacePicturesOnlyTheActiveTab()
    {
        QFETCH(QString, command);
        Ui::VantorelMainWindow *ui = window->form();
        window->resize(1000, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QList<PrintProbe *> probes = {addProbePane(QRect(0, 0, 300, 250)), addProbePane(QRect(320, 40, 280, 200)),
                                            addProbePane(QRect(100, 300, 260, 220))};
        WorkspaceWidget *workspace = window->workspace();
        workspace->setViewMode(QMdiArea::TabbedView);
        // The middle tab is chosen, neither the first nor the last added, so a picture that simply
        // took one end of the list would fail.
        PrintProbe *shown = probes.at(1);
        auto *active = qobject_cast<WorkspacePane *>(shown->parentWidget());
        workspace->mdiArea()->setActiveSubWindow(active);
        QCOMPARE(workspace->activePane(), active);
        QVERIFY(active->isMaximized());
        const QRect tab = active->geometry();
        // The state of every pane is kept, not only that of the active one, because the comparison
        // at the end must show that no tab was touched.
        QList<Qt::WindowStates> states;
        for (PrintProbe *probe : probes)
            states.append(probe->parentWidget()->windowState());
        // Paints still pending from the change of view are let through first and then forgotten.
        // From here on, the lists hold only what the command itself causes.
        QCoreApplication::processEvents();
        for (PrintProbe *probe : probes)
            probe->painted.clear();

        QPrinter *printer = window->charts()->printer();
        QTemporaryDir folder(QDir(vantorel::test::scratchDir()).filePath(QStringLiteral("print-XXXXXX")));
        QSize page = printer->pageLayout().paintRectPixels(printer->resolution()).size();
        if (command == QLatin1String("preview")) {
            ui->actionPrintPreview->trigger();
            QVERIFY(window->findChild<QPrintPreviewDialog *>());
        } else if (command == QLatin1String("print")) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(folder.filePath(QStringLiteral("workspace.pdf")));
            ui->actionPrint->trigger();
            auto *dialog = window->findChild<QPrintDialog *>();
            QVERIFY(dialog);
            dialog->accept();
        } else {
            ui->actionExportImage->trigger();
            auto *dialog = window->findChild<ExportToImageDialog *>();
            QVERIFY(dialog);
            // The picture's page comes from the export dialog, not from the printer. With the
            // attribution switched on, the panes get 16 pixels less in height: an export of 800 x
            // 600 leaves them 800 x 584.
            page = dialog->exportSize();
            if (dialog->form()->attributionGroup->isChecked())
                page.rheight() -= 16;
        }
        QTRY_VERIFY(shown->painted.contains(shown->sizeOnPage(page)));
        // A maximized pane is as large as the viewport, so both factors carry its frame exactly
        // onto the page: the tab fills the whole picture.
        QCOMPARE(shown->sizeOnPage(page), page);
        for (int i = 0; i < probes.size(); ++i) {
            QCOMPARE(probes.at(i)->parentWidget()->windowState(), states.at(i));
            if (probes.at(i) != shown)
                QVERIFY(probes.at(i)->painted.isEmpty());
        }
        QCOMPARE(workspace->activePane(), active);
        QVERIFY(active->isMaximized());
        QCOMPARE(active->geometry(), tab);
    }

    // The page chosen in the Page Setup dialog is the page of the next Print and Print Preview,
    // and the dialog opens again on it.
    void pageSetupReachesThePrintPath()
    {
        Ui::VantorelMainWindow *ui = window->form();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(!ui->actionPageSetup->isEnabled());
        addProbePane(QRect(0, 0, 300, 250));
        QVERIFY(ui->actionPageSetup->isEnabled());

        // Chosen as the user does: on the dialog's own widgets, then OK.
        int asked = 0;
        QString letter;
        // The answer refers to locals of this function. Waiting for the counter further down
        // guarantees that it has run before they are read or go out of scope.
        answerPageSetup([&](QPageSetupDialog *dialog) {
            ++asked;
            // The two widgets belong to Qt's own dialog and are found by the object names Qt gives
            // them. Should one be missing, the null checks prevent a crash and the checks after
            // the dialog report it.
            auto *sizes = dialog->findChild<QComboBox *>(QStringLiteral("pageSizeCombo"));
            auto *portrait = dialog->findChild<QRadioButton *>(QStringLiteral("portrait"));
            for (int i = 0; sizes && i < sizes->count(); ++i) {
                // Each entry of the box carries its QPageSize as data, so the page is recognised
                // by its id and not by a translated text; the text is kept only to compare it when
                // the dialog opens again.
                if (sizes->itemData(i).value<QPageSize>().id() == QPageSize::Letter) {
                    sizes->setCurrentIndex(i);
                    letter = sizes->itemText(i);
                }
            }
            if (portrait)
                portrait->click();
            dialog->accept();
        });
        ui->actionPageSetup->trigger();
        // The dialog may be answered only after trigger() has returned, so the counter is waited
        // for.
        QTRY_COMPARE(asked, 1);
        // An empty text would mean that the box was not found or had no Letter entry, and then
        // nothing was chosen at all.
        QVERIFY(!letter.isEmpty());
        QPrinter *printer = window->charts()->printer();
        QCOMPARE(printer->pageLayout().pageSize().id(), QPageSize::Letter);
        QCOMPARE(printer->pageLayout().orientation(), QPageLayout::Portrait);

        // Opened again, the dialog shows the choice; cancelled, it changes nothing.
        QString shownSize;
        bool shownPortrait = false;
        answerPageSetup([&](QPageSetupDialog *dialog) {
            ++asked;
            if (auto *sizes = dialog->findChild<QComboBox *>(QStringLiteral("pageSizeCombo")))
                shownSize = sizes->currentText();
            if (auto *portrait = dialog->findChild<QRadioButton *>(QStringLiteral("portrait")))
                shownPortrait = portrait->isChecked();
            dialog->reject();
        });
        ui->actionPageSetup->trigger();
        QTRY_COMPARE(asked, 2);
        QCOMPARE(shownSize, letter);
        QVERIFY(shownPortrait);
        QCOMPARE(printer->pageLayout().pageSize().id(), QPageSize::Letter);

        QPageLayout rendered;
        ui->actionPrintPreview->trigger();
        auto *preview = window->findChild<QPrintPreviewDialog *>();
        QVERIFY(preview);
        // Connected after the preview has opened, this sees only the paints that follow. It writes
        // to a local, and the preview is closed before that goes out of scope.
        connect(preview, &QPrintPreviewDialog::paintRequested, this,
                [&](QPrinter *target) { rendered = target->pageLayout(); });
        QCOMPARE(preview->printer(), printer);
        // The first pages were painted as it opened; paint them again to see where.
        auto *pages = preview->findChild<QPrintPreviewWidget *>();
        QVERIFY(pages);
        // Emits paintRequested once more. The layout is invalid until the lambda has stored the
        // printer's, so waiting for a valid one below waits for that paint.
        pages->updatePreview();
        QTRY_VERIFY(rendered.isValid());
        QCOMPARE(rendered.pageSize().id(), QPageSize::Letter);
        QCOMPARE(rendered.orientation(), QPageLayout::Portrait);
        preview->close();

        ui->actionPrint->trigger();
        auto *print = window->findChild<QPrintDialog *>();
        QVERIFY(print);
        QCOMPARE(print->printer(), printer);
        QCOMPARE(print->printer()->pageLayout().pageSize().id(), QPageSize::Letter);
        QCOMPARE(print->printer()->pageLayout().orientation(), QPageLayout::Portrait);
        // The dialog is only asked which page it would print on; rejecting it keeps anything from
        // being sent to a printer.
        print->reject();

        // Nothing printable: no page to set up either.
        window->workspace()->closeAllSubWindows();
        QTRY_VERIFY(!ui->actionPageSetup->isEnabled());
        ui->actionPageSetup->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(asked, 2);
    }

    // Commands whose feature has landed answer a click.
    void builtCommandsAreEnabled_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"actionDefaultColorsTool", "actionExportImage", "actionExport_Workspace",
                                 "actionImport_Workspace", "actionManageWorkspaces", "actionWorkspaceNew",
                                 "actionInstallWatchlist", "actionInstall_Template"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void builtCommandsAreEnabled()
    {
        QFETCH(QString, name);
        // The action is looked up by its object name at run time; a name that is gone from the
        // form gives null and fails in the next line.
        auto *action = window->findChild<QAction *>(name);
        QVERIFY(action);
        QVERIFY(action->isEnabled());
    }

    void paneSwitches()
    {
        Ui::VantorelMainWindow *ui = window->form();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // A first start (no window settings in config.ini) shows the quotes and hides the tables.
        QVERIFY(window->quotesPane()->isVisible());
        QVERIFY(!window->bottomTabs()->isVisible());
        ui->actionMarkets->toggle();
        QVERIFY(!window->quotesPane()->isVisible());
        ui->actionTables->toggle();
        QVERIFY(window->bottomTabs()->isVisible());
        ui->actionTables->toggle();
        QVERIFY(!window->bottomTabs()->isVisible());
        // The method takes a page of the tabs, which is the log view's parent and not the view
        // itself. Besides selecting the page it shows the tables again if they were hidden, and
        // the action follows.
        window->setTablesCurrentWidget(window->logView()->parentWidget());
        QVERIFY(ui->actionTables->isChecked());
        QCOMPARE(window->bottomTabs()->currentIndex(), 2);
        ui->actionStatusBar->trigger();
        QVERIFY(!window->statusBar()->isVisible());
    }

    void cleanScreen()
    {
        Ui::VantorelMainWindow *ui = window->form();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Quotes hidden, tables shown: entering hides everything, leaving restores what was shown.
        ui->actionMarkets->setChecked(false);
        ui->actionTables->setChecked(true);
        // The same action enters and leaves. What was shown has to be remembered on entering: the
        // quotes were hidden before, so leaving must not bring them out, while the tables do come
        // back.
        ui->actionScreenMode->trigger();
        QVERIFY(!window->toolBars()->toolsBar()->isVisible());
        QVERIFY(!window->toolBars()->optionsBar()->isVisible());
        QVERIFY(!ui->actionTables->isChecked());
        // The menu bar and the status bar are no part of what a clean screen hides.
        QVERIFY(window->menuBar()->isVisible());
        QVERIFY(window->statusBar()->isVisible());
        ui->actionScreenMode->trigger();
        QVERIFY(window->toolBars()->toolsBar()->isVisible());
        QVERIFY(window->toolBars()->optionsBar()->isVisible());
        QVERIFY(ui->actionTables->isChecked());
        QVERIFY(!ui->actionMarkets->isChecked());
    }

    void cleanScreenWithToolBarHiddenCountsAsLeaving()
    {
        Ui::VantorelMainWindow *ui = window->form();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // With the tool bar already hidden, the first trigger is taken as leaving: the bar returns
        // although nothing was entered before. Nothing was remembered either, so both pane
        // switches end up off.
        ui->actionShow_Toolbar->setChecked(false);
        ui->actionScreenMode->trigger();
        QVERIFY(window->toolBars()->toolsBar()->isVisible());
        QVERIFY(!ui->actionTables->isChecked());
        QVERIFY(!ui->actionMarkets->isChecked());
    }

    void fullScreenToggles()
    {
        Ui::VantorelMainWindow *ui = window->form();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        ui->actionFullScreen->trigger();
        // The window state is a set of flags that may hold others beside this one, so the bit is
        // tested and not the whole value.
        QVERIFY(window->windowState() & Qt::WindowFullScreen);
        QCOMPARE(ui->actionFullScreen->text(), QStringLiteral("Exit Full Screen"));
        ui->actionFullScreen->trigger();
        QVERIFY(!(window->windowState() & Qt::WindowFullScreen));
        QCOMPARE(ui->actionFullScreen->text(), QStringLiteral("Enter Full Screen"));
        // The tool tip changes together with the text; a button that shows only an icon would
        // otherwise name the wrong direction.
        QCOMPARE(ui->actionFullScreen->toolTip(), QStringLiteral("Enter Full Screen"));
    }

    void paneCommandsFollowTheActivePane()
    {
        Ui::VantorelMainWindow *ui = window->form();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *pane = new WorkspacePane(window);
        pane->setWidget(new QLabel(QStringLiteral("document")));
        pane->setAttribute(Qt::WA_DeleteOnClose);
        window->workspace()->addSubWindow(pane);
        pane->show();
        // The commands follow the active pane, not merely the presence of one, so the pane is
        // activated explicitly.
        window->workspace()->mdiArea()->setActiveSubWindow(pane);
        QTRY_VERIFY(ui->actionClose->isEnabled());
        QVERIFY(ui->actionCloseAll->isEnabled());
        QVERIFY(ui->actionCloseOther->isEnabled());
        QVERIFY(!ui->actionCandlestick_Chart->isEnabled()); // not a chart
        ui->actionCloseAll->trigger();
        QTRY_VERIFY(window->workspace()->paneList().isEmpty());
        QTRY_VERIFY(!window->workspace()->activePane());
        // The update is asked for directly, so the check does not depend on when the window gets
        // round to it.
        window->updateActions();
        QVERIFY(!ui->actionClose->isEnabled());
    }

    void statusBarSessionStates_data()
    {
        // The bar has fewer colours than the session has states: reconnecting (4) and
        // disconnecting (5) use the colour state of connecting (1), and a lost session (6) uses
        // that of disconnected (0). The raw number and the folded one are therefore separate
        // columns.
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("colourState");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<int>("loggedIn"); // -1 unchanged, 0 logged out, 1 logged in
        QTest::newRow("disconnected") << 0 << "Disconnected" << 0 << "#68217a" << 0;
        QTest::newRow("connecting") << 1 << "Connecting" << 1 << "#ca5100" << -1;
        QTest::newRow("connected") << 3 << "Connected" << 3 << "#007acc" << 1;
        QTest::newRow("reconnecting") << 4 << "Reconnecting" << 1 << "#ca5100" << -1;
        QTest::newRow("disconnecting") << 5 << "Disconnecting" << 1 << "#ca5100" << -1;
        QTest::newRow("session lost") << 6 << "Session lost" << 0 << "#68217a" << 0;
        QTest::newRow("price session") << 7 << "Price session reconnecting" << 7 << "#535353" << -1;
        // A number without a meaning must not fail: the text is empty, the number itself becomes
        // the colour state, and the login actions are left alone.
        QTest::newRow("unknown") << 9 << "" << 9 << "#535353" << -1;
    }

    void statusBarSessionStates()
    {
        QFETCH(int, state);
        QFETCH(QString, text);
        QFETCH(int, colourState);
        QFETCH(QString, colour);
        QFETCH(int, loggedIn);
        Ui::VantorelMainWindow *ui = window->form();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Start from the opposite action states so that "unchanged" is visible.
        ui->actionLogin->setEnabled(false);
        ui->actionLogout->setEnabled(true);
        ui->actionChange_Password->setEnabled(true);

        window->sessionStatusChanged(SessionState(state));
        QCOMPARE(window->sessionStatusLabel()->text(), QStringLiteral("<u>%1</u>").arg(text));
        QCOMPARE(window->statusBar()->currentMessage(), text);
        // The style sheet chooses the colour by this dynamic property, so it carries the folded
        // colour state and not the session's raw number.
        QCOMPARE(window->statusBar()->property("connectionStatus").toInt(), colourState);
        QCOMPARE(window->colourState(), colourState);
        if (loggedIn == 0) {
            QVERIFY(ui->actionLogin->isEnabled());
            QVERIFY(!ui->actionLogout->isEnabled());
            QVERIFY(!ui->actionChange_Password->isEnabled());
        } else if (loggedIn == 1) {
            QVERIFY(!ui->actionLogin->isEnabled());
            QVERIFY(ui->actionLogout->isEnabled());
            QVERIFY(ui->actionChange_Password->isEnabled());
        } else {
            // These are the values set at the start, so the state must not have touched them.
            QVERIFY(!ui->actionLogin->isEnabled());
            QVERIFY(ui->actionLogout->isEnabled());
        }
        // The style sheet paints the bar in the state's colour.
        const QImage image = window->statusBar()->grab().toImage();
        // The colour is read from a rendered image, which also proves that the bar was styled
        // again after its property changed; setting a property alone does not make Qt do that. The
        // pixel lies in the middle, one row above the bottom edge.
        QCOMPARE(image.pixelColor(image.width() / 2, image.height() - 2).name(), colour);
    }

    void statusBarWidgets()
    {
        QStatusBar *bar = window->statusBar();
        QVERIFY(bar->styleSheet().contains(QLatin1String("connectionStatus=\"3\"")));
        QVERIFY(bar->font().bold());
        QCOMPARE(window->sessionStatusLabel()->indent(), 3);
        QCOMPARE(window->quoteBar()->parentWidget(), bar);
        QVERIFY(window->quoteBar()->symbolEdit()->placeholderText().startsWith(QLatin1String("Quote symbol (")));
        // The clock stands still until a session reports its tables loaded;
        // sessionSignalsReachTheStatusBar() shows it starting.
        QVERIFY(!window->serverTimeTimer()->isActive());
        // Only direct children count, so buttons inside the quote bar, itself a child of the
        // status bar, stay out.
        QList<QToolButton *> buttons = bar->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
        QStringList defaults;
        for (QToolButton *button : buttons) {
            if (button->defaultAction())
                defaults.append(button->defaultAction()->objectName());
        }
        // The names come in the order in which the buttons were added to the bar.
        QCOMPARE(defaults, QStringList({"actionLayoutLock", "actionScreenMode"}));
        // Ctrl+; focuses the quote bar.
        bool found = false;
        for (QAction *action : window->actions())
            found = found || action->shortcut() == QKeySequence(Qt::CTRL + Qt::Key_Semicolon);
        QVERIFY(found);
    }

    void messages()
    {
        // With no error text the request's id is shown in its place; with one, the text replaces
        // the id.
        window->addLogText(QStringLiteral("request-7"), QString());
        QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("request-7"));
        window->addLogText(QStringLiteral("request-7"), QStringLiteral("Not enough margin"));
        QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Not enough margin"));
        // In QStatusBar::showMessage() a time of 0 means that the message stays. Here it does not:
        // the window takes the message away itself, within the half second allowed below.
        window->logLabelMessageSet(QStringLiteral("Tables Loading"), 0);
        QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Tables Loading"));
        QTRY_COMPARE_WITH_TIMEOUT(window->statusBar()->currentMessage(), QString(), 500);
    }

    void orderRequestErrorIsShown()
    {
        window->onOrderRequestError(QStringLiteral("Amount is too small"));
        QVERIFY(window->statusBar()->currentMessage().contains(QLatin1String("Amount is too small")));
    }

    void alertStaysForItsMinute()
    {
        // The session is connected first so that there is a colour to return to: state 3 gives way
        // to -1 for the alert and has to come back at the end.
        window->sessionStatusChanged(SessionState::Connected);
        window->setServerTime(QDateTime(QDate(2026, 3, 2), QTime(10, 15, 50), Qt::UTC));
        window->alertMessage(QStringLiteral("EUR/USD above 1.1000"), 100000);
        QCOMPARE(window->statusBar()->property("connectionStatus").toInt(), -1);
        // The alert remembers the minute of the server time, not the time elapsed. Raised at
        // 10:15:50 it survives a clear at 10:15:58, as both are in minute 15, and goes at
        // 10:16:06, only sixteen seconds after it came.
        QCOMPARE(window->alertMinute(), 15);
        // A clear in the same minute is deferred.
        window->setServerTime(QDateTime(QDate(2026, 3, 2), QTime(10, 15, 58), Qt::UTC));
        window->logLabelMessageClear();
        QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("EUR/USD above 1.1000"));
        QCOMPARE(window->statusBar()->property("connectionStatus").toInt(), -1);
        // The next minute clears it and restores the session colour.
        window->setServerTime(QDateTime(QDate(2026, 3, 2), QTime(10, 16, 6), Qt::UTC));
        window->logLabelMessageClear();
        QCOMPARE(window->statusBar()->currentMessage(), QString());
        QCOMPARE(window->statusBar()->property("connectionStatus").toInt(), 3);
    }

    void serverTimeText()
    {
        // Chatham is 13:45 ahead in March: 10:15:50 UTC is 00:00:50 there.
        const vantorel::test::ScopedTimeZone chatham("Pacific/Chatham");
        const QDateTime time(QDate(2026, 3, 2), QTime(10, 15, 50), Qt::UTC);
        window->setServerTime(time);
        window->showServerTime();
        const QString text = window->serverTimeLabel()->text();
        QVERIFY(text.startsWith(QLatin1String("Server Time: <u><big>")));
        // The local time is written in the long format and the UTC time in the short one, both in
        // the default locale, so the expected texts are built with the same locale and not spelled
        // out.
        QVERIFY2(text.contains(QLocale().toString(QTime(0, 0, 50), QLocale::LongFormat)), qPrintable(text));
        QVERIFY(text.endsWith(
            QStringLiteral("<u>%1</u> UTC").arg(QLocale().toString(QTime(10, 15, 50), QLocale::ShortFormat))));
    }

    void linkChannelsStayInTheirWindow()
    {
        VantorelMainWindow second(nullptr);
        // Three participants in this window (channels 2, 2, 1) and one on channel 2 in the other.
        LinkSymbol a, b, c, other;
        // Each link is wired both ways: what it announces goes to the window, and what the window
        // relays comes back to every link joined to it, the sender included.
        auto join = [](VantorelMainWindow *w, LinkSymbol *link) {
            connect(link, &LinkSymbol::symbolChanged, w, &VantorelMainWindow::linkSymbol);
            connect(w, &VantorelMainWindow::linkSymbolChanged, link, &LinkSymbol::changeSymbol);
        };
        join(window, &a);
        join(window, &b);
        join(window, &c);
        join(&second, &other);
        // A document switches to an activated symbol and then holds it.
        for (LinkSymbol *link : {&a, &b, &c, &other})
            connect(link, &LinkSymbol::activate, link, &LinkSymbol::setSymbol);
        a.setChannel(2);
        b.setChannel(2);
        c.setChannel(1);
        other.setChannel(2);
        const fx::ChartSymbol gbp(QStringLiteral("GBP/USD"), QStringLiteral("Haverlund"));
        QSignalSpy hub(window, &VantorelMainWindow::linkSymbolChanged);
        // The first link announces on channel 2 and the window relays it, which is count one. The
        // second link follows, takes the symbol and announces it in turn, which is count two. The
        // first already holds that symbol, so the exchange ends there; without that stop the two
        // would go on answering each other. The third link hears both but is on channel 1.
        a.setSymbol(gbp);
        QCOMPARE(b.symbol(), gbp);
        QVERIFY(c.symbol() != gbp);
        QVERIFY(other.symbol() != gbp);
        QCOMPARE(hub.count(), 2); // the announcement and the follower's echo
        QCOMPARE(hub.at(0).at(0).toInt(), 2);
    }

    void quoteBarJoinsTheHub()
    {
        LinkSymbol *barLink = window->quoteBar()->linkChooser()->linkSymbol();
        LinkSymbol chart;
        connect(&chart, &LinkSymbol::symbolChanged, window, &VantorelMainWindow::linkSymbol);
        connect(window, &VantorelMainWindow::linkSymbolChanged, &chart, &LinkSymbol::changeSymbol);
        chart.setChannel(3);
        barLink->setChannel(3);
        // The bar's link must ask for the symbol exactly once, so a repeated relay would show up
        // here too.
        QSignalSpy activated(barLink, &LinkSymbol::activate);
        chart.setSymbol(fx::ChartSymbol(QStringLiteral("USD/JPY"), QStringLiteral("Haverlund")));
        QCOMPARE(activated.count(), 1);
    }

    void intervalLinkRelays()
    {
        QSignalSpy spy(window, &VantorelMainWindow::linkIntervalChanged);
        window->linkInterval(2, QStringLiteral("H4"));
        QCOMPARE(spy.count(), 1);
        // The first argument is the channel, the second the interval's code.
        QCOMPARE(spy.at(0).at(1).toString(), QStringLiteral("H4"));
    }

    void intervalMenu()
    {
        Ui::VantorelMainWindow *ui = window->form();
        window->buildIntervalMenu(chartIntervalCodes());
        // The menu is built a second time on purpose: the new entries must replace the old ones
        // and not be added to them, in the menu as well as in the action group.
        window->buildIntervalMenu(chartIntervalCodes());
        // The group holds the entries of both levels: 11 codes of seconds in the sub-menu and 21
        // others directly in the menu.
        QCOMPARE(window->intervalGroup()->actions().size(), 32);
        const QList<QAction *> entries = ui->menuInterval->actions();
        QVERIFY(entries.first()->menu());
        QCOMPARE(stripped(entries.first()->text()), QStringLiteral("Second"));
        QStringList seconds;
        for (QAction *action : entries.first()->menu()->actions())
            seconds.append(action->data().toString());
        QCOMPARE(seconds, QStringList({"s1", "s2", "s3", "s4", "s5", "s6", "s10", "s12", "s15", "s20", "s30"}));
        // The sub-menu counts as one entry of its own, beside the 21 direct ones.
        QCOMPARE(entries.size(), 1 + 21);
        QCOMPARE(entries.at(1)->data().toString(), QStringLiteral("m1"));
        QCOMPARE(entries.last()->data().toString(), QStringLiteral("M1"));
        // A sub-menu left over from the first build would still be a child of the menu even when
        // no longer shown, so counting the children shows that it was deleted.
        QCOMPARE(ui->menuInterval->findChildren<QMenu *>().size(), 1);
        window->setChartActionsEnabled(false);
        QVERIFY(!entries.at(1)->isEnabled());
        // Without second codes there is no sub-menu.
        window->buildIntervalMenu({"m1", "H1"});
        QCOMPARE(ui->menuInterval->actions().size(), 2);
        QVERIFY(!ui->menuInterval->actions().first()->menu());
    }

    // Every menu level has Alt accelerators, unique within it: also the menus the window fills
    // after the menu bar got its letters (TA-Lib groups, custom studies, templates).
    void altAcceleratorsUniquePerMenu()
    {
        const QString study = dataDir(QStringLiteral("indicators")) + QStringLiteral("/accelerated.js");
        QFile file(study);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("var obj = { name: 'Accelerated Study', curves: [{}], exec: function() { return []; } };");
        file.close();
        // The file lies in the application's own data folder, where later windows would read it
        // too, so it is removed however the test ends.
        auto removeStudy = qScopeGuard([study] { QFile::remove(study); });
        // The window made by init() was built before the study's file existed. Its replacement
        // goes into the same member, which leaves its deletion to cleanup().
        delete window;
        window = new VantorelMainWindow(nullptr);
        // The studies' files are read once the window is painted.
        window->show();
        QTRY_VERIFY(!window->form()->menuCustomStudies->actions().isEmpty());

        window->buildIntervalMenu(chartIntervalCodes());
        // findChildren() goes down through all the nested menus, so every level below the bar is
        // checked on its own; the same letter may occur in two different menus.
        QList<QWidget *> levels = {window->menuBar()};
        for (QMenu *menu : window->menuBar()->findChildren<QMenu *>())
            levels.append(menu);
        QStringList checked;
        for (QWidget *level : levels) {
            QSet<QChar> used;
            int candidates = 0;
            for (QAction *action : level->actions()) {
                QString text = action->text();
                // A doubled ampersand stands for the character itself and would otherwise be taken
                // for an accelerator.
                text.remove(QStringLiteral("&&"));
                if (action->isSeparator() || !text.contains(QRegularExpression(QStringLiteral("[A-Za-z0-9]"))))
                    continue;
                ++candidates;
                const int amp = text.indexOf(QLatin1Char('&'));
                // An entry without a letter is let through, since a long menu can have more
                // entries than free letters; the check after the loop only demands that a level
                // has some.
                if (amp < 0 || amp + 1 >= text.size())
                    continue;
                // Accelerators ignore case, so "&f" and "&F" would clash and are compared as one
                // letter.
                const QChar letter = text.at(amp + 1).toUpper();
                QVERIFY2(!used.contains(letter), qPrintable(level->objectName() + QLatin1Char(' ') + action->text()));
                used.insert(letter);
            }
            // A level with texts but not one accelerator was never given any.
            auto *menu = qobject_cast<QMenu *>(level);
            // Menus built from the TA-Lib groups have no object name and are recorded under their
            // title, which is what the search further down asks for.
            const QString name = level->objectName().isEmpty() && menu ? menu->title() : level->objectName();
            QVERIFY2(candidates == 0 || !used.isEmpty(), qPrintable(name + QStringLiteral(" has no accelerators")));
            if (candidates > 0)
                checked.append(name);
        }
        // The levels are taken from whatever menus exist, so an empty or vanished one would go
        // unnoticed; these three must have been among those with entries.
        for (const char *menu : {"menuCustomStudies", "menuStudyTemplate", "menuIndicators"})
            QVERIFY2(checked.contains(QLatin1String(menu)), menu);
        // The TA-Lib group menus (named after their group) were among them.
        QMenu *groups = window->form()->menuIndicators;
        int taLibGroups = 0;
        for (QAction *action : groups->actions()) {
            if (action->menu() && action->menu()->objectName().isEmpty()) {
                ++taLibGroups;
                QVERIFY2(action->text().contains(QLatin1Char('&')), qPrintable(action->text()));
                QVERIFY2(checked.contains(action->menu()->title()), qPrintable(action->menu()->title()));
            }
        }
        QVERIFY(taLibGroups >= 10);
        QCOMPARE(stripped(window->form()->menuCustomStudies->actions().value(0)->text()),
                 QStringLiteral("Accelerated Study"));
        // The menu bar itself: File, View, Scripts ... each with a letter.
        for (QAction *action : window->menuBar()->actions())
            QVERIFY2(action->text().contains(QLatin1Char('&')), qPrintable(action->text()));
        // Giving out letters may add only ampersands: the rest of the text, including its trailing
        // blank, has to stay as it was.
        QCOMPARE(stripped(window->form()->actionGannRetracementTool->text()), QStringLiteral("Gann Retracement "));
    }

    void windowMenuListsWindowsNewestFirst()
    {
        // The second window is created on the heap because closing it below makes it delete
        // itself.
        auto *second = new VantorelMainWindow(nullptr);
        second->setWindowTitle(QStringLiteral("Second"));
        window->setWindowTitle(QStringLiteral("First"));
        QMenu *menu = window->form()->menuWindow;
        auto listed = [menu]() {
            QStringList titles;
            const QList<QAction *> actions = menu->actions();
            int i = actions.size() - 1;
            // Walks back from the end to the last separator; the entries after it are the windows.
            // The current one is checked and gets a star in the result.
            while (i > 0 && !actions.at(i)->isSeparator())
                --i;
            for (++i; i < actions.size(); ++i)
                titles.append(stripped(actions.at(i)->text()) + (actions.at(i)->isChecked() ? "*" : ""));
            return titles;
        };
        QVERIFY(QMetaObject::invokeMethod(window, "slotAboutToShowWindowMenu"));
        // The menu is filled each time it is about to open, so a second call must replace the
        // window entries and not double them.
        QVERIFY(QMetaObject::invokeMethod(window, "slotAboutToShowWindowMenu"));
        QCOMPARE(listed(), QStringList({"Second", "First*"}));
        second->close();
        // The closed window leaves the list when it is destroyed, so its deletion has to be
        // carried out before the menu is filled again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(QMetaObject::invokeMethod(window, "slotAboutToShowWindowMenu"));
        QCOMPARE(listed(), QStringList({"First*"}));
    }

    void documentPlugin()
    {
        const QList<QAction *> actions = pluginActionsOf(window->form()->menuExtensions);
        QCOMPARE(actions.size(), 2);
        QCOMPARE(stripped(actions.at(0)->text()), QStringLiteral("Notes"));
        QCOMPARE(stripped(actions.at(1)->text()), QStringLiteral("Test Documents (broken)"));
        QCOMPARE(actions.at(1)->data().toString(), QStringLiteral("broken"));
        // After the application's entries: the plug-in entries are last.
        QCOMPARE(window->form()->menuExtensions->actions().last(), actions.at(1));

        actions.at(0)->trigger();
        QPointer<QWidget> notes;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("pluginNotes"))
                notes = widget;
        }
        QVERIFY(notes);
        QVERIFY(notes->isVisible());
        QVERIFY(notes->testAttribute(Qt::WA_DeleteOnClose));
        notes->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!notes);

        // The expected warning must be announced before the action is triggered. Besides keeping
        // it out of the output, this makes the test fail if the warning does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Plugin failed to create: .*broken")));
        actions.at(1)->trigger();
    }

    void reportCommandsOpenTheirWindows()
    {
        Ui::VantorelMainWindow *ui = window->form();
        ui->actionTradeAnalysis->trigger();
        QPointer<TradeAnalysisMainWindow> analysis;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *w = qobject_cast<TradeAnalysisMainWindow *>(widget))
                analysis = w;
        // A window of its own, not one of the main window's.
        QVERIFY(analysis);
        // Without a parent it is not deleted along with the main window, which is why this test
        // closes it by hand at the end; the two dialogs are children of the main window and go
        // with it.
        QVERIFY(!analysis->parent());
        QVERIFY(analysis->isVisible());
        QVERIFY(analysis->testAttribute(Qt::WA_DeleteOnClose));

        ui->actionReport->trigger();
        auto *report = window->findChild<ReportDownloaderDialog *>();
        QVERIFY(report && report->isVisible() && report->testAttribute(Qt::WA_DeleteOnClose));
        ui->actionHistoricalQuotes->trigger();
        auto *quotes = window->findChild<HistoricalQuotesDialog *>();
        QVERIFY(quotes && quotes->isVisible() && quotes->testAttribute(Qt::WA_DeleteOnClose));

        analysis->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!analysis);
    }

    void eachWindowHasItsOwnPluginActions()
    {
        VantorelMainWindow second(nullptr);
        const QList<QAction *> mine = pluginActionsOf(window->form()->menuExtensions);
        const QList<QAction *> theirs = pluginActionsOf(second.form()->menuExtensions);
        QCOMPARE(theirs.size(), 2);
        QVERIFY(mine.at(0) != theirs.at(0));
        // The actions differ from window to window, yet their parent is the same: there is one
        // plug-in object for the whole program, and pluginActionsOf() depends on it being that
        // parent.
        QCOMPARE(mine.at(0)->parent(), theirs.at(0)->parent());
    }

    void pluginWithoutKeysOrInterface()
    {
        const int before = window->form()->menuExtensions->actions().size();
        TestDocumentPlugin plugin;
        // Three ways to add nothing: meta data without keys, an object that has keys but lacks the
        // document interface, and no object at all. The unchanged count at the end covers all
        // three.
        window->addDocumentActions(&plugin, {{"name", "Nothing"}});
        QObject plain;
        window->addDocumentActions(&plain, {{"name", "Plain"}, {"keys", QStringList{"a"}}});
        window->addDocumentActions(nullptr, {{"keys", QStringList{"a"}}});
        QCOMPARE(window->form()->menuExtensions->actions().size(), before);
    }

    void pluginFolderSkipsNonPlugins()
    {
        QTemporaryDir folder;
        QFile junk(folder.filePath(QStringLiteral("readme.txt")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a plug-in");
        junk.close();
        const int before = window->form()->menuExtensions->actions().size();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to load plugin: .*readme.txt")));
        window->loadPlugins({folder.path()});
        // The linked-in plug-in is taken again; the file costs one warning and nothing else.
        QCOMPARE(window->form()->menuExtensions->actions().size(), before + 2);
    }

    void sessionSignalsReachTheStatusBar()
    {
        // The session is declared before the window and is therefore destroyed after it. Its
        // signals are emitted by hand below, so no login takes place.
        QBrokerConnect session(std::make_shared<yarlow::Log>());
        VantorelMainWindow withSession(&session);
        QStatusBar *bar = withSession.statusBar();
        // Nothing has been emitted yet, so this value can only come from the window asking the
        // session while it was being built.
        QCOMPARE(bar->property("connectionStatus").toInt(), 0); // painted from the session at once
        emit session.updateSessionStatusChanged(SessionState::Connecting);
        QCOMPARE(bar->property("connectionStatus").toInt(), 1);
        QCOMPARE(withSession.sessionStatusLabel()->text(), QStringLiteral("<u>Connecting</u>"));
        emit session.loginFailed(QStringLiteral("Wrong user name or password"));
        QCOMPARE(bar->currentMessage(), QStringLiteral("Wrong user name or password"));
        emit session.requestFailed(QStringLiteral("R-17"), QString());
        QCOMPARE(bar->currentMessage(), QStringLiteral("R-17"));
        emit session.requestFailed(QStringLiteral("R-18"), QStringLiteral("Rate is out of range"));
        QCOMPARE(bar->currentMessage(), QStringLiteral("Rate is out of range"));
        emit session.progressMessage(QStringLiteral("Tables Loading"));
        QCOMPARE(bar->currentMessage(), QStringLiteral("Tables Loading"));
        // A request the broker layer refused to build is not silent.
        emit session.orderRequestError(QStringLiteral("Amount must be positive"));
        QVERIFY(bar->currentMessage().contains(QLatin1String("Amount must be positive")));
        QVERIFY(!withSession.serverTimeTimer()->isActive());
        // This is the signal that starts the clock: one tick a second, and the label is filled at
        // once and not after the first tick.
        emit session.tablesLoaded();
        QVERIFY(withSession.serverTimeTimer()->isActive());
        QCOMPARE(withSession.serverTimeTimer()->interval(), 1000);
        QVERIFY(withSession.serverTimeLabel()->text().startsWith(QLatin1String("Server Time: ")));
    }

    // The demo account resets only while logged out, after the user agrees.
    void resetDemoAccountFollowsTheSession()
    {
        // A broker of its own, keeping nothing: the test starts from a fresh account.
        const std::string keptIn = CBCTransport::brokerAccountsPath();
        // Both paths are static and hold for the whole process, so they are set before the session
        // is created and put back by the guard. The guard is declared ahead of the session and the
        // window, and so acts only after both are gone.
        CBCTransport::setBrokerConfigPath(VANTOREL_SOURCE_DIR "/share/simbroker/simbroker.json");
        CBCTransport::setBrokerAccountsPath(std::string());
        const auto restore = qScopeGuard([keptIn] {
            CBCTransport::setBrokerConfigPath(std::string());
            CBCTransport::setBrokerAccountsPath(keptIn);
        });
        QBrokerConnect session(std::make_shared<yarlow::Log>());
        // The test gets hold of the very broker behind the session, so it can place a position
        // directly and later see the window's reset act on it.
        std::shared_ptr<simbroker::SimBroker> broker = CBCTransport::brokerOf(session.rawSession());
        QVERIFY2(broker, CBCTransport::lastError().c_str());
        VantorelMainWindow withSession(&session);
        QAction *reset = withSession.form()->actionResetDemoAccount;
        QVERIFY(reset->isEnabled());
        emit session.updateSessionStatusChanged(SessionState::Connected);
        QVERIFY(!reset->isEnabled());
        emit session.updateSessionStatusChanged(SessionState::Disconnected);
        QVERIFY(reset->isEnabled());

        // A position on the broker, then a reset: first declined, then agreed.
        QVERIFY(broker->login("VDEMO", "vantorel-demo", "Demo").ok);
        simbroker::SimRequest buy;
        buy.requestId = "R1";
        buy.setString(simbroker::KeyCommand, "CreateOrder").setString(simbroker::KeyOrderType, "OM")
            .setString(simbroker::KeyAccountId, "02101001").setString(simbroker::KeyOfferId, "1")
            .setString(simbroker::KeyBuySell, "B").setInt(simbroker::KeyAmount, 10000);
        QVERIFY(broker->execute(buy).value(0).ok);
        // The reset is offered only while logged out, so the broker is logged out again; the
        // position stays on the account, as the next line checks.
        broker->logout();
        QCOMPARE(broker->trades().size(), 1);
        const auto answer = [](QMessageBox::StandardButton button) {
            // The question blocks inside trigger(), so the click has to be arranged beforehand:
            // the timer fires in the message box's own event loop and presses the button there.
            // When trigger() returns the answer has been given, and the broker can be checked
            // without waiting.
            QTimer::singleShot(0, [button] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (box)
                    box->button(button)->click();
            });
        };
        answer(QMessageBox::Cancel);
        reset->trigger();
        QCOMPARE(broker->trades().size(), 1);
        answer(QMessageBox::Reset);
        reset->trigger();
        QVERIFY(broker->trades().isEmpty());
        QVERIFY(withSession.statusBar()->currentMessage().contains(QLatin1String("reset")));
    }

    void colourSchemeMenuAndBackground()
    {
        QMenu *menu = window->form()->menuColorScheme;
        const QStringList names = colorSchemeNames();
        QCOMPARE(menu->actions().size(), names.size());
        for (int id = 0; id < names.size(); ++id) {
            QCOMPARE(stripped(menu->actions().at(id)->text()), names.at(id));
            // The position in the menu is the scheme's id, and each action also carries it as its
            // "style" property, so the order of the names and the ids must stay in step.
            QCOMPARE(menu->actions().at(id)->property("style").toInt(), id);
        }
        // A new window starts with scheme 2, and the MDI area behind the panes takes its colour
        // from it.
        QCOMPARE(window->workspace()->mdiArea()->background().color(),
                 ColorScheme(2).color(ColorScheme::WorkspaceBackground));
    }

    // By default QMainWindow offers a context menu that shows and hides its tool bars and docks;
    // returning no menu turns that off.
    void noPopupMenuForBars() { QCOMPARE(window->createPopupMenu(), static_cast<QMenu *>(nullptr)); }

    void magnetFollowsTheSetting()
    {
        auto *settings = VantorelApplication::instance()->globalSettings();
        // The setting belongs to the application and outlives this window, so its value is kept
        // and put back even if a check fails.
        const bool before = settings->magnetEnabled();
        const auto restore = qScopeGuard([settings, before] { settings->setMagnetEnabled(before); });
        // The link is tested in both directions: first the action changes the setting, then the
        // setting changes the action. Starting from the opposite of the present value makes sure
        // that there is a change to see.
        window->form()->actionSnapMode->setChecked(!before);
        QCOMPARE(settings->magnetEnabled(), !before);
        settings->setMagnetEnabled(before);
        QCOMPARE(window->form()->actionSnapMode->isChecked(), before);
    }

private:
    // A document pane at a place of the MDI area, holding a probe.
    PrintProbe *addProbePane(const QRect &geometry)
    {
        auto *pane = new WorkspacePane(window);
        pane->setAttribute(Qt::WA_DeleteOnClose);
        auto *probe = new PrintProbe;
        // Makes the pane the probe's parent, which PrintProbe::sizeOnPage() relies on, and its
        // owner as well.
        pane->setWidget(probe);
        window->workspace()->addSubWindow(pane)->show();
        // The MDI area chooses a place and size for a pane it is given, so the wanted geometry is
        // set only after the pane has been added and shown.
        pane->setGeometry(geometry);
        return probe;
    }

    // Owned by the test class through init() and cleanup(); it is valid throughout each test
    // function.
    VantorelMainWindow *window = nullptr;
};

// Registers the plug-in for the whole program, which is why each window built here has its two
// entries in the Extensions menu. The macro refers to a function that moc generates for a static
// plug-in only, and QT_STATICPLUGIN at the top is what asks for that form.
Q_IMPORT_PLUGIN(TestDocumentPlugin)

VANTOREL_TEST_CLASS(tst_VantorelMainWindow)
#include "tst_VantorelMainWindow.moc"
