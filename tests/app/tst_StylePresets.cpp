/*
 * Checks style presets from the file up to the chart. One group of tests writes presets to a
 * temporary folder in the JSON and INI forms, reads them back and compares the parts, and makes
 * sure that a failed write or a bad file changes nothing. Another group goes through the window: a
 * preset file is put in the program's own preset folder and then loaded through the format bar or
 * the Styles menu, so those tests remove their file when they finish. The save dialog is tested by
 * itself. Most file tests start from the preset built by full(), in which no part is left out.
 */
#include "common/FileBytes.h"
#include "common/FileSizeLimit.h"
#include "common/ModalAnswer.h"
#include "common/TestMain.h"

#include "app/FormatBarSync.h"
#include "app/MainWindowCharts.h"
#include "app/MainWindowToolBars.h"
#include "app/VantorelMainWindow.h"
#include "app/VantorelMainWindowForm.h"
#include "chart/QTAChartPlot.h"
#include "chart/drawings/AbstractDrawing.h"
#include "chart/interaction/ChartPaneToolSet.h"
#include "chart/interaction/PlotPicker.h"
#include "chartwindow/QTAChartChart.h"
#include "studies/BrushToolSet.h"
#include "studies/PenToolSet.h"
#include "shell/FileNameValidator.h"
#include "studies/SaveStylePresetDialog.h"
#include "studies/StylePreset.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using drawingobjects::AbstractDrawing;

// Style presets: both file forms, the Styles menu and loading onto the selection.
class tst_StylePresets : public QObject
{
    Q_OBJECT

    static StylePreset full()
    {
        // Each value differs from what a default would give, so a part lost on the way shows up in
        // a comparison. The two extend flags differ from each other so that swapping left and
        // right fails too, and both colours are partly transparent (alpha 128 and 51) so that a
        // lost alpha is noticed.
        StylePreset preset;
        preset.pen = QPen(QBrush(QColor(255, 0, 0, 128)), 5, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
        preset.brush = QBrush(QColor(0, 0, 255, 51), Qt::Dense3Pattern);
        preset.extendLeft = true;
        preset.extendRight = false;
        return preset;
    }

private slots:
    void jsonRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("red.json"));
        QVERIFY(full().writeJsonFile(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        // A line break followed by four spaces occurs only if the document was written in its
        // indented form; the compact form has neither.
        QVERIFY(data.contains("\n    ")); // indented
        // The colour text holds red, green and blue only. The alpha of 128 has to travel apart
        // from it, which is why it is checked separately after reading.
        const QJsonObject stroke = QJsonDocument::fromJson(data).object()["stylePreset"].toObject()["stroke"].toObject();
        QCOMPARE(stroke["color"].toString(), QStringLiteral("#ff0000"));
        const std::optional<StylePreset> read = StylePreset::readFile(path);
        QVERIFY(read);
        // rgb() leaves the alpha out of the comparison; the next check covers it.
        QCOMPARE(read->pen->color().rgb(), QColor(255, 0, 0).rgb());
        QCOMPARE(read->pen->color().alpha(), 128);
        QCOMPARE(read->pen->style(), Qt::DashLine);
        QCOMPARE(read->pen->widthF(), 5.0);
        QCOMPARE(*read->brush, QBrush(QColor(0, 0, 255, 51), Qt::Dense3Pattern));
        QCOMPARE(*read->extendLeft, true);
        QCOMPARE(*read->extendRight, false);
    }

    void iniRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.ini"));
        {
            // The inner block ends the life of the settings object, whose destructor writes
            // pending changes to disk. Without it readFile() below could find no file, or an
            // unfinished one.
            QSettings settings(path, QSettings::IniFormat);
            full().writeIni(settings);
        }
        {
            QSettings settings(path, QSettings::IniFormat);
            // The keys are checked by name, not only by reading back: a renamed key would still
            // survive a round trip but would no longer match files written earlier.
            QCOMPARE(settings.value(QStringLiteral("stylePreset/line/color")).toString(), QStringLiteral("#ff0000"));
            QCOMPARE(settings.value(QStringLiteral("stylePreset/extend/extendL")).toInt(), 1);
        }
        const std::optional<StylePreset> read = StylePreset::readFile(path);
        QVERIFY(read);
        QCOMPARE(read->pen->color().alpha(), 128);
        QCOMPARE(*read->brush, QBrush(QColor(0, 0, 255, 51), Qt::Dense3Pattern));
        QCOMPARE(*read->extendLeft, true);
        QCOMPARE(*read->extendRight, false);
    }

