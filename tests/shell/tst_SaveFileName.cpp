/*
 * Checks how a save dialog's answer becomes a file name: the suffix is taken from a filter's text,
 * and a name already in use is given back only after a yes. The dialog tests share one pattern.
 * Each first arranges the answer to a modal dialog and only then calls ask, which does not return
 * until that dialog is closed. What comes back is compared with a path in a temporary folder of
 * the test's own, so no test depends on files left by another.
 */
#include "common/FileBytes.h"
#include "common/ModalAnswer.h"
#include "common/TestMain.h"

#include "shell/SaveFileName.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using vantorel::test::answerNextModal;

namespace {

// The order matters: aNameThatExists starts on PNG and reaches JPG with a single Down key, so JPG
// has to stay directly after PNG.
const QStringList kFilters{QStringLiteral("PNG (*.png)"), QStringLiteral("JPG (*.jpg)"), QStringLiteral("PDF (*.pdf)")};

} // namespace

class tst_SaveFileName : public QObject
{
    Q_OBJECT

private slots:
    // Where a filter lists several patterns the first one decides, so "*.jpg *.jpeg" gives "jpg".
    // A bare wildcard, or a filter with no pattern in brackets, gives an empty suffix.
    void suffixOfAFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("one pattern") << "PNG (*.png)" << "png";
        QTest::newRow("two patterns") << "JPEG (*.jpg *.jpeg)" << "jpg";
        QTest::newRow("any file") << "All files (*)" << "";
        QTest::newRow("any suffix") << "All (*.*)" << "";
        QTest::newRow("no pattern") << "Pictures" << "";
    }

    void suffixOfAFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QString, suffix);
        QCOMPARE(SaveFileName::suffixOf(filter), suffix);
    }

    void aNameThatExists_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("replace");
        // An empty entry means that no name may come back, which is the case in each row answered
        // with no.
        QTest::addColumn<QString>("expected");
        QTest::newRow("without the suffix, kept") << "PNG (*.png)" << "keep" << false << "";
        QTest::newRow("without the suffix, replaced") << "PNG (*.png)" << "keep" << true << "keep.png";
        QTest::newRow("with the suffix, kept") << "PNG (*.png)" << "keep.png" << false << "";
        QTest::newRow("with the suffix, replaced") << "PNG (*.png)" << "keep.png" << true << "keep.png";
        QTest::newRow("another type chosen, kept") << "JPG (*.jpg)" << "keep" << false << "";
        QTest::newRow("another type chosen, replaced") << "JPG (*.jpg)" << "keep" << true << "keep.jpg";
    }

    // The name typed, with the suffix or without, names a file that is there: the user is asked
    // about that file, and it is named only when the answer is yes.
    void aNameThatExists()
    {
        QFETCH(QString, filter);
        QFETCH(QString, typed);
        QFETCH(bool, replace);
        QFETCH(QString, expected);
        QTemporaryDir dir(QDir(vantorel::test::scratchDir()).filePath(QStringLiteral("name-XXXXXX")));
        // Both files exist, so a question comes up whichever suffix is added; only the file named
        // in it shows that the chosen type was used.
        writeBytes(dir.filePath(QStringLiteral("keep.png")), "old");
        writeBytes(dir.filePath(QStringLiteral("keep.jpg")), "old");

        QString asked;
        const QString chosen = dir.filePath(typed);
        vantorel::test::answerSaveDialog(chosen, replace, &asked, [filter](QFileDialog *dialog) {
            // As the user picks a type: the next one in the list.
            if (filter != dialog->selectedNameFilter()) {
                auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
                // On failure this leaves the lambda only; the test body still runs its own checks.
                QVERIFY(types);
                QTest::keyClick(types, Qt::Key_Down);
                QCOMPARE(dialog->selectedNameFilter(), filter);
            }
        });
        const QString name = SaveFileName::ask(nullptr, QStringLiteral("Export To"), dir.filePath(QStringLiteral("a.png")),
                                               kFilters, QStringLiteral("PNG (*.png)"));
        QVERIFY2(asked.contains(filter.startsWith(QLatin1String("JPG")) ? QStringLiteral("keep.jpg") : QStringLiteral("keep.png")),
                 qPrintable(asked));
        QCOMPARE(name, expected.isEmpty() ? QString() : dir.filePath(expected));
        // Even after a yes the old bytes remain, because ask only names the file and writing is
        // left to the caller.
        QCOMPARE(bytesOf(dir.filePath(QStringLiteral("keep.png"))), QByteArray("old"));
    }

    // A new name gets the chosen type's suffix and no question.
    void aNewName()
    {
        QTemporaryDir dir(QDir(vantorel::test::scratchDir()).filePath(QStringLiteral("name-XXXXXX")));
        QString asked;
        // The answer prepared is no, so an unexpected question would also show up in the text
        // collected in asked.
        vantorel::test::answerSaveDialog(dir.filePath(QStringLiteral("eurusd")), false, &asked);
        const QString name = SaveFileName::ask(nullptr, QStringLiteral("Export To"), dir.filePath(QStringLiteral("a.png")),
                                               kFilters, QStringLiteral("PNG (*.png)"));
        QCOMPARE(name, dir.filePath(QStringLiteral("eurusd.png")));
        QCOMPARE(asked, QString());
    }

    void cancelled()
    {
        answerNextModal<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); });
        QCOMPARE(SaveFileName::ask(nullptr, QStringLiteral("Export To"), QString(), kFilters), QString());
    }
};

VANTOREL_TEST_CLASS(tst_SaveFileName)
#include "tst_SaveFileName.moc"
