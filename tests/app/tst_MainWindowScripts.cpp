/*
 * Runs the main window's script features on real files in the data folders and checks what appears
 * in menus, charts, dialogs and the status bar. The sample scripts and studies are written once,
 * before any window exists, and every test then gets a new window that is not yet shown. That
 * state matters: custom studies are read only after the window has been shown, so tests that need
 * them show it and wait. The import tests arrange the answer to a modal dialog first and only then
 * trigger the action that opens it.
 */
#include "common/FileBytes.h"
#include "common/ModalAnswer.h"
#include "common/TestMain.h"

#include "app/MainWindowCharts.h"
#include "app/StudyEditorChart.h"
#include "app/VantorelApplication.h"
#include "app/VantorelMainWindow.h"
#include "app/VantorelMainWindowForm.h"
#include "chartwindow/ChartStudyFactory.h"
#include "chartwindow/ChartStudyRecord.h"
#include "chartwindow/QTAChartChart.h"
#include "scripting/QJSEdit.h"
#include "scripting/QTASheetWidget.h"
#include "scripting/ScriptEditorMainWindow.h"
#include "scripting/ScriptIndicatorDialog.h"
#include "scripting/ScriptIndicatorEditor.h"
#include "scripting/ScriptIndicatorPlot.h"
#include "scripting/ScriptEngineConsole.h"
#include "scripting/Spreadsheet.h"
#include "shell/Folders.h"
#include "shell/TabWidget.h"
#include "studies/IndicatorAttributes.h"
#include "studies/IndicatorParameterDialog.h"
#include "studies/TAFuncTreeModel.h"
#include "studies/TALib.h"
#include "tables/WatchListWidget.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QJSEngine>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Existing content is replaced. The check returns only from this helper when the file cannot be
// opened, so the calling test is marked as failed but runs on. The file is flushed and closed as
// it goes out of scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Separators become "-" and the ampersands of keyboard accelerators are removed, so menus can be
// compared as plain lists. The text is a copy, and the action itself is not changed.
QStringList texts(const QMenu *menu)
{
    QStringList out;
    const QList<QAction *> actions = menu->actions();
    for (const QAction *a : actions)
        out << (a->isSeparator() ? QStringLiteral("-") : a->text().remove(QLatin1Char('&')));
    return out;
}

// What the open dialog of an install command offered, and the file it was given.
struct FileDialogSeen
{
    QString title;
    QStringList filters;
    QString folder;
};

// Hands each paint event of the objects it filters to `seen`, as it comes.
class PaintRecorder : public QObject
{
public:
    // The callback is kept for as long as the recorder lives, so whatever it captures by reference
    // has to live at least as long.
    explicit PaintRecorder(std::function<void(QObject *)> seen) : m_seen(std::move(seen)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A filter runs before the watched object gets its event, so the callback sees the state
        // just before the painting. Passing on the base class's result lets the paint go ahead.
        if (event->type() == QEvent::Paint)
            m_seen(watched);
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(QObject *)> m_seen;
};

// Chooses `file` in the next open dialog and notes what the dialog showed.
void chooseInNextFileDialog(const QString &file, FileDialogSeen *seen)
{
    // Has to be called before the action that opens the dialog, because that action blocks until
    // the dialog is closed. `seen` is written only then, so it must still exist at that time.
    vantorel::test::answerNextModal<QFileDialog>([file, seen](QFileDialog *dialog) {
        // What the dialog shows is copied before it is accepted, as the test can look at it only
        // after the dialog has closed.
        seen->title = dialog->windowTitle();
        seen->filters = dialog->nameFilters();
        seen->folder = dialog->directory().absolutePath();
        dialog->selectFile(file);
        // QFileDialog declares accept as protected, while in QDialog it is public. The call is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog *>(dialog)->accept();
    });
}

} // namespace