    // A preset saved under the name of an older one replaces it whole: nothing the new one
    // leaves out comes back from the old file.
    void aPresetCutShortLeavesTheOldFile_data()
    {
        QTest::addColumn<bool>("ini");
        QTest::newRow("json") << false;
        QTest::newRow("ini") << true;
    }

    // The disk fills while a preset is written: the file is as it was, with no file beside it.
    void aPresetCutShortLeavesTheOldFile()
    {
        QFETCH(bool, ini);
        QTemporaryDir dir;
        const QString name = ini ? QStringLiteral("red.ini") : QStringLiteral("red.json");
        const QString path = dir.filePath(name);
        // The old content is 20 bytes, below the limit of 48 set later, and is written before that
        // limit exists. It is no valid preset, which does not matter, as only its bytes are
        // compared.
        const QByteArray old(20, 'o');
        writeBytes(path, old);
        bool written = true;
        {
            // Both forms of the full preset need more than 48 bytes, so the write starts and then
            // fails. The result is carried out of the block in a variable, so that the checks run
            // after the limit object is gone.
            vantorel::test::FileSizeLimit limit(48);
            QVERIFY(limit.isActive());
            written = ini ? full().writeIniFile(path) : full().writeJsonFile(path);
        }
        QVERIFY(!written);
        QCOMPARE(bytesOf(path), old);
        // Hidden files are listed too, so a temporary file with a leading dot would also be found.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    void iniFileIsReplacedWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("red.ini"));
        QVERIFY(full().writeIniFile(path));
        // The second preset has a pen only. If it were merged key by key into the existing file,
        // the brush and the extend flags of the first one would still be there when the file is
        // read.
        StylePreset strokeOnly;
        strokeOnly.pen = QPen(Qt::green);
        QVERIFY(strokeOnly.writeIniFile(path));
        const std::optional<StylePreset> read = StylePreset::readFile(path);
        QVERIFY(read);
        QCOMPARE(read->pen->color(), QColor(Qt::green));
        QVERIFY(!read->brush);
        QVERIFY(!read->extendLeft);
        QVERIFY(!read->extendRight);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"red.ini"});
    }

    void partsLeftOutStayOut()
    {
        StylePreset strokeOnly;
        strokeOnly.pen = QPen(Qt::green);
        // toJson() gives the inner object, without the outer "stylePreset" key, so the test wraps
        // it before parsing. It must carry the version itself, as a document without one is
        // refused (see badFilesLoadNothing).
        const QJsonObject json = strokeOnly.toJson();
        QVERIFY(json.contains(QStringLiteral("stroke")));
        QVERIFY(!json.contains(QStringLiteral("fill")));
        QVERIFY(!json.contains(QStringLiteral("extend")));
        const auto read = StylePreset::fromJsonDocument(QJsonDocument(QJsonObject{{"stylePreset", json}}).toJson());
        QVERIFY(read);
        QVERIFY(!read->brush);
        QVERIFY(!read->extendLeft);
    }

    void badFilesLoadNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The stroke is the same, well-formed one in this row and the next, so only the version
        // can be the cause of the refusal.
        QTest::newRow("version 2") << QByteArray("{\"stylePreset\":{\"version\":2,\"stroke\":{\"color\":\"#ff0000\"}}}");
        QTest::newRow("no version") << QByteArray("{\"stylePreset\":{\"stroke\":{\"color\":\"#ff0000\"}}}");
        QTest::newRow("not json") << QByteArray("stroke = red");
        QTest::newRow("empty") << QByteArray();
    }

    void badFilesLoadNothing()
    {
        QFETCH(QByteArray, content);
        QVERIFY(!StylePreset::fromJsonDocument(content));
    }

    // A preset file that cannot be read is refused with the reason; the INI form is checked
    // whole first, as every settings file is (Qt would build a list of 2^31 elements).
    void unreadablePresetFilesSayWhy_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        // The backslashes are doubled so that the file holds the escapes as text. They become
        // bytes only when an INI reader decodes the value.
        const QByteArray huge = "@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)";
        QTest::newRow("INI, huge list in its version")
            << "huge.ini" << QByteArray("[stylePreset]\nversion=" + huge + "\n") << "cannot be read";
        // Here the preset's own group is sound and the bad value lies in a group the preset does
        // not use. The file is still refused, which shows that the check covers the whole file and
        // not just the keys that are read.
        QTest::newRow("INI, huge list beside it")
            << "beside.ini" << QByteArray("[stylePreset]\nversion=1\n[other]\nx=" + huge + "\n") << "cannot be read";
        QTest::newRow("INI, binary") << "binary.ini" << QByteArray("\x89PNG\r\n\x1a\n\0\xff") << "cannot be read";
        // This file is sound INI, so it passes the first check and fails only on its version;
        // hence the other reason.
        QTest::newRow("INI, version 2") << "two.ini" << QByteArray("[stylePreset]\nversion=2\n") << "no style preset";
        // The JSON form has one reason for both cases: text that does not parse and a wrong
        // version both count as holding no style preset.
        QTest::newRow("JSON, not JSON") << "words.json" << QByteArray("stroke = red") << "no style preset";
        QTest::newRow("JSON, version 2")
            << "two.json" << QByteArray("{\"stylePreset\":{\"version\":2}}") << "no style preset";
    }

    void unreadablePresetFilesSayWhy()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        writeBytes(path, content);
        QString error;
        QVERIFY(!StylePreset::readFile(path, &error));
        // The message must name the file as the platform writes paths, so the expected path is
        // converted to native separators as well.
        QVERIFY2(error.contains(reason) && error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
        // A refused file is left byte for byte as it was.
        QCOMPARE(bytesOf(path), content);
    }

    // Chosen from the Styles menu, a preset that cannot be read says why in a box over the
    // window, its name as written.
    void menuSaysWhyAPresetWasNotLoaded()
    {
        auto *window = new VantorelMainWindow(nullptr);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The name contains an HTML tag on purpose: shown as rich text, the tag would vanish from
        // the message and turn the rest bold.
        const QString path = QDir(FormatBarSync::stylePresetFolder()).filePath(QStringLiteral("<b>Zz broken.ini"));
        writeBytes(path, "[stylePreset]\nversion=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n");
        auto *bars = window->findChild<MainWindowToolBars *>();
        const QPen before = bars->penToolSet()->pen();
        QString told;
        Qt::TextFormat format = Qt::AutoText;
        // The answer has to be prepared before the load, because the box is modal and
        // loadStylePreset() does not return until it is closed. Text and format are copied out, as
        // the box may be gone afterwards.
        vantorel::test::answerNextModal<QMessageBox>([&](QMessageBox *box) {
            told = box->text();
            format = box->textFormat();
            box->accept();
        });
        QVERIFY(!window->charts()->formatBar()->loadStylePreset(path));
        // The closing quote directly after "broken" shows that the name is given without its .ini
        // ending.
        QVERIFY2(told.contains(QLatin1String("\"<b>Zz broken\"")) && told.contains(QLatin1String("cannot be read")),
                 qPrintable(told));
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(bars->penToolSet()->pen(), before);
        QFile::remove(path);
        delete window;
        // Objects handed to deleteLater() while the window closed are deleted now, so that none is
        // left over for the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void extendFlagsAreNumbersOnly()
    {
        const auto read = StylePreset::fromJsonDocument(
            "{\"stylePreset\":{\"version\":1,\"extend\":{\"extendL\":true,\"extendR\":2}}}");
        // The document is accepted although one flag has the wrong type; that flag alone falls
        // back to false, while the number 2 counts as set.
        QVERIFY(read);
        QCOMPARE(*read->extendLeft, false); // a JSON true is no number
        QCOMPARE(*read->extendRight, true);
    }

    void nameValidatorRefusesItsTwelveCharacters()
    {
        SaveStylePresetDialog dialog;
        auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("saveAsName"));
        QVERIFY(edit);
        const QString forbidden = FileNameValidator::forbiddenCharacters();
        // An empty set would let the loop below pass without testing anything, so the count is
        // checked first.
        QCOMPARE(forbidden.size(), 12);
        for (const QChar c : forbidden) {
            edit->clear();
            // The forbidden character is typed between allowed ones: for each of them "ab", the
            // character and "c" must leave "abc", so only that key is dropped and typing goes on.
            QTest::keyClicks(edit, QStringLiteral("ab") + c + QStringLiteral("c"));
            QCOMPARE(edit->text(), QStringLiteral("abc"));
        }
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("My style (2) #1"));
        QCOMPARE(edit->text(), QStringLiteral("My style (2) #1"));
        dialog.setNameDialogText(QStringLiteral("Blue"));
        QCOMPARE(dialog.nameDialogText(), QStringLiteral("Blue"));
        // The proposed name is selected whole, so the first key typed replaces it.
        QCOMPARE(edit->selectedText(), QStringLiteral("Blue"));
        QVERIFY(dialog.includeFill() && dialog.includeStroke());
        QVERIFY(!dialog.includeExtendLeft() && !dialog.includeExtendRight());
    }

    void menuListsAndLoadsPresetsOntoTheSelection()
    {
        auto *window = new VantorelMainWindow(nullptr);
        window->resize(1200, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        Ui::VantorelMainWindow *ui = window->form();
        ui->actionNewChart->trigger();
        QTAChartChart *chart = window->charts()->activeChart();
        ui->actionLineTool->trigger();
        // The picker's signal is emitted by hand in place of a drag with the mouse; its two points
        // become the ends of the line.
        emit ChartPaneToolSet::of(chart->pricePane())->picker()->selected(QVector<QPointF>{QPointF(100, 1.1), QPointF(120, 1.101)});
        QCOMPARE(chart->pricePane()->drawings().size(), 1);
        auto *line = dynamic_cast<AbstractDrawing *>(chart->pricePane()->drawings().first());
        // The preset is applied to the selection, so the later checks on the line mean something
        // only if it is selected now.
        QVERIFY(line && line->isSelected());

        const QString folder = FormatBarSync::stylePresetFolder();
        const QString path = QDir(folder).filePath(QStringLiteral("Zz test red.json"));
        QVERIFY(full().writeJsonFile(path));

        auto *bars = window->findChild<MainWindowToolBars *>();
        QMenu *menu = bars->stylesMenu();
        // The menu is not opened, which would need a pop-up; its signal is emitted instead. The
        // file must already exist, as the entry is looked up right after this.
        emit menu->aboutToShow();
        QAction *entry = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == QLatin1String("Zz test red"))
                entry = action;
        QVERIFY(entry);
        QCOMPARE(menu->actions().last()->text(), QStringLiteral("Save Style Preset..."));
        QSignalSpy penSpy(bars->penToolSet(), &PenToolSet::penSelected);
        entry->trigger();
        QCOMPARE(penSpy.count(), 0); // loaded, not announced
        QCOMPARE(bars->penToolSet()->pen().color(), QColor(255, 0, 0, 128));
        // The tool bar's pen and the drawing's pen are checked apart: the preset has to reach
        // both, and the extend flag likewise reaches the check box and the line's options.
        QCOMPARE(line->pen().color(), QColor(255, 0, 0, 128));
        QVERIFY(bars->extendLeftCheckBox()->isChecked());
        QVERIFY(line->drawingOptions() & AbstractDrawing::ExtendLeft);
        QCOMPARE(window->charts()->formatBar()->lastStylePresetName(), QStringLiteral("Zz test red"));
        QFile::remove(path);
        delete window;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// below, after the definition.
VANTOREL_TEST_CLASS(tst_StylePresets)
#include "tst_StylePresets.moc"
