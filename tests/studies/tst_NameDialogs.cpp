/*
 * Runs three name dialogs through their common base NameDialog, so that the same checks of form,
 * pre-filled name and refused characters apply to each. The kind column of a data table decides
 * which dialog make builds. Keys and pastes go into the line edit, where the FileNameValidator
 * decides what stays, and the outcome is read from the edit or from nameDialogText. The last two
 * tests deal with a single dialog each: the saveAs signal of the template dialog and the default
 * choices of the style preset dialog.
 */
#include "common/TestMain.h"

#include "shell/FileNameValidator.h"
#include "studies/SavePresetDialog.h"
#include "studies/SaveStylePresetDialog.h"
#include "studies/StudyTemplateSaveDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// The dialogs that ask the name a preset or template is saved under, and their one validator.
class tst_NameDialogs : public QObject
{
    Q_OBJECT

    static std::unique_ptr<NameDialog> make(const QString &kind)
    {
        if (kind == QLatin1String("level preset"))
            return std::make_unique<SavePresetDialog>();
        if (kind == QLatin1String("style preset"))
            return std::make_unique<SaveStylePresetDialog>();
        // Any other text ends here, so a mistyped kind in a data table would quietly test the
        // template dialog.
        return std::make_unique<StudyTemplateSaveDialog>();
    }

private slots:
    void forms_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("label");
        // Object name of the line edit, which differs between the dialogs. The form test finds the
        // edit by it, so renaming the widget breaks the lookup.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QSize>("size");
        QTest::newRow("level preset") << "level preset" << "Save Preset As" << "Preset Name:" << "saveAsName"
                                      << QSize(500, 150);
        QTest::newRow("style preset") << "style preset" << "Save Style Preset As" << "Style Name:" << "saveAsName"
                                      << QSize(500, 226);
        QTest::newRow("chart template") << "chart template" << "Save Study Template As" << "Save As:" << "lineEdit"
                                        << QSize(500, 150);
    }

    void forms()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, label);
        QFETCH(QString, edit);
        QFETCH(QSize, size);
        std::unique_ptr<NameDialog> dialog = make(kind);
        QCOMPARE(dialog->windowTitle(), title);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("label"))->text(), label);
        QCOMPARE(dialog->size(), size);
        auto *line = dialog->findChild<QLineEdit *>(edit);
        QVERIFY(line);
        QVERIFY(qobject_cast<const FileNameValidator *>(line->validator()));
        // A pre-filled name is selected: the first key typed replaces it.
        dialog->setNameDialogText(QStringLiteral("Old name"));
        QCOMPARE(line->selectedText(), QStringLiteral("Old name"));
        QTest::keyClicks(line, QStringLiteral("N"));
        QCOMPARE(dialog->nameDialogText(), QStringLiteral("N"));
    }

    void refusesEachForbiddenCharacter_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QChar>("character");
        const QString forbidden = QStringLiteral("\\./:*?\"<>|[]");
        // The set is written out by hand and compared first, so a change in the validator is
        // noticed here. Twelve characters in three dialogs give 36 data rows.
        QCOMPARE(FileNameValidator::forbiddenCharacters(), forbidden);
        for (const char *kind : {"level preset", "style preset", "chart template"})
            for (const QChar c : forbidden)
                QTest::addRow("%s %c", kind, c.toLatin1()) << QString::fromLatin1(kind) << c;
    }

    void refusesEachForbiddenCharacter()
    {
        QFETCH(QString, kind);
        QFETCH(QChar, character);
        std::unique_ptr<NameDialog> dialog = make(kind);
        auto *line = dialog->findChild<QLineEdit *>();
        // The refused key leaves "ab" standing and does not block the next one, so the "c" still
        // arrives.
        QTest::keyClicks(line, QStringLiteral("ab") + character + QStringLiteral("c"));
        QCOMPARE(line->text(), QStringLiteral("abc"));
        QVERIFY(!FileNameValidator::isValidName(QStringLiteral("ab") + character));
        // A run of forbidden characters turns into a single underscore: "a::b" becomes "a_b", not
        // "a__b".
        QCOMPARE(FileNameValidator::cleanedName(QStringLiteral("a") + character + character + QStringLiteral("b")),
                 QStringLiteral("a_b"));
    }

    void acceptsOtherNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("letters, digits, spaces") << "Fib 2024 levels";
        QTest::newRow("brackets and signs") << "My style (2) #1 {x} & 50% - ok!";
        QTest::newRow("non-Latin") << QString::fromUtf8("Уровни 黄金");
    }

    void acceptsOtherNames()
    {
        QFETCH(QString, name);
        SavePresetDialog dialog;
        auto *line = dialog.findChild<QLineEdit *>();
        // QLineEdit::insert goes through the validator, whereas setText does not; setting the text
        // would prove nothing here.
        line->insert(name); // as typed or pasted, through the validator
        QCOMPARE(dialog.nameDialogText(), name);
        QVERIFY(FileNameValidator::isValidName(name));
        QCOMPARE(FileNameValidator::cleanedName(name), name);
        // The empty name holds no forbidden character and is still not valid.
        QVERIFY(!FileNameValidator::isValidName(QString()));
    }

    void pasteWithAForbiddenCharacterIsRefusedWhole()
    {
        SavePresetDialog dialog;
        auto *line = dialog.findChild<QLineEdit *>();
        QTest::keyClicks(line, QStringLiteral("ok"));
        // A paste is judged as one piece: the colon rejects the whole text, and nothing like
        // "okClevels" is left. Typed key by key, only the colon would be dropped.
        QApplication::clipboard()->setText(QStringLiteral("C:levels"));
        line->paste();
        QCOMPARE(line->text(), QStringLiteral("ok"));
        // The refused paste leaves the edit usable, and the next text is added at the cursor.
        QApplication::clipboard()->setText(QStringLiteral(" more"));
        line->paste();
        QCOMPARE(line->text(), QStringLiteral("ok more"));
    }

    void templateDialogAnnouncesOnlyANameGiven()
    {
        StudyTemplateSaveDialog dialog;
        QSignalSpy saveAs(&dialog, &StudyTemplateSaveDialog::saveAs);
        // With no name the dialog still closes as accepted but sends no saveAs. A caller has to
        // act on the signal, not on the result code.
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(saveAs.count(), 0);
        dialog.setNameDialogText(QStringLiteral("Trend"));
        dialog.accept();
        QCOMPARE(saveAs.count(), 1);
        QCOMPARE(saveAs.first().first().toString(), QStringLiteral("Trend"));
    }

    void stylePresetDialogDefaults()
    {
        SaveStylePresetDialog dialog;
        QVERIFY(dialog.includeFill() && dialog.includeStroke());
        QVERIFY(!dialog.includeExtendLeft() && !dialog.includeExtendRight());
        // Disabling one extend choice must leave the other enabled.
        dialog.setExtendLeftEnabled(false);
        QVERIFY(!dialog.isExtendLeftEnabled() && dialog.isExtendRightEnabled());
    }
};

VANTOREL_TEST_CLASS(tst_NameDialogs)
#include "tst_NameDialogs.moc"
