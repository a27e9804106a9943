/*
 * Drives the level list from the bare rows up to the preset files on disk. Levels go into the rows
 * with setLevels, are changed through the buttons and menu actions of the widgets, and are read
 * back with levels, so the comparison is with what the row editors hold. The preset tests share
 * one real folder, LevelPreset::folder(), which init empties first, so no test may count on a file
 * left by an earlier one. Preset files come from the dialog, from LevelPreset directly or as raw
 * bytes, and results are checked both in the dialog and in the file.
 */
#include "common/FileSizeLimit.h"
#include "common/TestMain.h"

#include "studies/ColorToolButton.h"
#include "studies/LevelPreset.h"
#include "studies/PenStyleComboBox.h"
#include "studies/PenWidthComboBox.h"
#include "studies/SavePresetDialog.h"
#include "studies/StrokeStyleEditWidget.h"
#include "studies/StyledLevelEditWidget.h"
#include "studies/StyledLevelListEditDialog.h"
#include "studies/StyledLevelListEditWidget.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// The columns of the cleanUp table are stored by metatype, so the vector of levels must be known
// to Qt's type system before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(QVector<StyledLevel>)

namespace {

// The defaults describe a plain level: enabled, one pixel wide, style 1, which is Qt::SolidLine,
// and an invalid QColor, which stands for no colour of its own. Tests that compare whole levels
// need these values to come back from a row unchanged.
StyledLevel level(double value, bool enabled = true, QColor color = QColor(), double width = 1, int style = 1)
{
    StyledLevel l;
    l.value = value;
    l.enabled = enabled;
    l.color = color;
    l.width = width;
    l.style = style;
    return l;
}

// A file that cannot be opened gives the same empty array as an empty file. Comparing the result
// with content that is not empty therefore also proves that the file is there.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failing QVERIFY marks the test as failed but returns only from this helper; the calling test
// goes on. The data is flushed and the file closed when the QFile goes out of scope, so callers
// can read the path straight away.
void writeAll(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

} // namespace

// The level editor of Fibonacci drawings: rows, Clean Up, the use-stroke box and level presets.
class tst_LevelEditor : public QObject
{
    Q_OBJECT

    void clearPresets()
    {
        // Lists plain files only. A directory made inside the preset folder is not removed here,
        // so a test that makes one has to take it away itself, as presetsMenuListsTheFolder does.
        QDir folder(LevelPreset::folder());
        for (const QString &name : folder.entryList(QDir::Files))
            folder.remove(name);
    }

private slots:
    // Qt Test calls this before each test function and again before each row of a data table, so
    // files from a test that stopped halfway do not reach the next one.
    void init() { clearPresets(); }
    void cleanupTestCase() { clearPresets(); }

    void cleanUp_data()
    {
        QTest::addColumn<QVector<StyledLevel>>("levels");
        QTest::addColumn<QVector<StyledLevel>>("expected");
        const QColor red(Qt::red), blue(Qt::blue);
        // The disabled 0.5 stands first in the list and still loses to the enabled one, so the
        // flag counts before the position. What is left is sorted upwards: 0.236, 0.5, 1.
        QTest::newRow("enabled wins over disabled of the same value")
            << QVector<StyledLevel>{level(0.5, false), level(0.5, true), level(0.236), level(1)}
            << QVector<StyledLevel>{level(0.236), level(0.5, true), level(1)};
        // Both levels are enabled and equal in value, so the first one, red, stays. The different
        // colour does not make them two levels.
        QTest::newRow("ties keep list order")
            << QVector<StyledLevel>{level(0.618, true, red), level(0.618, true, blue)}
            << QVector<StyledLevel>{level(0.618, true, red)};
        // With no enabled level to prefer, the first of the two at value 1, the blue one, is kept
        // and the red one goes. A disabled level is not dropped for being disabled: 0 stays too.
        QTest::newRow("all disabled keeps the first")
            << QVector<StyledLevel>{level(1, false, blue), level(0, false), level(1, false, red)}
            << QVector<StyledLevel>{level(0, false), level(1, false, blue)};
        // The order is that of signed numbers, not of distance from zero, so -0.272 comes before
        // 0.
        QTest::newRow("negative and above one") << QVector<StyledLevel>{level(1.618), level(-0.272), level(0)}
                                                << QVector<StyledLevel>{level(-0.272), level(0), level(1.618)};
        QTest::newRow("empty") << QVector<StyledLevel>{} << QVector<StyledLevel>{};
    }

