#include "common/TestMain.h"

#include "DrawingWindowFixture.h"
#include "shell/Folders.h"
#include "studies/StudyTemplateSaveDialog.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

// Save Template asks the name in the template name dialog and lists the new template at once.
class tst_ChartTemplateSave : public QObject, protected DrawingWindowFixture
{
    Q_OBJECT

    // Runs Save Template, typing `typed` into the name dialog; false when no dialog opened.
    bool saveTemplate(const QString &typed, bool accept = true)
    {
        bool asked = false;
        QTimer::singleShot(0, window, [&] {
            auto *dialog = window->findChild<StudyTemplateSaveDialog *>();
            if (!dialog)
                return;
            asked = true;
            QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit")), typed);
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

    void cancelOrNoNameSavesNothing()
    {
        QVERIFY(saveTemplate(QStringLiteral("Kept out"), false));
        QVERIFY(saveTemplate(QString()));
        QVERIFY(QDir(dataDir(QStringLiteral("templates"))).entryList(QDir::Files).isEmpty());
    }
};

VANTOREL_TEST_CLASS(tst_ChartTemplateSave)
#include "tst_ChartTemplateSave.moc"