// The main window's scripting: the Script pane, the Scripts and custom studies menus, the
// runner's report and the spreadsheet command.
class tst_MainWindowScripts : public QObject
{
    Q_OBJECT

private slots:
    // The files are in place before the first window is made, so each window finds the same ones.
    // One script returns 2, one has a syntax error, and of the two studies only highs.js declares
    // itself an overlay.
    void initTestCase()
    {
        writeFile(dataDir(QStringLiteral("scripts")) + QStringLiteral("/sum.js"), "return 1 + 1");
        writeFile(dataDir(QStringLiteral("scripts")) + QStringLiteral("/broken.js"), "return (");
        writeFile(dataDir(QStringLiteral("indicators")) + QStringLiteral("/closes.js"),
                  "var obj = { name: 'Closes', curves: [{}], exec: function() { return [Plot.close()]; } };");
        writeFile(dataDir(QStringLiteral("indicators")) + QStringLiteral("/highs.js"),
                  "var obj = { name: 'Highs', overlay: true, curves: [{}], exec: function() { return [Plot.high()]; } };");
    }

    // The window is made but not shown, which leaves the custom studies unread until a test shows
    // it.
    void init() { window = new VantorelMainWindow(nullptr); }
    void cleanup()
    {
        delete window;
        // Objects released with deleteLater wait for an event loop. Sending those events here,
        // with null for every receiver, destroys them now and keeps them out of the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void scriptPaneHoldsTheConsole()
    {
        ScriptEngineConsole *console = window->scriptConsole();
        QVERIFY(console);
        QVERIFY(window->bottomTabs()->isAncestorOf(console));
        // No session: nothing to run against.
        QVERIFY(!console->executeAction()->isEnabled());
    }

    void scriptsMenuListsTheScriptsFolder()
    {
        const QStringList entries = texts(window->form()->menuScripts);
        // The fixed entry and its separator come first, and the scripts found in the folder
        // follow. Those are looked up by name, so their order is left open.
        QCOMPARE(entries.mid(0, 2), (QStringList{QStringLiteral("Run Script..."), QStringLiteral("-")}));
        QVERIFY(entries.contains(QStringLiteral("sum")));
        QVERIFY(entries.contains(QStringLiteral("broken")));
    }

    void runningAScriptReportsItsResult_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("message");
        // The result row traces through as 1 + 1 = 2, reported under the file name with its
        // extension, although the menu entry leaves the extension out.
        QTest::newRow("result") << "sum" << "Script: sum.js returned 2";
        QTest::newRow("syntax error") << "broken" << "Script: broken.js returned SyntaxError";
    }

    void runningAScriptReportsItsResult()
    {
        QFETCH(QString, entry);
        QFETCH(QString, message);
        QAction *action = nullptr;
        const QList<QAction *> actions = window->form()->menuScripts->actions();
        for (QAction *a : actions)
            if (a->text().remove(QLatin1Char('&')) == entry)
                action = a;
        QVERIFY(action);
        action->trigger();
        // Only the start is compared, since the engine's own wording may follow the words
        // "SyntaxError". On failure the full message is printed.
        QVERIFY2(window->statusBar()->currentMessage().startsWith(message),
                 qPrintable(window->statusBar()->currentMessage()));
    }

    // The studies' files are scripts: the menu reads them only once the window that starts
    // them is up, so that one that freezes the program does so in a window.
    void customStudiesAreReadOnceTheWindowIsUp()
    {
        // A window made here and checked straight away shows the state before any event has been
        // handled. The member takes the new window, so cleanup deletes the right one.
        delete window;
        window = new VantorelMainWindow(nullptr);
        QVERIFY(window->form()->menuCustomStudies->actions().isEmpty());
        window->show();
        QVERIFY(window->isVisible());
        // Even after show has returned the menu must still be empty: the reading waits for the
        // event loop. The next line runs that loop until both studies, closes.js and highs.js, are
        // listed.
        QVERIFY(window->form()->menuCustomStudies->actions().isEmpty());
        QTRY_COMPARE(texts(window->form()->menuCustomStudies).size(), 2);
    }