    void cleanUp()
    {
        QFETCH(QVector<StyledLevel>, levels);
        QFETCH(QVector<StyledLevel>, expected);
        QCOMPARE(StyledLevelListEditWidget::cleanedUp(levels), expected);
        // Through the widget the rows come back on screen in the same order.
        StyledLevelListEditWidget list;
        // The levels now pass through the row editors, so flags, colours and numbers have to
        // survive the conversion as well. The first data row puts four rows in and gets three
        // back.
        list.setLevels(levels);
        list.sortLevels();
        QCOMPARE(list.levels(), expected);
    }

    void rowsShowAndReturnTheLevel_data()
    {
        QTest::addColumn<double>("width");
        // The columns shownWidth and returned hold what is left once a level has been through its
        // row. What the editors cannot show is lost when the list is read back.
        QTest::addColumn<double>("shownWidth");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("returned");
        // The row works with whole pen widths: 2.5 is shown as 2 and also comes back as 2.
        QTest::newRow("fraction of a width") << 2.5 << 2.0 << 0.5 << "0.5" << 0.5;
        // A width of 6 has no entry of its own in the combo, and the row settles on 4. Loading and
        // saving such a level therefore changes its width.
        QTest::newRow("width not offered") << 6.0 << 4.0 << 1.0 << "1" << 1.0;
        // The text is shortened to 0.618034, and that shorter number is what the list returns, not
        // the 0.61803398 put in.
        QTest::newRow("six digits") << 1.0 << 1.0 << 0.61803398 << "0.618034" << 0.618034;
        QTest::newRow("thousands unseparated") << 3.0 << 3.0 << 4236.0 << "4236" << 4236.0;
    }

    void rowsShowAndReturnTheLevel()
    {
        QFETCH(double, width);
        QFETCH(double, shownWidth);
        QFETCH(double, value);
        QFETCH(QString, text);
        QFETCH(double, returned);
        StyledLevelListEditWidget list;
        // Fixes the decimal point. With a system locale that uses a comma, the expected text "0.5"
        // would not match.
        list.setLocale(QLocale::c());
        // Disabled, translucent and dashed all differ from the defaults of a new row, so a field
        // that setLevels or levels failed to carry over would show up below.
        list.setLevels({level(value, false, QColor(10, 20, 30, 128), width, Qt::DashLine)});
        QCOMPARE(list.rows().size(), 1);
        StyledLevelEditWidget *row = list.rows().first();
        QCOMPARE(row->valueEdit()->text(), text);
        QVERIFY(!row->enabledBox()->isChecked());
        QCOMPARE(row->strokeEditor()->widthCombo()->currentPenWidth(), int(shownWidth));
        const StyledLevel back = list.levels().first();
        // QCOMPARE allows doubles to differ by about one part in 10^12. The gap between 0.61803398
        // and 0.618034 is about 2e-8, so the shortening is really checked here.
        QCOMPARE(back.value, returned);
        QCOMPARE(back.width, shownWidth);
        QCOMPARE(back.style, int(Qt::DashLine));
        QCOMPARE(back.color, QColor(10, 20, 30, 128));
        QVERIFY(!back.enabled);
    }

