// The file behind a script editor: Save As asks before it replaces a file, about the name it
// really writes.

#include "common/ModalAnswer.h"
#include "common/TestMain.h"

#include "TestFiles.h"

#include "scripting/ScriptDocument.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace scriptingtest;
using vantorel::test::answerNextModal;

// Each test binds a ScriptDocument to a plain text editor in its own temporary folder, saves
// through saveAs(), and compares the result and the bytes on disk with what the user's answers
// call for. An empty path makes saveAs() ask for a name in a modal dialog, so those tests arm the
// answer before the call. The test that passes a path arms none.
class TestScriptDocument : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }

private slots:
    // Runs before every data row too. Assigning the new folder deletes the previous one, so a
    // keep.js replaced in one row can't reach the next.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>(QDir(vantorel::test::scratchDir()).filePath(QStringLiteral("document-XXXXXX")));
        QVERIFY(m_dir->isValid());
    }

    void saveAsOntoAnExistingName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("replace");
        QTest::newRow("without the suffix, kept") << "keep" << false;
        QTest::newRow("without the suffix, replaced") << "keep" << true;
        QTest::newRow("with the suffix, kept") << "keep.js" << false;
        QTest::newRow("with the suffix, replaced") << "keep.js" << true;
    }

    // The name typed, with ".js" or without, names keep.js that is there: the user is asked
    // about keep.js, and it is replaced only when the answer is yes.
    void saveAsOntoAnExistingName()
    {
        QFETCH(QString, typed);
        QFETCH(bool, replace);
        writeFile(path(QStringLiteral("keep.js")), "old\n");
        QWidget parent;
        auto *editor = new QPlainTextEdit(&parent);
        editor->setPlainText(QStringLiteral("new"));
        // Declared after parent, so it is destroyed before the editor that parent owns.
        ScriptDocument document(editor, &parent);
        document.setFolder(m_dir->path());

        QString asked;
        const QString chosen = path(typed);
        // Armed first because saveAs() doesn't return until its dialogs are closed; asked is
        // filled in meanwhile.
        vantorel::test::answerSaveDialog(chosen, replace, &asked);
        QString error;
        const ScriptDocument::Result result = document.saveAs(QString(), &error);
        QVERIFY2(asked.contains(QStringLiteral("keep.js")), qPrintable(asked));
        QCOMPARE(result, replace ? ScriptDocument::Done : ScriptDocument::Cancelled);
        // The editor holds "new" without a line end, and the save adds one; a refusal leaves the
        // old bytes.
        QCOMPARE(bytesOf(path(QStringLiteral("keep.js"))), replace ? QByteArray("new\n") : QByteArray("old\n"));
        // For the typed name "keep", this catches a save that asks about keep.js but writes the
        // bare name.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("keep"))));
        // The document had no path before, so a cancelled save must leave it empty.
        QCOMPARE(document.filePath(), replace ? path(QStringLiteral("keep.js")) : QString());
    }

    // A new name gets the suffix and no question.
    void saveAsANewName()
    {
        QWidget parent;
        auto *editor = new QPlainTextEdit(&parent);
        editor->setPlainText(QStringLiteral("new"));
        ScriptDocument document(editor, &parent);
        document.setFolder(m_dir->path());
        const QString chosen = path(QStringLiteral("fresh"));
        answerNextModal<QFileDialog>([chosen](QFileDialog *dialog) {
            dialog->selectFile(chosen);
            // accept() is protected in QFileDialog but public in QDialog; being virtual, it still
            // runs the file dialog's own version.
            static_cast<QDialog *>(dialog)->accept();
        });
        QCOMPARE(document.saveAs(QString(), nullptr), ScriptDocument::Done);
        QCOMPARE(bytesOf(path(QStringLiteral("fresh.js"))), QByteArray("new\n"));
        QVERIFY(!QFileInfo::exists(chosen));
    }

    // A file opened under a name without a suffix is saved under that name, not beside it.
    void saveKeepsTheOpenedName()
    {
        writeFile(path(QStringLiteral("notes")), "opened\n");
        // A decoy: if the save added the suffix, this file would be overwritten and the byte check
        // below would fail.
        writeFile(path(QStringLiteral("notes.js")), "another script\n");
        QWidget parent;
        auto *editor = new QPlainTextEdit(&parent);
        ScriptDocument document(editor, &parent);
        QCOMPARE(document.open(path(QStringLiteral("notes")), nullptr), ScriptDocument::Done);
        editor->setPlainText(QStringLiteral("edited"));
        QCOMPARE(document.saveAs(document.filePath(), nullptr), ScriptDocument::Done);
        QCOMPARE(bytesOf(path(QStringLiteral("notes"))), QByteArray("edited\n"));
        QCOMPARE(bytesOf(path(QStringLiteral("notes.js"))), QByteArray("another script\n"));
        QCOMPARE(document.filePath(), path(QStringLiteral("notes")));
    }
};

VANTOREL_TEST_CLASS(TestScriptDocument)
#include "tst_ScriptDocument.moc"