    // The window is painted before the studies' files run, and its status bar, painted at once,
    // names each file while it runs: a study that freezes the start leaves a window that says
    // which one. Afterwards the status says what it said before.
    void studiesRunUnderAPaintedWindowThatNamesThem()
    {
        delete window;
        window = new VantorelMainWindow(nullptr);
        QStatusBar *bar = window->statusBar();
        QMenu *menu = window->form()->menuCustomStudies;
        // Collects the paints in order: "window" for the main window, and for the status bar the
        // message shown together with the number of studies in the menu at that time. Paints of
        // the bar with any other message are left out.
        QStringList seen;
        PaintRecorder recorder([&](QObject *watched) {
            if (watched == window)
                seen << QStringLiteral("window");
            else if (bar->currentMessage().startsWith(QStringLiteral("Running the study ")))
                seen << QStringLiteral("%1 with %2 read").arg(bar->currentMessage()).arg(menu->actions().size());
        });
        // Both filters are installed before the window is shown, so the very first paint is
        // caught. The recorder is a local object, and Qt drops a destroyed filter from the objects
        // it watched.
        window->installEventFilter(&recorder);
        bar->installEventFilter(&recorder);
        // Gives the status bar a known message, which has to be back once the studies have run.
        window->alertMessage(QStringLiteral("Before"));
        window->show();
        QTRY_COMPARE(texts(menu).size(), 2);
        // The status bar shows paths with the platform's separators, so the expected paths are
        // converted the same way.
        const QString closes = QDir::toNativeSeparators(dataDir(QStringLiteral("indicators")) + QStringLiteral("/closes.js"));
        const QString highs = QDir::toNativeSeparators(dataDir(QStringLiteral("indicators")) + QStringLiteral("/highs.js"));
        const int first = seen.indexOf(QStringLiteral("Running the study %1\u2026 with 0 read").arg(closes));
        // An index above 0 means that closes.js was named and that some other paint was recorded
        // before it; -1 would mean it was never named.
        QVERIFY2(first > 0, qPrintable(seen.join(QLatin1Char('|'))));
        QVERIFY2(seen.indexOf(QStringLiteral("window")) < first, qPrintable(seen.join(QLatin1Char('|'))));
        // The second study is also named while the menu is still empty, so entries must not be
        // added one at a time as each file is run.
        QVERIFY2(seen.contains(QStringLiteral("Running the study %1\u2026 with 0 read").arg(highs)),
                 qPrintable(seen.join(QLatin1Char('|'))));
        QCOMPARE(bar->currentMessage(), QStringLiteral("Before"));
    }

    void customStudiesMenuNamesTheStudies()
    {
        // Read once the window is painted.
        window->show();
        QTRY_VERIFY(!window->form()->menuCustomStudies->actions().isEmpty());
        QAction *study = nullptr;
        const QList<QAction *> actions = window->form()->menuCustomStudies->actions();
        for (QAction *a : actions)
            if (a->text().remove(QLatin1Char('&')) == QLatin1String("Closes"))
                study = a;
        QVERIFY(study);
        // The entry carries the source of the study as its data and the path of the file as a
        // property. Its label comes from the name inside the script, "Closes", not from the file
        // name.
        QVERIFY(study->data().toString().startsWith(QStringLiteral("var obj")));
        QVERIFY(study->property("filename").toString().endsWith(QStringLiteral("/indicators/closes.js")));
    }

    void spreadsheetCommandOpensASheet()
    {
        window->form()->actionNew_Spreadsheet->trigger();
        QTASheetWidget *sheet = nullptr;
        // The sheet is a window of its own, so it is looked for among the application's top-level
        // widgets and not among the main window's children.
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        for (QWidget *w : windows)
            if (auto *s = qobject_cast<QTASheetWidget *>(w))
                sheet = s;
        QVERIFY(sheet);
        QVERIFY(sheet->testAttribute(Qt::WA_DeleteOnClose));
        // The sheet's engine has to offer the global Vantorel object to scripts, so its type is
        // "object" and not "undefined".
        QCOMPARE(sheet->spreadsheet()->engine()->evaluate(QStringLiteral("typeof Vantorel")).toString(),
                 QStringLiteral("object"));
        // QPointer turns null when its object is destroyed. Closing a widget that deletes itself
        // on close only schedules the deletion, so the check waits for it.
        QPointer<QTASheetWidget> guard = sheet;
        sheet->close();
        QTRY_VERIFY(!guard);
    }