    void addedLevelsComeLastAndNotANumberIsZero()
    {
        StyledLevelListEditWidget list;
        // The level already present is red, so a new row that took over its neighbour's colour
        // would fail the isValid check below.
        list.setLevels({level(0.5, true, Qt::red)});
        QTest::mouseClick(list.addButton(), Qt::LeftButton);
        QTest::mouseClick(list.addButton(), Qt::LeftButton);
        const QVector<StyledLevel> levels = list.levels();
        QCOMPARE(levels.size(), 3);
        QCOMPARE(levels.first().value, 0.5);
        for (int i : {1, 2}) {
            QCOMPARE(levels[i].value, 0.0);
            QCOMPARE(levels[i].width, 1.0);
            QCOMPARE(levels[i].style, int(Qt::SolidLine));
            QVERIFY(levels[i].enabled);
            QVERIFY(!levels[i].color.isValid()); // no colour of its own
        }
        // The newest row is shown at the top although it is returned last.
        list.show();
        // The rows() list follows the order of the levels, so last() is the newest row, and a
        // smaller y is higher on screen. The positions mean something only once show has run the
        // layout.
        QVERIFY(list.rows().last()->y() < list.rows().first()->y());
        // A lone minus sign is what stands in the field halfway through typing a negative number.
        // It is no number yet, and the row answers 0 for it.
        list.rows().first()->valueEdit()->setText(QStringLiteral("-"));
        QCOMPARE(list.levels().first().value, 0.0);
    }

    void removeTakesTheRowAtOnce()
    {
        StyledLevelListEditWidget list;
        list.setLevels({level(0.236), level(0.382), level(0.5)});
        // The QPointer turns null when the row is destroyed, which separates the two steps checked
        // below: the row leaves the list at once, the widget itself goes later.
        QPointer<StyledLevelEditWidget> row = list.rows().at(1);
        QTest::mouseClick(row->removeButton(), Qt::LeftButton);
        // An Ok before the next pass of the event loop must not bring it back.
        QCOMPARE(list.levels(), (QVector<StyledLevel>{level(0.236), level(0.5)}));
        // A deferred delete waits for the event loop, which does not run here. Sending these
        // events by hand destroys the removed row now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!row);
        list.removeAllLevels();
        QVERIFY(list.levels().isEmpty());
        QVERIFY(list.rows().isEmpty());
    }

    void moreMenuOffersCleanUpAndRemoveAll()
    {
        StyledLevelListEditWidget list;
        list.setLevels({level(1), level(0.5), level(0.5, false)});
        // The menu is read without being opened, so both actions have to exist from the start,
        // unlike those of the presets menu, which are rebuilt on aboutToShow.
        QMenu *menu = list.moreButton()->menu();
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Clean Up"));
        QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("Remove All"));
        // The actions are picked by position, which the two text checks above have pinned down.
        // Cleaning 1, 0.5 and a disabled 0.5 drops the disabled duplicate and sorts the rest to
        // 0.5, 1.
        menu->actions().at(0)->trigger();
        QCOMPARE(list.levels(), (QVector<StyledLevel>{level(0.5), level(1)}));
        menu->actions().at(1)->trigger();
        QVERIFY(list.levels().isEmpty());
    }

    void useStrokeDisablesEveryRowsStrokeEditor()
    {
        StyledLevelListEditDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Levels"));
        QVERIFY(!dialog.useStrokeColor());
        dialog.setLevels({level(0.5), level(1)});
        dialog.setUseStrokeColor(true);
        for (StyledLevelEditWidget *row : dialog.listWidget()->rows())
            QVERIFY(!row->strokeEditor()->isEnabled());
        // Setting the box must not only reach the rows present at that moment: a row added while
        // it is set has to start with its stroke editor disabled too.
        dialog.listWidget()->addLevel();
        QVERIFY(!dialog.listWidget()->rows().last()->strokeEditor()->isEnabled());
        dialog.setUseStrokeColor(false);
        for (StyledLevelEditWidget *row : dialog.listWidget()->rows())
            QVERIFY(row->strokeEditor()->isEnabled());
    }

