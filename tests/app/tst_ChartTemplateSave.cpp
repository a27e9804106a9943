/*
 * Drives the Save Template action and the loading of chart templates through a main window, and
 * judges them by the files in the templates folder, the menu and the chart's indicator panes. Each
 * test gets a window of its own from init(); cleanup() closes it and empties the folder, so no
 * test meets another's templates. Answers to a dialog are queued before the action that opens it
 * is triggered.
 */
#include "common/FileBytes.h"
#include "common/ModalAnswer.h"
#include "common/TestMain.h"

#include "DrawingWindowFixture.h"
#include "chart/IndicatorPlot.h"
#include "shell/Folders.h"
#include "studies/StudyTemplateSaveDialog.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTimer>

// Save Template asks the name in the template name dialog and lists the new template at once;
// a template that cannot be read leaves the chart as it was.
class tst_ChartTemplateSave : public QObject, protected DrawingWindowFixture
{
    Q_OBJECT

    // Runs Save Template, typing `typed` into the name dialog; false when no dialog opened.
    bool saveTemplate(const QString &typed, bool accept = true)
    {
        bool asked = false;
        // Queued before the trigger so that it runs when events are next handled, be it in a loop
        // of the dialog's own or in processEvents() below. That call also gives the timer its turn
        // before the locals it captures by reference go out of scope.
        QTimer::singleShot(0, window, [&] {
            auto *dialog = window->findChild<StudyTemplateSaveDialog *>();
            if (!dialog)
                return;
            asked = true;
            // Key clicks, unlike setText(), pass through any validator of the line edit, as a
            // user's typing does.
            QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit")), typed);
            // Calls the slot itself instead of clicking a button, so an empty name reaches
            // accept() too.
            accept ? dialog->accept() : dialog->reject();
        });
        ui->actionSave_Template->trigger();
        QCoreApplication::processEvents();
        return asked;
    }

    QStringList menuTexts() const
    {
        QStringList texts;
        for (QAction *action : ui->menuStudyTemplate->actions())
            if (!action->isSeparator())
                texts << action->text().remove(QLatin1Char('&')); // less the Alt accelerators
        return texts;
    }

private slots:
    void init() { QVERIFY(openWindow()); }
    void cleanup()
    {
        closeWindow();
        QDir templates(dataDir(QStringLiteral("templates")));
        for (const QString &name : templates.entryList(QDir::Files))
            templates.remove(name);
    }

    void savesUnderTheTypedName()
    {
        QVERIFY(saveTemplate(QStringLiteral("Tr.e/nd")));
        const QString path = QDir(dataDir(QStringLiteral("templates"))).filePath(QStringLiteral("Trend.ini"));
        QVERIFY(QFile::exists(path)); // "." and "/" were refused as typed
        QVERIFY(menuTexts().contains(QStringLiteral("Trend")));
    }

    // Save Template over the name of an existing template asks, as every Save As does.
    void savingOverATemplateAsks_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("kept") << false;
        QTest::newRow("replaced") << true;
    }
    void savingOverATemplateAsks()
    {
        QFETCH(bool, replace);
        const QString path = QDir(dataDir(QStringLiteral("templates"))).filePath(QStringLiteral("Trend.ini"));
        // Content that can be recognised byte for byte, so a file left alone can be told from one
        // written anew.
        const QByteArray mine("[chart]\nmine=1\n");
        writeBytes(path, mine);
        QString asked;
        QTimer::singleShot(0, window, [&] {
            auto *dialog = window->findChild<StudyTemplateSaveDialog *>();
            // A failure here leaves only the lambda; asked then stays empty and the wait after the
            // trigger fails the test.
            QVERIFY(dialog);
            QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit")), QStringLiteral("Trend"));
            // The question comes once the name dialog has closed.
            vantorel::test::answerNextModal<QMessageBox>([&asked, replace](QMessageBox *box) {
                asked = box->text();
                box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
            });
            dialog->accept();
        });
        ui->actionSave_Template->trigger();
        QTRY_VERIFY(!asked.isEmpty());
        QVERIFY2(asked.contains(QStringLiteral("Trend.ini")), qPrintable(asked));
        // One comparison serves both rows: answered No, the bytes must still equal mine; answered
        // Yes, they must differ.
        QCOMPARE(bytesOf(path) == mine, !replace);
        if (replace)
            QVERIFY(bytesOf(path).contains("[indicators]") || bytesOf(path).contains("[chart]"));
    }

    void cancelOrNoNameSavesNothing()
    {
        // The return values only say that the dialog opened; the empty folder at the end shows
        // that neither call saved anything.
        QVERIFY(saveTemplate(QStringLiteral("Kept out"), false));
        QVERIFY(saveTemplate(QString()));
        QVERIFY(QDir(dataDir(QStringLiteral("templates"))).entryList(QDir::Files).isEmpty());
    }

    void unreadableTemplateLeavesTheChartAlone_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("binary") << QByteArray("[General]\nstudies=\0\x01\x02\xff", 16);
        // The doubled backslashes put the escapes into the file as text, for the INI reader to
        // decode. The closing bracket of the value is left out.
        QTest::newRow("cut inside a value") << QByteArray("[General]\nvalue=@Variant(\\0\\0\\0\\x7f");
        // A stored list claiming more elements than memory holds.
        QTest::newRow("huge list") << QByteArray("[General]\nvalue=@Variant(\\0\\0\\0\\v\\x7f\\xff\\xff\\xff)\n");
    }

    void unreadableTemplateLeavesTheChartAlone()
    {
        QFETCH(QByteArray, content);
        // Gives the chart one pane to lose, so a load that cleared the studies before failing
        // would show in the count.
        ui->actionMACD->trigger();
        QCOMPARE(chart->indicatorPanes().size(), 1);
        const QString path = QDir(dataDir(QStringLiteral("templates"))).filePath(QStringLiteral("Broken.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        // Must come before the load, as it covers only messages still to come. It also fails the
        // test when the warning never appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^MainWindowCharts: Cannot load the template .*Broken\\.ini: ")));
        window->charts()->loadChartTemplate(path);
        QCOMPARE(chart->indicatorPanes().size(), 1);
        QVERIFY2(window->statusBar()->currentMessage().startsWith(QStringLiteral("Cannot load the template")),
                 qPrintable(window->statusBar()->currentMessage()));
        QVERIFY(QFile::exists(path)); // the user's file is left where it is
    }

    // A template that reads whole replaces the chart's studies.
    void readableTemplateReplacesTheStudies()
    {
        ui->actionMACD->trigger();
        QVERIFY(saveTemplate(QStringLiteral("Macd")));
        // Added after the save, so the chart has two panes and the template one. Loading must
        // bring the count back to 1; a load that added to the studies would make it 3.
        ui->actionRelativeStrengthIndex->trigger();
        QCOMPARE(chart->indicatorPanes().size(), 2);
        window->charts()->loadChartTemplate(QDir(dataDir(QStringLiteral("templates"))).filePath(QStringLiteral("Macd.ini")));
        QCOMPARE(chart->indicatorPanes().size(), 1);
        QCOMPARE(chart->indicatorPanes().first()->name(), QStringLiteral("MACD"));
    }
};

VANTOREL_TEST_CLASS(tst_ChartTemplateSave)
#include "tst_ChartTemplateSave.moc"