    void studyFileAttachesToTheActiveChart()
    {
        const QString path = dataDir(QStringLiteral("indicators")) + QStringLiteral("/closes.js");
        // No chart: nothing is attached.
        window->attachScriptIndicator(path, new hvta::IndicatorAttributes);
        QTAChartChart *chart = window->charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("m5"));
        QVERIFY(chart);
        // A chart becomes the active one through window events, so this waits before anything is
        // attached to "the active chart".
        QTRY_COMPARE(window->charts()->activeChart(), chart);
        const int panes = chart->indicatorPanes().size();
        // With a chart open, an empty path must add no pane either.
        window->attachScriptIndicator(QString(), new hvta::IndicatorAttributes);
        QCOMPARE(chart->indicatorPanes().size(), panes);
        window->attachScriptIndicator(path, new hvta::IndicatorAttributes);
        QCOMPARE(chart->indicatorPanes().size(), panes + 1);
        auto *study = qobject_cast<ScriptIndicatorPlot *>(chart->indicatorPanes().last());
        QVERIFY(study);
        // The plot is named after the file with its extension, not after the name "Closes" that
        // the script declares.
        QCOMPARE(study->name(), QStringLiteral("closes.js"));
        // A study that declares itself an overlay goes over the prices.
        const int overlays = chart->overlayIndicators().size();
        window->attachScriptIndicator(dataDir(QStringLiteral("indicators")) + QStringLiteral("/highs.js"),
                                      new hvta::IndicatorAttributes);
        // highs.js must add to the overlays alone, so the pane count still stands at one more than
        // at the start.
        QCOMPARE(chart->indicatorPanes().size(), panes + 1);
        QCOMPARE(chart->overlayIndicators().size(), overlays + 1);
        QVERIFY(qobject_cast<ScriptIndicatorPlot *>(chart->overlayIndicators().last()));
    }

    void studyGoesToTheGivenChart()
    {
        const QString path = dataDir(QStringLiteral("indicators")) + QStringLiteral("/closes.js");
        QTAChartChart *first = window->charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("m5"));
        QTAChartChart *second = window->charts()->createChart(QStringLiteral("USD/JPY"), QStringLiteral("m5"));
        // The second chart is made active on purpose. Only then do the counts below show that the
        // chart given as third argument wins over the active one.
        QTRY_COMPARE(window->charts()->activeChart(), second);
        const int panes = first->indicatorPanes().size();
        window->attachScriptIndicator(path, new hvta::IndicatorAttributes, first);
        QCOMPARE(first->indicatorPanes().size(), panes + 1);
        QCOMPARE(second->indicatorPanes().size(), panes);
    }

    void studyEntryOpensTheDialogWhoseOkAttaches()
    {
        QTAChartChart *chart = window->charts()->createChart(QStringLiteral("EUR/USD"), QStringLiteral("m5"));
        QTRY_COMPARE(window->charts()->activeChart(), chart);
        // Read once the window is painted.
        window->show();
        QTRY_VERIFY(!window->form()->menuCustomStudies->actions().isEmpty());
        QAction *entry = nullptr;
        const QList<QAction *> actions = window->form()->menuCustomStudies->actions();
        for (QAction *a : actions)
            if (a->text().remove(QLatin1Char('&')) == QLatin1String("Closes"))
                entry = a;
        QVERIFY(entry);
        const int panes = chart->indicatorPanes().size();
        // Triggering the entry returns at once with the dialog open as a child of the window. The
        // study is attached by accepting it, not by choosing the entry.
        entry->trigger();
        ScriptIndicatorDialog *dialog = window->findChild<ScriptIndicatorDialog *>();
        QVERIFY(dialog);
        // The dialog does not block, and nothing is on the chart before OK.
        QCOMPARE(chart->indicatorPanes().size(), panes);
        static_cast<QDialog *>(dialog)->accept();
        QCOMPARE(chart->indicatorPanes().size(), panes + 1);
        QVERIFY(qobject_cast<ScriptIndicatorPlot *>(chart->indicatorPanes().last()));
    }

    void taLibMenusFollowTheStudiesEntries()
    {
        QMenu *studies = window->form()->menuIndicators;
        // Read once the window is painted.
        window->show();
        QTRY_VERIFY(!window->form()->menuCustomStudies->actions().isEmpty());
        const QList<QAction *> actions = studies->actions();
        // Everything else is counted from the custom studies entry: a separator follows it, then
        // one submenu for each TA-Lib group. With that entry at index 4, the groups would start at
        // index 6.
        const int custom = actions.indexOf(window->form()->menuCustomStudies->menuAction());
        QVERIFY(custom >= 0);
        // value gives null past the end of the list, where at would abort, so a menu that ends too
        // early fails the check in an orderly way.
        QVERIFY(actions.value(custom + 1) && actions.at(custom + 1)->isSeparator());
        TALib taLib;
        TAFuncTreeModel model;
        model.setTALib(&taLib);
        // A model without groups would let the loop below pass without comparing anything, so a
        // minimum is demanded first.
        QVERIFY(model.rowCount() > 5);
        QCOMPARE(actions.size(), custom + 2 + model.rowCount());
        for (int group = 0; group < model.rowCount(); ++group) {
            const QModelIndex groupIndex = model.index(group, 0);
            QMenu *menu = actions.at(custom + 2 + group)->menu();
            QVERIFY(menu);
            // The texts carry the Alt accelerators given to the menu.
            QCOMPARE(menu->title().remove(QLatin1Char('&')), groupIndex.data().toString());
            const QList<QAction *> entries = menu->actions();
            QCOMPARE(entries.size(), model.rowCount(groupIndex));
            for (int row = 0; row < entries.size(); ++row) {
                // Column 1 of the model is the text shown to the user and column 0 the data of the
                // action, the key by which a function such as RSI is found.
                QCOMPARE(entries.at(row)->text().remove(QLatin1Char('&')), model.index(row, 1, groupIndex).data().toString());
                QCOMPARE(entries.at(row)->data().toString(), model.index(row, 0, groupIndex).data().toString());
            }
        }
    }

    void taLibEntryOpensTheFunctionSettings()
    {
        QAction *rsi = nullptr;
        // The window is not shown here, so the TA-Lib submenus have to be there from the start,
        // unlike the custom studies.
        const QList<QAction *> groups = window->form()->menuIndicators->actions();
        for (QAction *group : groups)
            if (group->menu())
                for (QAction *entry : group->menu()->actions())
                    if (entry->data().toString() == QLatin1String("RSI"))
                        rsi = entry;
        QVERIFY(rsi);
        // No settings dialog may exist yet, so the one found after the trigger was opened by it.
        QVERIFY(!window->findChild<IndicatorParameterDialog *>());
        rsi->trigger();
        QVERIFY(window->findChild<IndicatorParameterDialog *>());
    }

    void rescanListsANewScript()
    {
        const QString path = dataDir(QStringLiteral("scripts")) + QStringLiteral("/later.js");
        writeFile(path, "return 3");
        QVERIFY(!texts(window->form()->menuScripts).contains(QStringLiteral("later")));
        window->form()->actionRescan_Scripts_Folder->trigger();
        const QStringList entries = texts(window->form()->menuScripts);
        // The file is removed before the comparisons, since a failing one leaves the function at
        // once and the script would then show up in later tests.
        QFile::remove(path);
        // Each script must be listed exactly once: a rescan that added to the old entries would
        // list "sum" twice.
        QCOMPARE(entries.count(QStringLiteral("later")), 1);
        QCOMPARE(entries.count(QStringLiteral("sum")), 1);
    }

    // Import > Template...: the chosen file lands in the templates folder under its own name and
    // the template menu lists it when it is next opened; a template of that name stays as it was.
    void importTemplateCopiesIntoTheTemplatesFolder()
    {
        Ui::VantorelMainWindow *ui = window->form();
        QVERIFY(ui->actionInstall_Template->isEnabled());
        const QString elsewhere = QDir(vantorel::test::scratchDir()).filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        const QString templates = dataDir(QStringLiteral("templates"));
        writeFile(elsewhere + QStringLiteral("/Swing.ini"), "[chart]\ntype=2\n");
        writeFile(elsewhere + QStringLiteral("/Kept.ini"), "[chart]\ntype=5\n");
        // The installed template and the one to import share a name but differ in content (type 1
        // and type 5), so the last check can tell which one was kept.
        writeFile(templates + QStringLiteral("/Kept.ini"), "[chart]\ntype=1\n");
        // The guard removes the installed files on every way out, including a failed check. It
        // holds the folder by value and so does not depend on other locals.
        auto cleanup = qScopeGuard([templates] {
            QFile::remove(templates + QStringLiteral("/Swing.ini"));
            QFile::remove(templates + QStringLiteral("/Kept.ini"));
        });

        auto listed = [ui] {
            // The menu is never really opened, so the signal that it is about to show is sent by
            // hand to have it list the folder anew.
            emit ui->menuStudyTemplate->aboutToShow();
            return texts(ui->menuStudyTemplate);
        };
        QVERIFY(!listed().contains(QStringLiteral("Swing")));
        FileDialogSeen seen;
        chooseInNextFileDialog(elsewhere + QStringLiteral("/Swing.ini"), &seen);
        ui->actionInstall_Template->trigger();
        QCOMPARE(seen.title, QStringLiteral("Select Template"));
        QCOMPARE(seen.filters, QStringList{QStringLiteral("Vantorel Chart Template (*.ini)")});
        QCOMPARE(seen.folder, QDir(templates).absolutePath());
        QCOMPARE(bytesOf(templates + QStringLiteral("/Swing.ini")), QByteArray("[chart]\ntype=2\n"));
        QCOMPARE(listed().count(QStringLiteral("Swing")), 1);

        // The same name again: the user is told, and the installed template is untouched.
        QString told;
        chooseInNextFileDialog(elsewhere + QStringLiteral("/Kept.ini"), &seen);
        // The zero timer fires no sooner than the event loop's next pass, so the answer to the
        // message box is asked for after the one to the file dialog. Two modal dialogs come in
        // turn here: the choice of the file, then the word that it was not copied.
        QTimer::singleShot(0, [&told] {
            vantorel::test::answerNextModal<QMessageBox>([&told](QMessageBox *box) {
                told = box->text();
                box->accept();
            });
        });
        ui->actionInstall_Template->trigger();
        QVERIFY2(!told.isEmpty(), "no word of the file left in place");
        QCOMPARE(bytesOf(templates + QStringLiteral("/Kept.ini")), QByteArray("[chart]\ntype=1\n"));
    }

    // Import > Watchlist...: any file goes into the watch-lists folder, and an open watch list
    // offers it in its chooser at once.
    void importWatchlistReachesTheOpenWatchList()
    {
        Ui::VantorelMainWindow *ui = window->form();
        QVERIFY(ui->actionInstallWatchlist->isEnabled());
        // The watch list is opened before the import, so its chooser was filled without the new
        // file and has to be brought up to date afterwards.
        ui->actionNew_Watch_List->trigger();
        auto *list = window->findChild<WatchListWidget *>();
        QVERIFY(list);
        const QString elsewhere = QDir(vantorel::test::scratchDir()).filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        writeFile(elsewhere + QStringLiteral("/majors"), "GBP/USD\nUSD/JPY\n");
        const QString installed = dataDir(QStringLiteral("watchlists")) + QStringLiteral("/majors");
        // Removes the installed list however the test ends, so that it does not turn up in the
        // choosers of other tests.
        auto cleanup = qScopeGuard([installed] { QFile::remove(installed); });

        FileDialogSeen seen;
        chooseInNextFileDialog(elsewhere + QStringLiteral("/majors"), &seen);
        ui->actionInstallWatchlist->trigger();
        QCOMPARE(seen.title, QStringLiteral("Select Watchlist"));
        QCOMPARE(seen.folder, QDir(dataDir(QStringLiteral("watchlists"))).absolutePath());
        QCOMPARE(bytesOf(installed), QByteArray("GBP/USD\nUSD/JPY\n"));

        QComboBox *chooser = list->listChooser();
        // The chooser may learn of the new file only through later events, so this polls until the
        // name appears.
        QTRY_VERIFY(chooser->findText(QStringLiteral("majors")) >= 0);
        const int row = chooser->findText(QStringLiteral("majors"));
        chooser->setCurrentIndex(row);
        // Setting the index by code does not emit activated, which combo boxes send only for a
        // user's choice. It is emitted by hand, as picking the row would.
        emit chooser->activated(row);
        QCOMPARE(list->currentListName(), QStringLiteral("majors"));
        // Each line of the file gives one symbol, in the order of the file.
        QCOMPARE(list->symbols(), (QStringList{QStringLiteral("GBP/USD"), QStringLiteral("USD/JPY")}));
    }

private:
    // Made anew by init and deleted by cleanup. A test may replace it, as long as it deletes the
    // old window and stores the new one here.
    VantorelMainWindow *window = nullptr;
};

VANTOREL_TEST_CLASS(tst_MainWindowScripts)
#include "tst_MainWindowScripts.moc"