    // The preset file: indented, keys sorted, numbers for both flags, version 1.
    void presetJsonRoundTrip()
    {
        StyledLevelListEditDialog dialog;
        // Each level takes another way into the file: a translucent colour is written with an
        // opacity, an opaque one without, and the last level has no colour to write.
        const QVector<StyledLevel> levels{level(0.236, true, QColor(255, 0, 0, 128), 2, Qt::DotLine),
                                          level(0.5, false, QColor(0, 0, 255), 3, Qt::DashLine),
                                          level(0.618)};
        dialog.setLevels(levels);
        QVERIFY(dialog.saveLevelsPreset(QStringLiteral("fib")));
        const QString path = QDir(LevelPreset::folder()).filePath(QStringLiteral("fib.json"));
        const QByteArray data = readAll(path);
        QVERIFY(data.contains("\n    \"levelsPreset\": {\n")); // indented
        QVERIFY(data.indexOf("\"levels\"") < data.indexOf("\"perLineColors\""));
        QVERIFY(data.indexOf("\"perLineColors\"") < data.indexOf("\"version\""));
        QVERIFY(data.indexOf("\"color\"") < data.indexOf("\"enabled\""));
        QVERIFY(!data.contains("true") && !data.contains("false"));
        const QJsonObject preset = QJsonDocument::fromJson(data).object().value("levelsPreset").toObject();
        QCOMPARE(preset.value("version").toInt(), 1);
        // The file stores the opposite of the box: perLineColors is 1 because use-stroke is off in
        // this dialog.
        QCOMPARE(preset.value("perLineColors").toInt(), 1);
        const QJsonArray array = preset.value("levels").toArray();
        QCOMPARE(array.size(), 3);
        // Alpha 128 is stored as the fraction 128 / 255, about 0.502. The tight tolerance allows
        // for floating point error but not for a value rounded to a few digits.
        QVERIFY(std::abs(array[0].toObject().value("opacity").toDouble() - 128 / 255.0) < 1e-9);
        QVERIFY(!array[1].toObject().contains("opacity"));
        QVERIFY(!array[2].toObject().contains("color")); // a level without a colour

        StyledLevelListEditDialog other;
        // The box starts the other way round from the file, so the check after loading passes only
        // if the load really changes it.
        other.setUseStrokeColor(true);
        QVERIFY(other.loadLevelsPreset(path));
        QCOMPARE(other.levels().size(), 3);
        QCOMPARE(other.levels()[0].color, QColor(255, 0, 0, 128));
        QCOMPARE(other.levels()[1], levels[1]);
        QCOMPARE(other.levels()[2].value, 0.618);
        QVERIFY(!other.useStrokeColor());
        QCOMPARE(other.presetName(), QStringLiteral("fib"));
        // A name already ending in .json is not doubled; the same name replaces the file.
        other.setUseStrokeColor(true);
        QVERIFY(other.saveLevelsPreset(QStringLiteral("fib.json")));
        QCOMPARE(QDir(LevelPreset::folder()).entryList(QDir::Files), QStringList{QStringLiteral("fib.json")});
        // The box was set before this second save, so the file now reads false where the first
        // save wrote 1. This tells the new content from the old under the same name.
        QCOMPARE(LevelPreset::readFile(path)->perLineColors, false);
    }

    void presetsThatDoNotLoad_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("version 2") << QByteArray(R"({"levelsPreset": {"version": 2, "levels": []}})")
                                   << "only version 1";
        // A JSON string is not converted to a number, so "1" is refused with the same message as
        // version 2.
        QTest::newRow("version as text") << QByteArray(R"({"levelsPreset": {"version": "1", "levels": []}})")
                                         << "only version 1";
        QTest::newRow("no preset") << QByteArray(R"({"stylePreset": {"version": 1}})") << "no level preset";
        QTest::newRow("no JSON") << QByteArray("levels: 0.5") << "no JSON";
    }

    void presetsThatDoNotLoad()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString path = QDir(LevelPreset::folder()).filePath(QStringLiteral("bad.json"));
        writeAll(path, content);
        StyledLevelListEditDialog dialog;
        // The dialog starts with a level of its own so that a refused file can be seen to change
        // nothing: the rows, the preset name and the box must all stay as they were.
        dialog.setLevels({level(0.5)});
        QString error;
        QVERIFY(!dialog.loadLevelsPreset(path, &error));
        QVERIFY2(error.contains(message), qPrintable(error));
        QCOMPARE(dialog.levels(), QVector<StyledLevel>{level(0.5)});
        QVERIFY(dialog.presetName().isEmpty());
        QVERIFY(!dialog.useStrokeColor());
        // The string still holds the message for bad.json. Finding none.json in it shows that the
        // second failure wrote its own message.
        QVERIFY(!dialog.loadLevelsPreset(QDir(LevelPreset::folder()).filePath(QStringLiteral("none.json")), &error));
        QVERIFY(error.contains(QStringLiteral("none.json")));
    }

    void presetFlagsReadAsNumbers_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("useStroke");
        // The dialog starts with two rows: 1 means that the file's array replaced them, 2 that
        // they were kept.
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("firstEnabled");
        // The JSON value true does not count as the number 1 here, so per-line colours are taken
        // as off and use-stroke comes on. The enabled flag of a level is more lenient and takes a
        // boolean as well as a number.
        QTest::newRow("perLineColors true is no number")
            << QByteArray(R"({"levelsPreset": {"version": 1, "perLineColors": true, "levels": [{"value": 1, "enabled": 1}]}})")
            << true << 1 << true;
        QTest::newRow("enabled true reads as enabled")
            << QByteArray(R"({"levelsPreset": {"version": 1, "perLineColors": 1, "levels": [{"value": 1, "enabled": true}]}})")
            << false << 1 << true;
        QTest::newRow("enabled false reads as disabled")
            << QByteArray(R"({"levelsPreset": {"version": 1, "perLineColors": 1, "levels": [{"value": 1, "enabled": false}]}})")
            << false << 1 << false;
        // Without a levels key the rows are left alone, but the rest of the preset still applies:
        // perLineColors 0 turns use-stroke on.
        QTest::newRow("no level array keeps the rows")
            << QByteArray(R"({"levelsPreset": {"version": 1, "perLineColors": 0}})") << true << 2 << true;
    }

    void presetFlagsReadAsNumbers()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, useStroke);
        QFETCH(int, rows);
        QFETCH(bool, firstEnabled);
        const QString path = QDir(LevelPreset::folder()).filePath(QStringLiteral("flags.json"));
        writeAll(path, content);
        StyledLevelListEditDialog dialog;
        dialog.setLevels({level(0.5), level(0.618)});
        QVERIFY(dialog.loadLevelsPreset(path));
        QCOMPARE(dialog.useStrokeColor(), useStroke);
        QCOMPARE(dialog.levels().size(), rows);
        QCOMPARE(dialog.levels().first().enabled, firstEnabled);
        QCOMPARE(dialog.presetName(), QStringLiteral("flags"));
    }

    // The folder cannot take the save's temporary file next to a name this long: the save
    // fails, says so, and the old preset is still whole.
    void failedSaveLeavesTheOldFile()
    {
        // 250 letters and the five characters of ".json" make 255, the longest file name that
        // common file systems take. The preset itself can exist under this name, but a name with
        // anything added to it cannot.
        const QString name = QString(250, QLatin1Char('f'));
        const QString path = LevelPreset::filePath(name);
        QCOMPARE(QFileInfo(path).fileName().size(), 255);
        LevelPreset old;
        old.levels = {level(0.382)};
        const QByteArray oldContent = old.toJson();
        // Written directly, because the save under test cannot produce a file with a name this
        // long.
        writeAll(path, oldContent);
        StyledLevelListEditDialog dialog;
        dialog.setLevels({level(0.786), level(1.272)});
        QString error;
        QVERIFY(!dialog.saveLevelsPreset(name, &error));
        QVERIFY2(error.contains(QStringLiteral("Cannot write")), qPrintable(error));
        QCOMPARE(readAll(path), oldContent);
        QCOMPARE(QDir(LevelPreset::folder()).entryList(QDir::Files).size(), 1); // no leftovers
    }

    void presetsMenuListsTheFolder()
    {
        // The content is no valid preset, which shows that the menu goes by file names and does
        // not read the files. The text file and the directory made below must not be listed.
        for (const char *name : {"beta.json", "Alpha.json", "a.b.json", "notes.txt"})
            writeAll(QDir(LevelPreset::folder()).filePath(QString::fromLatin1(name)), "{}");
        QDir(LevelPreset::folder()).mkdir(QStringLiteral("folder.json"));
        StyledLevelListEditDialog dialog;
        QMenu *menu = dialog.presetsMenu();
        // Emitting the signal fills the menu as opening it would, without a popup on screen.
        emit menu->aboutToShow();
        QStringList texts;
        for (QAction *action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        // Sorting ignores case; by character code "Alpha" would come before "a". The text stops at
        // the first dot, so a.b.json is shown as "a".
        QCOMPARE(texts, (QStringList{"a", "Alpha", "beta", "-", "&Save Preset..."}));
        // The action carries the full path, since the file name cannot be rebuilt from a shortened
        // text such as "a".
        QCOMPARE(menu->actions().at(1)->data().toString(), QDir(LevelPreset::folder()).absoluteFilePath("Alpha.json"));
        // Rebuilt, not appended to, on every opening.
        emit menu->aboutToShow();
        // Three presets, the separator and the save entry make five; appending to the old entries
        // would give ten.
        QCOMPARE(menu->actions().size(), 5);
        QDir(LevelPreset::folder()).rmdir(QStringLiteral("folder.json"));
    }

    // The disk fills while a preset is saved: the file is as it was, with no file beside it.
    void aPresetCutShortLeavesTheOldFile()
    {
        LevelPreset old;
        old.levels = {level(0.5)};
        const QString path = LevelPreset::filePath(QStringLiteral("kept"));
        QVERIFY(old.writeFile(path));
        const QByteArray before = readAll(path);
        LevelPreset longer;
        for (int i = 0; i < 40; ++i)
            longer.levels.append(level(i / 40.0));
        QString error;
        bool written = true;
        {
            // Eight bytes more than the old file leave room for a start but not for forty levels,
            // so the write breaks off partway. The limit sits in a block of its own and is gone
            // before the checks below.
            vantorel::test::FileSizeLimit limit(before.size() + 8);
            // If the limit could not be set, the write would succeed and the test would say
            // nothing about a cut-off save.
            QVERIFY(limit.isActive());
            written = longer.writeFile(path, &error);
        }
        QVERIFY(!written);
        QVERIFY(!error.isEmpty());
        QCOMPARE(readAll(path), before);
        // Hidden files are listed too, so a leftover temporary file whose name starts with a dot
        // would be found.
        QCOMPARE(QDir(LevelPreset::folder()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path).fileName()});
    }

    // The menu's save asks the name, offering the last preset loaded, selected.
    void saveFromTheMenuAsksTheName()
    {
        LevelPreset preset;
        preset.levels = {level(0.5)};
        QVERIFY(preset.writeFile(LevelPreset::filePath(QStringLiteral("loaded"))));
        StyledLevelListEditDialog dialog;
        QVERIFY(dialog.loadLevelsPreset(LevelPreset::filePath(QStringLiteral("loaded"))));
        // The rows are changed after loading, so the new file must hold what is in the dialog now
        // and not what was loaded.
        dialog.setLevels({level(0.25), level(0.75)});
        dialog.show();
        QString offered;
        // Triggering the save action does not return until the name dialog is closed. The timer
        // therefore has to be set first; it fires inside that dialog's event loop, types the name
        // and accepts.
        QTimer::singleShot(0, &dialog, [&] {
            auto *ask = dialog.findChild<SavePresetDialog *>();
            QVERIFY(ask);
            offered = ask->findChild<QLineEdit *>()->selectedText();
            // The offered name is selected, so the first key replaces it. The validator refuses
            // the slash, which leaves "mylevels", the name looked up below.
            QTest::keyClicks(ask->findChild<QLineEdit *>(), QStringLiteral("my/levels"));
            ask->accept();
        });
        // The actions are made when the menu is about to show; without this signal last() would
        // not be the save entry.
        emit dialog.presetsMenu()->aboutToShow();
        dialog.presetsMenu()->actions().last()->trigger();
        QCOMPARE(offered, QStringLiteral("loaded"));
        const std::optional<LevelPreset> saved = LevelPreset::readFile(LevelPreset::filePath(QStringLiteral("mylevels")));
        QVERIFY(saved);
        QCOMPARE(saved->levels, (QVector<StyledLevel>{level(0.25), level(0.75)}));
        QCOMPARE(dialog.presetName(), QStringLiteral("loaded")); // saving does not rename
    }
};

VANTOREL_TEST_CLASS(tst_LevelEditor)
#include "tst_LevelEditor.moc"
