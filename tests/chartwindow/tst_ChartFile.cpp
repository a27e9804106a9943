/*
 * Writes chart files and templates, reads them into other charts and compares keys, chart
 * properties and splitter states. The usual path is a chart set up by calls or a file set key by
 * key, then ChartStudyReader with a ChartStudyFactory, a save by ChartFile, and keysOf() on the
 * result. Many tests are about studies the factory cannot make: the chart holds them as
 * KeptChartStudy, writes them back in their places and saves a height for their panes. In those
 * tests, script files put into a temporary folder or taken out of it decide whether a study can be
 * made.
 */
#include "common/FileBytes.h"
#include "common/FileSizeLimit.h"
#include "common/TestMain.h"

#include "ChartFileKeys.h"
#include "ChartFixture.h"
#include "ProbeStudy.h"
#include "session/LogRecorder.h"
#include "chart/CandlePlot.h"
#include "chart/MacdPlot.h"
#include "chart/RelativeStrengthIndexPlot.h"
#include "chartwindow/AtomicSettingsFile.h"
#include "chartwindow/ChartFile.h"
#include "chartwindow/ChartSplitter.h"
#include "chartwindow/ChartStudyFactory.h"
#include "chartwindow/ChartStudyReader.h"
#include "chartwindow/ChartStudyRecord.h"
#include "chartwindow/DataTipWidget.h"
#include "chartwindow/KeptChartStudy.h"
#include "shell/LinkSymbol.h"
#include "shell/SettingsFileCheck.h"
#include "studies/IndicatorAttributes.h"
#include "studies/TaLibIndicatorPlot.h"

#include <QAction>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <qwt_plot_textlabel.h>
#include <qwt_scale_div.h>

#include <functional>
#include <numeric>

namespace {

// Probe studies by name: "Probe" panes and "ProbeO" overlays, as a chart file's reader makes them.
ChartStudyFactory probeFactory()
{
    ChartStudyFactory factory;
    factory.setBuiltIn(QStringLiteral("Probe"), [] { return new ProbeStudy(QStringLiteral("Probe")); });
    factory.setBuiltIn(QStringLiteral("ProbeO"), [] { return new ProbeStudy(QStringLiteral("ProbeO"), true); });
    return factory;
}

// A script study as the application makes one from its file: named after the file, drawn over
// the prices when its name says so.
class ScriptProbe : public ProbeStudy
{
public:
    // The file name decides the kind: "over.js" becomes an overlay and "pane.js" a study with its
    // own pane. The base class gets the file name as the study's name, so a saved study can be
    // matched to its file again.
    explicit ScriptProbe(const QString &fileName)
        : ProbeStudy(fileName, fileName.startsWith(QLatin1String("over")))
    {
    }
    // The type goes into the file beside the name. Without this override the study would be saved
    // with the type ProbeStudy gives, and the next read would not look for a script.
    QString type() const override { return QStringLiteral("js"); }
};

// The probe studies, and script studies from the files of `folder`; the records the script
// studies were made from go to `made`.
ChartStudyFactory scriptFactory(const QString &folder, QVector<ChartStudyRecord> *made)
{
    // Starts from the built-in probes, so one file can mix studies that can be made with scripts
    // that may be missing. The folder is looked at when a study is created, not here: tests add
    // and remove script files after making the factory.
    ChartStudyFactory factory = probeFactory();
    factory.setScriptFolders({folder});
    // The creator keeps the pointer `made`, so the vector must live as long as the factory is
    // used. An empty vector afterwards proves that no script study was made; its records show with
    // which settings the others were.
    factory.setScriptCreator([made](const QString &path, const ChartStudyRecord &record) -> IndicatorPlot * {
        made->append(record);
        return new ScriptProbe(QFileInfo(path).fileName());
    });
    return factory;
}

// The keys of `keys` below `prefix`, with the prefix taken off.
QMap<QString, QString> below(const QMap<QString, QString> &keys, const QString &prefix)
{
    // For example "overlays/001/pens/000/color" below "overlays/001/" becomes "pens/000/color",
    // which lets the same group of two files be compared. With no key under the prefix the map is
    // empty, and two empty maps are equal; a caller that compares has to check for that first.
    QMap<QString, QString> found;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        if (it.key().startsWith(prefix))
            found.insert(it.key().mid(prefix.size()), it.value());
    return found;
}

// A study group with every setting a file keeps.
void writeScriptStudy(QSettings &settings, const QString &group, const QString &name)
{
    // One parameter has a padded number as its key (002) and one a name (mode).
    // studiesWithoutTheirScriptsAreKept() checks the values one by one on the record the script
    // creator receives, so a value changed here must be changed there.
    settings.beginGroup(group);
    settings.setValue(QStringLiteral("name"), name);
    settings.setValue(QStringLiteral("type"), QStringLiteral("js"));
    settings.setValue(QStringLiteral("priceSource"), 4);
    settings.setValue(QStringLiteral("levels"), QStringLiteral("30,70"));
    settings.setValue(QStringLiteral("displayDigits"), 3);
    settings.setValue(QStringLiteral("yMax"), 90.5);
    settings.setValue(QStringLiteral("yMin"), 9.5);
    settings.setValue(QStringLiteral("barsOffset"), 2);
    settings.setValue(QStringLiteral("parameters/002"), 21);
    settings.setValue(QStringLiteral("parameters/mode"), QStringLiteral("fast"));
    settings.setValue(QStringLiteral("pens/000/color"), QStringLiteral("#123456"));
    settings.setValue(QStringLiteral("pens/000/width"), 4);
    settings.setValue(QStringLiteral("pens/001/color"), QStringLiteral("#654321"));
    settings.setValue(QStringLiteral("pens/001/width"), 1);
    settings.endGroup();
}

// A canvas text label in the drawings group `group`.
void writeNote(QSettings &settings, const QString &group, const QString &text)
{
    settings.setValue(group + QStringLiteral("/rtti"), 15);
    settings.setValue(group + QStringLiteral("/p1"), QPointF(40, 30));
    settings.setValue(group + QStringLiteral("/text"), text);
}

// Follows the order of the pane's drawings and passes over items that are no text labels. An empty
// list therefore means that there are no notes, not that there are no drawings.
QStringList notesOf(QTAChartPlot *pane)
{
    QStringList texts;
    for (QwtPlotItem *item : pane->drawings())
        if (auto *label = dynamic_cast<QwtPlotTextLabel *>(item))
            texts << label->text().text();
    return texts;
}

QStringList namesOf(const QVector<IndicatorPlot *> &studies)
{
    QStringList names;
    for (const IndicatorPlot *study : studies)
        names << study->name();
    return names;
}

// The heights of a splitter state, as QSplitter writes them: the price pane's first.
QList<int> heightsOf(const QByteArray &state)
{
    // QSplitter::saveState() is a QDataStream with a magic number and a version before the list of
    // sizes; both are read just to get past them, and what follows the list is left unread. An
    // empty state gives an empty list.
    QDataStream in(state);
    qint32 magic = 0, version = 0;
    QList<int> heights;
    in >> magic >> version >> heights;
    return heights;
}

} // namespace

// Chart files and templates: what is written, what is read back, and how files are replaced.
class tst_ChartFile : public QObject
{
    Q_OBJECT

private slots:
    void settingsCutShortLeaveTheOldFile_data()
    {
        // 60 keys make 4018 bytes, which fit into Qt's buffer, and 600 make 40698, which do not,
        // so the large file can fail while it is written and the small one gives no such sign. A
        // room of 140 bytes is 8 + 2 * 66: a file cut there is still well formed and merely lacks
        // keys, so reading it would not show the loss.
        QTest::addColumn<int>("keys");
        QTest::addColumn<int>("room");
        // Qt keeps up to 16 KiB before it writes: a smaller file is cut short without an error.
        QTest::newRow("small file, cut in a line") << 60 << 1000;
        // "[chart]\n", then key0 and key1 (sorted first), 66 bytes each.
        QTest::newRow("small file, cut at a line end") << 60 << 140;
        QTest::newRow("small file, nothing written") << 60 << 0;
        QTest::newRow("large file") << 600 << 20000;
    }

    // The disk fills while a chart file is written anew: the file is as it was, with no file
    // beside it.
    void settingsCutShortLeaveTheOldFile()
    {
        QFETCH(int, keys);
        QFETCH(int, room);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("001eurusd-m5.chart"));
        const QByteArray old("[chart]\nsymbol=EUR/USD\n");
        writeBytes(path, old);
        QString error;
        // `written` starts as true, so the check below passes only if commit() itself returned
        // false.
        bool written = true;
        {
            AtomicSettingsFile file(path);
            QVERIFY(file.settings());
            for (int i = 0; i < keys; ++i)
                file.settings()->setValue(QStringLiteral("chart/key%1").arg(i), QString(60, QLatin1Char('v')));
            // The limit is set after the values are in memory and ends with the scope, so it bears
            // on the commit alone; it holds for the whole process and would otherwise hit later
            // writes too. isActive() makes sure that it took hold, as without it the commit could
            // succeed.
            vantorel::test::FileSizeLimit limit{rlim_t(room)};
            QVERIFY(limit.isActive());
            written = file.commit(&error);
        }
        QVERIFY(!written);
        QVERIFY2(error.contains(QStringLiteral("001eurusd-m5.chart")), qPrintable(error));
        QCOMPARE(bytesOf(path), old);
        // Hidden and system entries are listed too, because a scratch file with a leading dot
        // would not be in a plain listing. The list is taken after `file` has been destroyed, so
        // what its destructor removes is gone by then.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{QStringLiteral("001eurusd-m5.chart")});
    }

    // The parts are joined as prefix, symbol, "-", interval and ".chart". The symbol is put in
    // lower case and loses its slash, the interval keeps its case, and a dot in the symbol stays.
    // With an empty prefix the name starts with the symbol.
    void fileName()
    {
        QCOMPARE(ChartFile::workspaceFileName(QStringLiteral("/w"), QStringLiteral("003"), QStringLiteral("EUR/USD"),
                                              QStringLiteral("H1")),
                 QStringLiteral("/w/003eurusd-H1.chart"));
        QCOMPARE(ChartFile::workspaceFileName(QStringLiteral("/w"), QString(), QStringLiteral("XAU/USD.x"),
                                              QStringLiteral("M1")),
                 QStringLiteral("/w/xauusd.x-M1.chart"));
    }

    // Every field that goes into the file name passes the same rule: a separator in the interval
    // (an imported chart file can carry one) would send the file into a folder that is not there.
    void fieldsGiveOneFileNameInTheFolder_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QString>("name");
        // Two replacements are at work: slashes and backslashes are dropped, while a colon, star,
        // question mark or line break becomes an underscore. The dots of "../../x" may stay, since
        // without separators "....x" is part of a plain name.
        QTest::newRow("slash in the interval") << "EUR/USD" << "m5/x" << "002eurusd-m5x.chart";
        QTest::newRow("backslash in the interval") << "EUR/USD" << "m5\\x" << "002eurusd-m5x.chart";
        QTest::newRow("climbing interval") << "EUR/USD" << "../../x" << "002eurusd-....x.chart";
        QTest::newRow("backslash in the symbol") << "EUR\\USD" << "H1" << "002eurusd-H1.chart";
        QTest::newRow("colon and star") << "A:B*C" << "H1?" << "002a_b_c-H1_.chart";
        QTest::newRow("control character") << "EUR/USD" << QString("H\n1") << "002eurusd-H_1.chart";
    }
    void fieldsGiveOneFileNameInTheFolder()
    {
        QFETCH(QString, symbol);
        QFETCH(QString, interval);
        QFETCH(QString, name);
        const QString path = ChartFile::workspaceFileName(QStringLiteral("/w"), QStringLiteral("002"), symbol, interval);
        QCOMPARE(path, QStringLiteral("/w/") + name);
        // path() is the part before the last separator; it equals the folder only if no separator
        // got into the name.
        QCOMPARE(QFileInfo(path).path(), QStringLiteral("/w"));
    }

    // A symbol or interval too long for a file name gives a name of bounded length, the same on
    // every save and apart from another long symbol's, however alike they begin.
    void longNamesAreBounded()
    {
        // The two symbols are alike for 100000 letters and differ after that, so names cut at a
        // set length would collide. The name has to take in something computed from the whole
        // symbol, and computed the same way each time, or a second save would make a second file.
        const QString common(100000, QLatin1Char('X'));
        const QString usd = ChartFile::workspaceFileName(QStringLiteral("/w"), QStringLiteral("001"),
                                                         common + QStringLiteral("/USD"), QStringLiteral("H1"));
        const QString eur = ChartFile::workspaceFileName(QStringLiteral("/w"), QStringLiteral("001"),
                                                         common + QStringLiteral("/EUR"), QStringLiteral("H1"));
        const QString interval = ChartFile::workspaceFileName(QStringLiteral("/w"), QStringLiteral("001"),
                                                              QStringLiteral("EUR/USD"), common);
        QVERIFY(usd != eur);
        QCOMPARE(ChartFile::workspaceFileName(QStringLiteral("/w"), QStringLiteral("001"),
                                              common + QStringLiteral("/USD"), QStringLiteral("H1")),
                 usd);
        // 135 bytes and a prefix of eight make the 143. The size is taken in UTF-8, since the
        // limit is one of bytes and not of characters.
        for (const QString &path : {usd, eur, interval}) {
            const QString name = QFileInfo(path).fileName();
            // Room within the 143 bytes some file systems allow, with the scratch file's prefix.
            QVERIFY2(name.toUtf8().size() <= 135, qPrintable(name));
            QVERIFY(path.startsWith(QStringLiteral("/w/001")));
            QVERIFY(name.endsWith(QStringLiteral(".chart")));
        }
        // The beginning of the long symbol stays readable, in lower case; the long interval is cut
        // after seven letters, keeps its case and has a "~" after them. What follows the readable
        // part is not laid down here.
        QVERIFY(usd.startsWith(QStringLiteral("/w/001xxxxxxxxxx")));
        QVERIFY(usd.endsWith(QStringLiteral("-H1.chart")));
        QVERIFY(interval.startsWith(QStringLiteral("/w/001eurusd-XXXXXXX~")));
        // A long symbol of real use keeps the name it always had.
        const QString real = QStringLiteral("Germany 40 Cash Index (per point) / Euro, Q4 rolling contract");
        // Within the limit the plain rule holds: lower case, the slash removed, and blanks,
        // brackets and the comma left as they are. If the shortening took hold of this name, a
        // chart already saved under the plain one would get a second file at its next save.
        QString expected = real.toLower();
        expected.remove(QLatin1Char('/'));
        QCOMPARE(ChartFile::workspaceFileName(QStringLiteral("/w"), QStringLiteral("002"), real, QStringLiteral("M1")),
                 QStringLiteral("/w/002") + expected + QStringLiteral("-M1.chart"));
    }

    void longSymbolChartIsWritten()
    {
        // The name is shortened, but the key chart/symbol has the whole symbol, 100004 characters,
        // so the chart can be opened from the file though the name no longer tells it.
        ChartFixture f;
        QTemporaryDir dir;
        const QString symbol = QString(100000, QLatin1Char('Z')) + QStringLiteral("/USD");
        auto chart = f.makeChart(symbol, QStringLiteral("H1"));
        QString error;
        QVERIFY2(ChartFile::writeToWorkspace(chart.get(), dir.path(), QStringLiteral("001"), &error),
                 qPrintable(error));
        const QStringList written = QDir(dir.path()).entryList({QStringLiteral("*.chart")}, QDir::Files);
        QCOMPARE(written.size(), 1);
        const QSettings file(dir.filePath(written.first()), QSettings::IniFormat);
        QCOMPARE(file.value(QStringLiteral("chart/symbol")).toString(), symbol);
        // Written again: the same file, replaced.
        QVERIFY(ChartFile::writeToWorkspace(chart.get(), dir.path(), QStringLiteral("001"), &error));
        // The second listing includes hidden files and must equal the first: no other chart file
        // and nothing left over from the replacement.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), written);
    }

    void parameterKeys_data()
    {
        // A number is padded to three digits, so that keys sorted as text follow the numbers up to
        // 999. Slash and backslash are encoded because QSettings would take them for group
        // separators. The percent sign is encoded as well: without that, a parameter named "50%2F"
        // would be read back as "50/".
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("number") << "2" << "002";
        QTest::newRow("long number") << "1234" << "1234";
        QTest::newRow("short name") << "n" << "n";
        QTest::newRow("name") << "period" << "period";
        QTest::newRow("slash") << "a/b" << "a%2Fb";
        QTest::newRow("backslash") << "a\\b" << "a%5Cb";
        QTest::newRow("percent") << "50%2F" << "50%252F";
    }

    void parameterKeys()
    {
        QFETCH(QString, name);
        QFETCH(QString, key);
        // Both directions are checked with the same row: the key made from a name must give
        // exactly that name again, so "002" comes back as "2".
        QCOMPARE(ChartStudyRecord::parameterKey(name), key);
        QCOMPARE(ChartStudyRecord::parameterName(key), name);
    }

    void studyRecordRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("study.ini"));
        // The parameters are given out of order (2, n, a/b, 10) and with values of several types,
        // to show what a file does to them: the numbered ones come back first, 2 before 10, and a
        // value is compared as text because a number in an INI file is read back as a string.
        ChartStudyRecord r;
        r.name = QStringLiteral("BBANDS");
        r.type = QStringLiteral("talib");
        r.priceSource = 4;
        r.levels = QStringLiteral("20,80");
        r.displayDigits = QStringLiteral("5");
        r.yMax = QStringLiteral("100");
        r.yMin = QStringLiteral("0");
        r.barsOffset = 3;
        r.parameters = {{QStringLiteral("2"), 20}, {QStringLiteral("n"), 5}, {QStringLiteral("a/b"), 1.5},
                        {QStringLiteral("10"), QStringLiteral("x")}};
        r.pens = {QPen(QColor(255, 0, 0, 100), 3), QPen(Qt::blue, 1)};
        {
            QSettings settings(path, QSettings::IniFormat);
            // The record reads and writes keys relative to the group that is open, so the caller
            // opens and closes it and thereby chooses the place, here 000.
            settings.beginGroup(QStringLiteral("000"));
            r.write(settings);
            settings.endGroup();
        }
        QSettings settings(path, QSettings::IniFormat);
        QVERIFY(!settings.childGroups().contains(QStringLiteral("a")));
        settings.beginGroup(QStringLiteral("000"));
        const ChartStudyRecord back = ChartStudyRecord::read(settings);
        QCOMPARE(back.name, r.name);
        QCOMPARE(back.type, r.type);
        QCOMPARE(back.priceSource, 4);
        QCOMPARE(back.levels, r.levels);
        QCOMPARE(back.displayDigits, QStringLiteral("5"));
        QCOMPARE(back.yMax.toDouble(), 100.0);
        QCOMPARE(back.barsOffset, 3);
        QCOMPARE(back.parameters.size(), 4);
        // Numbered parameters first, in number order, each value kept.
        QCOMPARE(back.parameters.at(0).name, QStringLiteral("2"));
        QCOMPARE(back.parameters.at(0).value.toString(), QStringLiteral("20"));
        QCOMPARE(back.parameters.at(1).name, QStringLiteral("10"));
        QStringList names;
        for (const auto &p : back.parameters)
            names << p.name;
        QVERIFY(names.contains(QStringLiteral("n")));
        QVERIFY(names.contains(QStringLiteral("a/b")));
        // Pens come back opaque, width kept.
        QCOMPARE(back.pens.size(), 2);
        // The colour had alpha 100. QColor(255, 0, 0) has alpha 255, so this comparison fails if
        // the transparency comes back.
        QCOMPARE(back.pens.at(0).color(), QColor(255, 0, 0));
        QCOMPARE(back.pens.at(0).width(), 3);
    }

    void missingPenValues()
    {
        // A pen counts when either of its keys is there: pen 000 has a width alone and takes red
        // as its colour, pen 001 has a colour alone and takes the width 2. Dropping an incomplete
        // pen would move the ones after it to other places in the list.
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("000/name"), QStringLiteral("X"));
        settings.setValue(QStringLiteral("000/pens/000/width"), 4);
        settings.setValue(QStringLiteral("000/pens/001/color"), QStringLiteral("#00ff00"));
        settings.beginGroup(QStringLiteral("000"));
        const ChartStudyRecord r = ChartStudyRecord::read(settings);
        QCOMPARE(r.pens.size(), 2);
        QCOMPARE(r.pens.at(0).color(), QColor(Qt::red));
        QCOMPARE(r.pens.at(0).width(), 4);
        QCOMPARE(r.pens.at(1).width(), 2);
    }

    void groupsInNumberOrder()
    {
        // QSettings lists child groups sorted as text, where 1000, 1001 and 1500 stand before 999.
        // orderedChildGroups() has to sort by number, and the group whose name is no number comes
        // last.
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("g.ini")), QSettings::IniFormat);
        for (int i : {0, 1, 2, 10, 999, 1000, 1001, 1500})
            settings.setValue(ChartStudyRecord::groupName(i) + QStringLiteral("/x"), i);
        settings.setValue(QStringLiteral("other/x"), 1);
        QCOMPARE(ChartStudyRecord::orderedChildGroups(settings),
                 (QStringList{QStringLiteral("000"), QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("010"),
                              QStringLiteral("999"), QStringLiteral("1000"), QStringLiteral("1001"),
                              QStringLiteral("1500"), QStringLiteral("other")}));
    }

    void scriptNamesAreBareFileNames_data()
    {
        // For the parent and subfolder rows a trend.js does exist at the place the name points to,
        // so it is not a missing file that stops them; the name itself is turned down because it
        // is no bare file name.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::newRow("bare") << "trend.js" << true;
        QTest::newRow("parent") << "../trend.js" << false;
        QTest::newRow("absolute") << "/tmp/trend.js" << false;
        QTest::newRow("subfolder") << "sub/trend.js" << false;
        QTest::newRow("backslash") << "..\\trend.js" << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("missing") << "nothere.js" << false;
    }

    void scriptNamesAreBareFileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, found);
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("user/sub"));
        QDir(dir.path()).mkpath(QStringLiteral("shared"));
        // Four files with the same name: one in each script folder, one beside the folders and one
        // in a subfolder. They may be empty, since the creator below looks at the path and not at
        // the content.
        for (const char *file : {"trend.js", "user/trend.js", "user/sub/trend.js", "shared/trend.js"}) {
            QFile f(dir.filePath(QString::fromLatin1(file)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        ChartStudyFactory factory;
        factory.setScriptFolders({dir.filePath(QStringLiteral("shared")), dir.filePath(QStringLiteral("user"))});
        QString created;
        // Notes the path and makes no study. If the name is turned down the creator is not called
        // and `created` stays null, which is what the rows with found = false expect. For the bare
        // name the path must be the one in `user`, the later of the two folders, though `shared`
        // has the file as well.
        factory.setScriptCreator([&](const QString &path, const ChartStudyRecord &) -> IndicatorPlot * {
            created = path;
            return nullptr;
        });
        ChartStudyRecord record;
        record.name = name;
        record.type = QStringLiteral("js");
        factory.create(record);
        // The last folder holding the file wins; nothing outside the folders is ever reached.
        QCOMPARE(created, found ? dir.filePath(QStringLiteral("user/trend.js")) : QString());
    }

    // Changes many properties of a chart, saves it, reads the file into a second chart and saves
    // that one: the two files must have equal keys. The checks in between show that the second
    // chart really took the values over, so the files are not alike merely because both leave
    // something out.
    void chartFileRoundTrip()
    {
        ChartFixture f;
        QTemporaryDir dir;
        ChartStudyFactory factory = probeFactory();
        auto chart = f.makeChart(QStringLiteral("EUR/USD"), QStringLiteral("H1"));
        chart->resize(800, 600);
        chart->show();
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 300, 3600000));
        chart->setShowStudiesTabbed(true);
        chart->addIndicator(new ProbeStudy(QStringLiteral("Probe")));
        chart->addIndicator(new ProbeStudy(QStringLiteral("Probe")));
        chart->addOverlayIndicator(new ProbeStudy(QStringLiteral("ProbeO"), true));
        chart->addOverlayIndicator(new ProbeStudy(QStringLiteral("ProbeO"), true));
        // Choosing the ask side makes the chart ask for its bars anew; the answer after it loads
        // the bars for that side, so the settings below are made on a loaded chart.
        chart->askAction()->trigger();
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 300, 3600000));
        chart->setIntervalChannel(3);
        chart->setShowGrid(false);
        chart->setShowSessionBreaks(true);
        chart->setShowCountdown(true);
        chart->setShowLegend(true);
        chart->setShowWatermark(true);
        chart->setShowDataTips(0);
        chart->applyTimeZoneId("UTC");
        chart->setChartType(Vantorel::OHLC);
        chart->pricePane()->setChartShiftEnabled(true);
        chart->pricePane()->setChartShiftAmount(12);
        chart->pricePane()->setAxisScaleType(Vantorel::Logarithmic);
        chart->pricePane()->setEnsureLastVisible(false);
        chart->showToolbarAction()->setChecked(true);
        QFont font;
        font.setPointSize(12);
        chart->setAxisFont(QwtPlot::xBottom, font);
        QVERIFY(ChartFile::writeToWorkspace(chart.get(), dir.path(), QStringLiteral("001")));
        const QString first = dir.filePath(QStringLiteral("001eurusd-H1.chart"));
        QVERIFY(QFile::exists(first));

        const QMap<QString, QString> written = keysOf(first);
        QCOMPARE(written.value(QStringLiteral("chart/dataFeed")), QStringLiteral("Haverlund"));
        QCOMPARE(written.value(QStringLiteral("chart/bidAskSide")), QStringLiteral("1"));
        QCOMPARE(written.value(QStringLiteral("chart/intervalLink")), QStringLiteral("3"));
        QCOMPARE(written.value(QStringLiteral("display/timeZone")), QStringLiteral("UTC"));
        QCOMPARE(written.value(QStringLiteral("display/sessionBreak")), QStringLiteral("1"));
        QCOMPARE(written.value(QStringLiteral("indicators/001/name")), QStringLiteral("Probe"));
        QCOMPARE(written.value(QStringLiteral("overlays/001/name")), QStringLiteral("ProbeO"));
        QCOMPARE(written.value(QStringLiteral("indicators/000/parameters/period")), QStringLiteral("1"));
        QCOMPARE(written.value(QStringLiteral("toolbar")), QStringLiteral("true"));

        // Read back as the workspace does: a chart made for the file's symbol and interval.
        QSettings in(first, QSettings::IniFormat);
        auto copy = f.makeChart(in.value(QStringLiteral("chart/symbol")).toString(),
                                in.value(QStringLiteral("chart/interval")).toString());
        copy->setIntervalChannel(in.value(QStringLiteral("chart/intervalLink")).toInt());
        // The second chart has the same size as the first, because the file holds values that come
        // from the layout; another size could change them with nothing wrong in the reader.
        copy->resize(800, 600);
        copy->show();
        QVERIFY(QTest::qWaitForWindowExposed(copy.get()));
        // No bars are handed to this chart after it is made: the position, the studies and the
        // rest have to come from the file, and the second save must not need the bars either.
        ChartStudyReader::readChartFile(in, copy.get(), factory);
        QVERIFY(copy->showStudiesTabbed());
        QCOMPARE(copy->indicatorPanes().size(), 2);
        QCOMPARE(copy->overlayIndicators().size(), 2);
        QVERIFY(copy->askAction()->isChecked());
        QCOMPARE(copy->candleStream()->bidAskSide(), AskSide);
        QCOMPARE(copy->showDataTips(), 0);
        QCOMPARE(copy->pricePane()->timeSpec(), Qt::UTC);
        QCOMPARE(copy->chartType(), Vantorel::OHLC);
        QCOMPARE(copy->axisFont(QwtPlot::xBottom).pointSize(), 12);
        QVERIFY(copy->toolBar()->isVisibleTo(copy.get()));
        QCOMPARE(copy->leftPos(), chart->leftPos());

        QVERIFY(ChartFile::writeToWorkspace(copy.get(), dir.path(), QStringLiteral("002")));
        const QString difference = firstDifference(keysOf(dir.filePath(QStringLiteral("002eurusd-H1.chart"))), written);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // Every saved property set away from its default: the file holds exactly the keys listed
    // here with those values, a chart read from it has them, and writes the same file again.
    // A key lost by both the writer and the reader fails here.
    void everySavedPropertyRoundTrips()
    {
        ChartFixture f;
        QTemporaryDir dir;
        ChartStudyFactory factory;
        QWidget frame;
        // The chart sits in a window inside a frame, as the window's place and size are saved:
        // (37, 23) is its position within the frame and 820 by 610 its size. Both widgets are
        // declared before the chart, so the chart is destroyed first at the end of the test and
        // its parent does not delete it a second time.
        QWidget window(&frame);
        auto chart = f.makeChart(QStringLiteral("GBP/USD"), QStringLiteral("H1"));
        chart->setParent(&window);
        window.move(37, 23);
        window.resize(820, 610);
        frame.resize(1000, 800);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 300, 3600000));

        // Gives a pane and an overlay the same settings. fixedAxis decides whether the axis bounds
        // are set to 5 and 95; the overlay leaves them unset, and its yMin and yMax in the list
        // below are checked for being there but not for a value. Parameter "0" ends up under the
        // key parameters/000 and the pen's colour as #123456.
        auto study = [](const QString &function, const QString &levels, bool fixedAxis) {
            auto *attributes = new hvta::IndicatorAttributes;
            if (fixedAxis) {
                attributes->setYMin(QStringLiteral("5"));
                attributes->setYMax(QStringLiteral("95"));
            }
            attributes->setParameters({{QStringLiteral("0"), 21}});
            attributes->setPriceSource(Vantorel::PriceOpen);
            attributes->setLevels(levels);
            attributes->setDisplayDigits(QStringLiteral("3"));
            attributes->setBarsOffset(2);
            attributes->setPens({QVariant::fromValue(QPen(QColor(0x12, 0x34, 0x56), 4))});
            return new TaLibIndicatorPlot(function, attributes);
        };
        chart->setShowStudiesTabbed(true);
        chart->addIndicator(study(QStringLiteral("RSI"), QStringLiteral("25,75"), true));
        chart->addOverlayIndicator(study(QStringLiteral("SMA"), QStringLiteral("1.2"), false));
        QCoreApplication::processEvents();

        // The change of side and the change of the weekend setting each lead to a new request for
        // bars, so each is followed by its own answer.
        chart->midAction()->trigger();
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 300, 3600000));
        chart->candleStream()->setShowWeekendData(true);
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 300, 3600000));
        chart->linkSymbol()->setChannel(2);
        chart->setIntervalChannel(3);
        QFont timeFont, priceFont;
        timeFont.setPointSize(13);
        priceFont.setPointSize(11);
        priceFont.setBold(true);
        chart->setAxisFont(QwtPlot::xBottom, timeFont);
        chart->setAxisFont(QwtPlot::yRight, priceFont);
        chart->setChartType(Vantorel::OHLC);
        chart->pricePane()->setChartShiftEnabled(true);
        chart->pricePane()->setChartShiftAmount(12);
        chart->pricePane()->setAxisScaleType(Vantorel::Logarithmic);
        chart->setShowDataTips(0);
        chart->setShowGrid(false);
        chart->setShowSessionBreaks(true);
        chart->setShowCountdown(true);
        chart->setShowLegend(true);
        chart->setShowWatermark(true);
        chart->applyColorScheme(ColorScheme(3));
        chart->applyTimeZoneId("UTC");
        chart->pricePane()->setEnsureLastVisible(false);
        // Automatic scaling is switched off and the axis given 1.05 to 1.25; the three values are
        // the keys plot/autoScale, plot/lower and plot/upper in the list below.
        chart->pricePane()->setAutoScale(false);
        chart->pricePane()->setAxisScale(QwtPlot::yRight, 1.05, 1.25);
        chart->candleStream()->setDisplayDigits(3);
        // The left edge is set in milliseconds, 100 hours before the base time, and saved in
        // seconds: the expected plot/leftPos is this value divided by 1000.
        chart->setLeftPos(double(ChartFixture::baseTime() - 100 * 3600000LL));
        chart->splitter()->setSizes({500, 110});
        chart->showToolbarAction()->setChecked(true);
        QCoreApplication::processEvents();
        QVERIFY(ChartFile::writeToWorkspace(chart.get(), dir.path(), QStringLiteral("001")));
        const QString first = dir.filePath(QStringLiteral("001gbpusd-H1.chart"));
        const QMap<QString, QString> written = keysOf(first);

        // Every key the file holds; a value where it is plain text, "*" for typed values.
        const QMap<QString, QString> expected{
            {QStringLiteral("chart/dataFeed"), QStringLiteral("Haverlund")},
            {QStringLiteral("chart/symbol"), QStringLiteral("GBP/USD")},
            {QStringLiteral("chart/interval"), QStringLiteral("H1")},
            {QStringLiteral("chart/bidAskSide"), QStringLiteral("2")},
            {QStringLiteral("chart/showWeekendData"), QStringLiteral("1")},
            {QStringLiteral("chart/symbolLink"), QStringLiteral("2")},
            {QStringLiteral("chart/intervalLink"), QStringLiteral("3")},
            {QStringLiteral("chart/timeScale/font"), timeFont.toString()},
            {QStringLiteral("chart/priceScale/font"), priceFont.toString()},
            {QStringLiteral("window/pos"), QStringLiteral("*")},
            {QStringLiteral("window/size"), QStringLiteral("*")},
            {QStringLiteral("chart/chartType"), QString::number(int(Vantorel::OHLC))},
            {QStringLiteral("chart/stackStudies"), QStringLiteral("true")},
            {QStringLiteral("chart/shift"), QStringLiteral("true")},
            {QStringLiteral("chart/barWidth"), QStringLiteral("*")},
            {QStringLiteral("scaling/type"), QStringLiteral("1")},
            {QStringLiteral("margins/right"), QStringLiteral("12")},
            {QStringLiteral("display/dataTips"), QStringLiteral("false")},
            {QStringLiteral("display/grid"), QStringLiteral("false")},
            {QStringLiteral("display/sessionBreak"), QStringLiteral("1")},
            {QStringLiteral("display/countdown"), QStringLiteral("1")},
            {QStringLiteral("display/legend"), QStringLiteral("true")},
            {QStringLiteral("display/watermark"), QStringLiteral("true")},
            {QStringLiteral("display/style"), QStringLiteral("3")},
            {QStringLiteral("display/timeZone"), QStringLiteral("UTC")},
            {QStringLiteral("behavior/trackRight"), QStringLiteral("false")},
            {QStringLiteral("plot/autoScale"), QStringLiteral("false")},
            {QStringLiteral("plot/lower"), QStringLiteral("1.05")},
            {QStringLiteral("plot/upper"), QStringLiteral("1.25")},
            {QStringLiteral("plot/displayDigits"), QStringLiteral("3")},
            {QStringLiteral("plot/leftPos"), QString::number((ChartFixture::baseTime() - 100 * 3600000LL) / 1000)},
            {QStringLiteral("splitterSizes"), QStringLiteral("*")},
            {QStringLiteral("toolbar"), QStringLiteral("true")},
            {QStringLiteral("indicators/000/name"), QStringLiteral("RSI")},
            {QStringLiteral("indicators/000/type"), QStringLiteral("talib")},
            {QStringLiteral("indicators/000/priceSource"), QStringLiteral("1")},
            {QStringLiteral("indicators/000/levels"), QStringLiteral("25,75")},
            {QStringLiteral("indicators/000/displayDigits"), QStringLiteral("3")},
            {QStringLiteral("indicators/000/yMax"), QStringLiteral("95")},
            {QStringLiteral("indicators/000/yMin"), QStringLiteral("5")},
            {QStringLiteral("indicators/000/barsOffset"), QStringLiteral("2")},
            {QStringLiteral("indicators/000/parameters/000"), QStringLiteral("21")},
            {QStringLiteral("indicators/000/pens/000/color"), QStringLiteral("#123456")},
            {QStringLiteral("indicators/000/pens/000/width"), QStringLiteral("4")},
            {QStringLiteral("overlays/000/name"), QStringLiteral("SMA")},
            {QStringLiteral("overlays/000/type"), QStringLiteral("talib")},
            {QStringLiteral("overlays/000/priceSource"), QStringLiteral("1")},
            {QStringLiteral("overlays/000/levels"), QStringLiteral("1.2")},
            {QStringLiteral("overlays/000/displayDigits"), QStringLiteral("3")},
            {QStringLiteral("overlays/000/yMax"), QStringLiteral("*")},
            {QStringLiteral("overlays/000/yMin"), QStringLiteral("*")},
            {QStringLiteral("overlays/000/barsOffset"), QStringLiteral("2")},
            {QStringLiteral("overlays/000/parameters/000"), QStringLiteral("21")},
            {QStringLiteral("overlays/000/pens/000/color"), QStringLiteral("#123456")},
            {QStringLiteral("overlays/000/pens/000/width"), QStringLiteral("4")},
        };
        // The comparison of names goes both ways. A key the writer stops writing shows up as
        // missing, and one it starts to write as not listed, so whoever adds a saved property has
        // to add it to the list above and set it in this test.
        QStringList missing, extra;
        for (const QString &key : expected.keys())
            if (!written.contains(key))
                missing << key;
        for (const QString &key : written.keys())
            if (!expected.contains(key))
                extra << key;
        QVERIFY2(missing.isEmpty() && extra.isEmpty(),
                 qPrintable(QStringLiteral("missing: %1; not listed: %2").arg(missing.join(' '), extra.join(' '))));
        // Keys marked "*" are passed over here. The window's place and size are checked on the
        // second chart instead, and all of the marked keys again when the two files are compared.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            if (it.value() != QLatin1String("*"))
                QVERIFY2(written.value(it.key()) == it.value(),
                         qPrintable(QStringLiteral("%1: %2").arg(it.key(), written.value(it.key()))));

        // Read back as the workspace does: a chart made for the file's symbol, interval and
        // channels, in its own sub-window.
        QSettings in(first, QSettings::IniFormat);
        // Declared before the chart it will hold, for the same reason as the first window. It is
        // given no place or size here, so (37, 23) and 820 by 610 have to come from the file.
        QWidget copyWindow(&frame);
        auto copy = f.makeChart(in.value(QStringLiteral("chart/symbol")).toString(),
                                in.value(QStringLiteral("chart/interval")).toString());
        copy->setParent(&copyWindow);
        copy->linkSymbol()->setChannel(in.value(QStringLiteral("chart/symbolLink")).toInt());
        copy->setIntervalChannel(in.value(QStringLiteral("chart/intervalLink")).toInt());
        copy->applyColorScheme(ColorScheme(3)); // the scheme is the application's, never the file's
        copyWindow.show();
        // Three steps that must keep this order: the answer to the new chart's own request, the
        // reading, and another answer, because the side and the weekend setting from the file make
        // the chart ask again.
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 300, 3600000));
        ChartStudyReader::readChartFile(in, copy.get(), factory);
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 300, 3600000));
        QCoreApplication::processEvents();
        QCOMPARE(copyWindow.pos(), QPoint(37, 23));
        QCOMPARE(copyWindow.size(), QSize(820, 610));
        QVERIFY(copy->candleStream()->showWeekendData());
        QCOMPARE(copy->candleStream()->bidAskSide(), MidSide);
        QVERIFY(copy->midAction()->isChecked());
        QCOMPARE(copy->axisFont(QwtPlot::yRight).toString(), priceFont.toString());
        QVERIFY(!copy->pricePane()->autoScale());
        QCOMPARE(copy->candleStream()->displayDigits(), 3);
        QCOMPARE(copy->indicatorPanes().size(), 1);
        QCOMPARE(copy->overlayIndicators().size(), 1);
        QCOMPARE(copy->indicatorPanes().first()->barsOffset(), 2);
        QCOMPARE(copy->leftPos(), chart->leftPos());

        QVERIFY(ChartFile::writeToWorkspace(copy.get(), dir.path(), QStringLiteral("002")));
        const QString difference = firstDifference(keysOf(dir.filePath(QStringLiteral("002gbpusd-H1.chart"))), written);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // A template is written with three studies and again, to the same path, with two. Setting keys
    // in the existing file would leave group 002 standing, as QSettings removes nothing by itself;
    // the file has to be made anew.
    void rewritingReplacesTheFile()
    {
        ChartFixture f;
        QTemporaryDir dir;
        auto chart = f.makeChart();
        chart->addIndicator(new ProbeStudy);
        chart->addIndicator(new ProbeStudy);
        chart->addIndicator(new ProbeStudy);
        const QString path = dir.filePath(QStringLiteral("t.ini"));
        QVERIFY(ChartFile::writeTemplateFile(chart.get(), path));
        chart->removeIndicator(chart->indicatorPanes().last());
        QVERIFY(ChartFile::writeTemplateFile(chart.get(), path));
        QSettings settings(path, QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("indicators"));
        // The third study of the earlier file does not come back.
        QCOMPARE(settings.childGroups(), (QStringList{QStringLiteral("000"), QStringLiteral("001")}));
        // No scratch file is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("t.ini")});
    }

    // The first write, to a good folder, shows that the chart as such can be saved. The second
    // goes below /proc, where no folder can be made, and has to return false and put a text into
    // `error`.
    void failedWriteIsReported()
    {
        ChartFixture f;
        QTemporaryDir dir;
        auto chart = f.makeChart();
        QVERIFY(ChartFile::writeToWorkspace(chart.get(), dir.path(), QStringLiteral("001")));
        QString error;
        QVERIFY(!ChartFile::writeToWorkspace(chart.get(), QStringLiteral("/proc/no-such-workspace"), QString(), &error));
        QVERIFY(!error.isEmpty());
    }

    // The template's two panes and one overlay take the place of the three MACD panes. Side,
    // toolbar and left position are not in a template and stay as set; falling back to defaults
    // for them would bring the bid side back and, with it, a new request for bars.
    void templateReplacesStudiesAndKeepsWhatItLacks()
    {
        ChartFixture f;
        QTemporaryDir dir;
        ChartStudyFactory factory = probeFactory();
        auto source = f.makeChart();
        source->addIndicator(new ProbeStudy(QStringLiteral("Probe")));
        source->addIndicator(new ProbeStudy(QStringLiteral("Probe")));
        source->addOverlayIndicator(new ProbeStudy(QStringLiteral("ProbeO"), true));
        source->setShowLegend(true);
        source->setChartType(Vantorel::Line);
        const QString path = dir.filePath(QStringLiteral("Trend.ini"));
        QVERIFY(ChartFile::writeTemplateFile(source.get(), path));

        auto chart = f.makeChart();
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 100));
        for (int i = 0; i < 3; ++i)
            chart->addIndicator(new MacdPlot);
        chart->askAction()->trigger();
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 100));
        chart->showToolbarAction()->setChecked(true);
        chart->setLeftPos(1.5e12);
        // Counted right before the template is applied, after the answers above, so that a request
        // made by applying it shows as a difference.
        const int requests = f.handler.requests.size();
        QSettings settings(path, QSettings::IniFormat);
        ChartStudyReader::applyTemplate(settings, chart.get(), factory);
        QCOMPARE(chart->indicatorPanes().size(), 2);
        QCOMPARE(chart->indicatorPanes().first()->name(), QStringLiteral("Probe"));
        QCOMPARE(chart->overlayIndicators().size(), 1);
        QVERIFY(chart->showLegend());
        QCOMPARE(chart->chartType(), Vantorel::Line);
        // Keys a template does not have stay as they were: no reload on the Bid side.
        QVERIFY(chart->askAction()->isChecked());
        QCOMPARE(chart->candleStream()->bidAskSide(), AskSide);
        QCOMPARE(f.handler.requests.size(), requests);
        QVERIFY(chart->toolBar()->isVisibleTo(chart.get()));
        QCOMPARE(chart->leftPos(), 1.5e12);
    }

    // A chart read from a file but never shown (a workspace's chart behind a maximized one) keeps
    // the bar width it was given: its hidden layout is no measure of its zoom.
    void barWidthOfAChartNotYetShown_data()
    {
        // A width the chart does not accept is not moved to the nearest bound but replaced by the
        // default: 0.119 and 1000 both become DefaultBarWidth.
        QTest::addColumn<double>("given");
        QTest::addColumn<double>("written");
        QTest::newRow("seven") << 7.0 << 7.0;
        QTest::newRow("eleven") << 11.0 << 11.0;
        QTest::newRow("too narrow") << 0.119 << double(CandlePlot::DefaultBarWidth);
        QTest::newRow("too wide") << 1000.0 << double(CandlePlot::DefaultBarWidth);
    }
    // The chart has a size and bars, but show() is not called. A width worked out from the hidden
    // layout would depend on the 800 pixels and the bars in them and not be the 7 or 11 that was
    // given.
    void barWidthOfAChartNotYetShown()
    {
        QFETCH(double, given);
        QFETCH(double, written);
        ChartFixture f;
        QTemporaryDir dir;
        auto chart = f.makeChart(QStringLiteral("EUR/USD"), QStringLiteral("H1"));
        chart->resize(800, 600);
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 300, 3600000));
        chart->setInitialBarWidth(given);
        QVERIFY(ChartFile::writeToWorkspace(chart.get(), dir.path(), QStringLiteral("001")));
        QSettings saved(dir.filePath(QStringLiteral("001eurusd-H1.chart")), QSettings::IniFormat);
        QCOMPARE(saved.value(QStringLiteral("chart/barWidth")).toDouble(), written);
    }

    void earlySettings_data()
    {
        // Of the rows, 1 and 5 digits are taken. Zero, six, a negative number and a text, which
        // converts to 0, leave the 4 the chart starts with.
        QTest::addColumn<QString>("digits");
        QTest::addColumn<int>("applied");
        QTest::newRow("zero") << "0" << 4;
        QTest::newRow("one") << "1" << 1;
        QTest::newRow("five") << "5" << 5;
        QTest::newRow("six") << "6" << 4;
        QTest::newRow("negative") << "-3" << 4;
        QTest::newRow("text") << "x" << 4;
    }

    // The early settings are read into a chart that has no bars yet. The digits must reach the
    // candle stream and the price pane alike, and the price axis must have the file's lower bound
    // at once, with automatic scaling off.
    void earlySettings()
    {
        QFETCH(QString, digits);
        QFETCH(int, applied);
        ChartFixture f;
        QTemporaryDir dir;
        auto chart = f.makeChart();
        QCOMPARE(chart->candleStream()->displayDigits(), 4);
        QSettings settings(dir.filePath(QStringLiteral("c.chart")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("plot/displayDigits"), digits);
        settings.setValue(QStringLiteral("plot/lower"), 1.05);
        settings.setValue(QStringLiteral("plot/upper"), 1.15);
        settings.setValue(QStringLiteral("plot/autoScale"), false);
        chart->readEarlySettings(settings);
        QCOMPARE(chart->candleStream()->displayDigits(), applied);
        QCOMPARE(chart->pricePane()->displayDigits(), applied);
        QVERIFY(!chart->pricePane()->autoScale());
        QCOMPARE(chart->pricePane()->axisScaleDiv(QwtPlot::yRight).lowerBound(), 1.05);
    }

    void sideFromFile_data()
    {
        // The side from the file is stored as the number it is, even 7, for which the Ask action
        // is the one checked. A text converts to 0, the bid side.
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("checked");
        QTest::newRow("bid") << "0" << 0 << "Bid";
        QTest::newRow("ask") << "1" << 1 << "Ask";
        QTest::newRow("mid") << "2" << 2 << "Mid";
        QTest::newRow("seven") << "7" << 7 << "Ask";
        QTest::newRow("text") << "x" << 0 << "Bid";
    }

    void sideFromFile()
    {
        QFETCH(QString, value);
        QFETCH(int, side);
        QFETCH(QString, checked);
        ChartFixture f;
        QTemporaryDir dir;
        auto chart = f.makeChart();
        // Starts from Mid, so that in the rows for Bid and Ask the checked action has to change; a
        // reader that left the actions alone would not pass.
        chart->midAction()->trigger();
        QSettings settings(dir.filePath(QStringLiteral("c.chart")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("chart/bidAskSide"), value);
        chart->readSettings(settings);
        QCOMPARE(int(chart->candleStream()->bidAskSide()), side);
        QAction *action = checked == QLatin1String("Bid") ? chart->bidAction()
                          : checked == QLatin1String("Ask") ? chart->askAction() : chart->midAction();
        QVERIFY(action->isChecked());
    }

    void timeZoneFromFile_data()
    {
        // Local time is used for "Local" and for a file without the key; the other zone name
        // tried, Asia/Tokyo, gives UTC.
        QTest::addColumn<QString>("zone");
        QTest::addColumn<int>("spec");
        QTest::newRow("utc") << "UTC" << int(Qt::UTC);
        QTest::newRow("local") << "Local" << int(Qt::LocalTime);
        QTest::newRow("missing") << "" << int(Qt::LocalTime);
        QTest::newRow("other") << "Asia/Tokyo" << int(Qt::UTC);
    }

    void timeZoneFromFile()
    {
        QFETCH(QString, zone);
        QFETCH(int, spec);
        ChartFixture f;
        QTemporaryDir dir;
        auto chart = f.makeChart();
        // The chart starts with UTC where the key is missing and with local time otherwise, so
        // that the missing key has to bring local time about, and "UTC" and "Asia/Tokyo" have to
        // bring UTC about. display/grid is written in each row, so the file has a [display] group
        // even without the zone.
        chart->applyTimeZoneId(zone.isEmpty() ? "UTC" : "Local");
        QSettings settings(dir.filePath(QStringLiteral("c.chart")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("display/grid"), true);
        if (!zone.isEmpty())
            settings.setValue(QStringLiteral("display/timeZone"), zone);
        chart->readSettings(settings);
        QCOMPARE(int(chart->pricePane()->timeSpec()), spec);
    }

    // A chart whose script studies' files are gone (set aside after a crash, moved away) opens
    // without them, and keeps them: each save writes them back as they were read, a pane's
    // drawings with it, in their places among the other studies. Once the files are back, the
    // chart has them again with their settings and drawings.
    void studiesWithoutTheirScriptsAreKept()
    {
        // One file is handed on through three steps: two rounds of reading and saving without the
        // scripts, then a read with the scripts in place. In each list the script study stands in
        // the middle, between two probes, because there a study that is lost or written at the end
        // would change the numbers of those after it.
        ChartFixture f;
        QTemporaryDir dir;
        const QString scripts = dir.filePath(QStringLiteral("indicators"));
        // The folder exists but is empty, so the lookup of a script fails for want of the file.
        QVERIFY(QDir().mkpath(scripts));
        const QString original = dir.filePath(QStringLiteral("original.chart"));
        {
            QSettings settings(original, QSettings::IniFormat);
            settings.setValue(QStringLiteral("chart/symbol"), QStringLiteral("EUR/USD"));
            settings.setValue(QStringLiteral("chart/interval"), QStringLiteral("m5"));
            settings.setValue(QStringLiteral("indicators/000/name"), QStringLiteral("Probe"));
            settings.setValue(QStringLiteral("indicators/000/type"), QStringLiteral("b"));
            writeNote(settings, QStringLiteral("indicators/000/drawings/000"), QStringLiteral("first pane"));
            writeScriptStudy(settings, QStringLiteral("indicators/001"), QStringLiteral("pane.js"));
            writeNote(settings, QStringLiteral("indicators/001/drawings/000"), QStringLiteral("kept one"));
            writeNote(settings, QStringLiteral("indicators/001/drawings/001"), QStringLiteral("kept two"));
            settings.setValue(QStringLiteral("indicators/002/name"), QStringLiteral("Probe"));
            settings.setValue(QStringLiteral("indicators/002/type"), QStringLiteral("b"));
            writeNote(settings, QStringLiteral("indicators/002/drawings/000"), QStringLiteral("last pane"));
            settings.setValue(QStringLiteral("overlays/000/name"), QStringLiteral("ProbeO"));
            settings.setValue(QStringLiteral("overlays/000/type"), QStringLiteral("b"));
            writeScriptStudy(settings, QStringLiteral("overlays/001"), QStringLiteral("over.js"));
            settings.setValue(QStringLiteral("overlays/002/name"), QStringLiteral("ProbeO"));
            settings.setValue(QStringLiteral("overlays/002/type"), QStringLiteral("b"));
        }
        const QMap<QString, QString> originalKeys = keysOf(original);
        QVector<ChartStudyRecord> made;
        const ChartStudyFactory factory = scriptFactory(scripts, &made);

        // Opened twice and saved each time, without the scripts.
        QString file = original;
        // The second round reads what the first one saved. A kept study that a save had changed in
        // a way its reader does not expect would be lost in this round, not in the first.
        for (const QString &prefix : {QStringLiteral("001"), QStringLiteral("002")}) {
            auto chart = f.makeChart();
            QSettings in(file, QSettings::IniFormat);
            ChartStudyReader::readChartFile(in, chart.get(), factory);
            QCOMPARE(namesOf(chart->indicatorPanes()), (QStringList{"Probe", "Probe"}));
            QCOMPARE(namesOf(chart->overlayIndicators()), (QStringList{"ProbeO", "ProbeO"}));
            QCOMPARE(notesOf(chart->indicatorPanes().at(0)), QStringList{"first pane"});
            QCOMPARE(notesOf(chart->indicatorPanes().at(1)), QStringList{"last pane"});
            QVERIFY(ChartFile::writeToWorkspace(chart.get(), dir.path(), prefix));
            file = dir.filePath(prefix + QStringLiteral("eurusd-m5.chart"));
        }
        QVERIFY(made.isEmpty());
        const QMap<QString, QString> saved = keysOf(file);
        // Each study in its place, the kept ones key for key as they were read.
        for (const QString &group : {QStringLiteral("indicators/001/"), QStringLiteral("overlays/001/")}) {
            QVERIFY(!below(originalKeys, group).isEmpty());
            QCOMPARE(below(saved, group), below(originalKeys, group));
        }
        // The last probe has to keep number 002 although it is the second pane on the chart: the
        // writer counts the kept study in. A group 003 would mean that a study was written twice
        // or that the numbers moved up.
        QCOMPARE(saved.value(QStringLiteral("indicators/000/drawings/000/text")), QStringLiteral("first pane"));
        QCOMPARE(saved.value(QStringLiteral("indicators/002/name")), QStringLiteral("Probe"));
        QCOMPARE(saved.value(QStringLiteral("indicators/002/drawings/000/text")), QStringLiteral("last pane"));
        QCOMPARE(saved.value(QStringLiteral("overlays/002/name")), QStringLiteral("ProbeO"));
        QVERIFY(!saved.contains(QStringLiteral("indicators/003/name")));
        QVERIFY(!saved.contains(QStringLiteral("overlays/003/name")));

        // The files are back: the chart has both studies, where they were, as they were.
        for (const char *name : {"pane.js", "over.js"}) {
            QFile script(QDir(scripts).filePath(QString::fromLatin1(name)));
            QVERIFY(script.open(QIODevice::WriteOnly));
        }
        auto chart = f.makeChart();
        QSettings in(file, QSettings::IniFormat);
        ChartStudyReader::readChartFile(in, chart.get(), factory);
        QCOMPARE(namesOf(chart->indicatorPanes()), (QStringList{"Probe", "pane.js", "Probe"}));
        QCOMPARE(namesOf(chart->overlayIndicators()), (QStringList{"ProbeO", "over.js", "ProbeO"}));
        // A study that could be made must not be kept as well, or the next save would write it
        // twice.
        QVERIFY(chart->keptStudies().isEmpty());
        QCOMPARE(notesOf(chart->indicatorPanes().at(0)), QStringList{"first pane"});
        QCOMPARE(notesOf(chart->indicatorPanes().at(1)), (QStringList{"kept one", "kept two"}));
        QCOMPARE(notesOf(chart->indicatorPanes().at(2)), QStringList{"last pane"});
        // One record for the pane and one for the overlay, both written by writeScriptStudy(), so
        // the same values are expected of each. They went through two saves as kept groups before
        // they reached the creator.
        QCOMPARE(made.size(), 2);
        for (const ChartStudyRecord &record : qAsConst(made)) {
            QCOMPARE(record.type, QStringLiteral("js"));
            QCOMPARE(record.priceSource, 4);
            QCOMPARE(record.levels, QStringLiteral("30,70"));
            QCOMPARE(record.displayDigits, QStringLiteral("3"));
            QCOMPARE(record.yMax.toDouble(), 90.5);
            QCOMPARE(record.yMin.toDouble(), 9.5);
            QCOMPARE(record.barsOffset, 2);
            QCOMPARE(record.parameters.size(), 2);
            QCOMPARE(record.parameters.at(0).name, QStringLiteral("2"));
            QCOMPARE(record.parameters.at(0).value.toString(), QStringLiteral("21"));
            QCOMPARE(record.parameters.at(1).name, QStringLiteral("mode"));
            QCOMPARE(record.parameters.at(1).value.toString(), QStringLiteral("fast"));
            QCOMPARE(record.pens.size(), 2);
            QCOMPARE(record.pens.at(0).color(), QColor(0x12, 0x34, 0x56));
            QCOMPARE(record.pens.at(0).width(), 4);
            QCOMPARE(record.pens.at(1).color(), QColor(0x65, 0x43, 0x21));
        }
    }

    // A kept study is written back key for key: a key Qt lists but cannot look up again is
    // left out, not written as a line without a key that makes the saved file unreadable.
    void keptStudyLeavesOutKeysWithoutAName_data()
    {
        // A backslash separates groups in the keys of an INI file. Qt turns it into a slash, so
        // next to the slash already there the key listed has two in a row, such as "a//b"; a
        // lookup reduces them to one and does not find the key.
        QTest::addColumn<QByteArray>("odd");
        QTest::newRow("slash alone") << QByteArray("000\\/=x\n");
        QTest::newRow("doubled slash") << QByteArray("000\\a\\/b=x\n");
        QTest::newRow("three of them") << QByteArray("000\\/=x\n000\\a\\/b=y\n000\\c\\/=z\n");
    }

    void keptStudyLeavesOutKeysWithoutAName()
    {
        QFETCH(QByteArray, odd);
        QTemporaryDir dir;
        const QString from = dir.filePath(QStringLiteral("from.chart"));
        const QString to = dir.filePath(QStringLiteral("to.chart"));
        // The bytes are written directly, because QSettings would tidy the slashes of such a key
        // before storing it. The three plain keys stand beside the odd ones and must come through.
        writeBytes(from, "[overlays]\n000\\name=over.js\n000\\type=js\n000\\period=14\n" + odd);
        {
            QSettings in(from, QSettings::IniFormat);
            QSettings out(to, QSettings::IniFormat);
            // read() takes the group that is open in `in`, and writeStudy() writes to the one open
            // in `out`, so both are opened at the same place first. `out` is written to disk when
            // the scope ends, before its bytes are read.
            in.beginGroup(QStringLiteral("overlays/000"));
            out.beginGroup(QStringLiteral("overlays/000"));
            KeptChartStudy::read(in, KeptChartStudy::Overlays, 0).writeStudy(out);
        }
        const QByteArray written = bytesOf(to);
        // The file is checked as bytes first, since a look at the keys through QSettings would not
        // show a line without a key. An empty text means that no problem was found.
        QVERIFY2(SettingsFileCheck::problemOfText(written).isEmpty(), written.constData());
        QSettings back(to, QSettings::IniFormat);
        QCOMPARE(back.allKeys(), (QStringList{"overlays/000/name", "overlays/000/period", "overlays/000/type"}));
        QCOMPARE(back.value(QStringLiteral("overlays/000/period")).toInt(), 14);
    }

    // A kept study's pane keeps its height in the file's splitter state: the other panes keep
    // theirs while it is away, and once it is back each pane has the height it had, the last
    // one too (it took none when the kept one's was dropped).
    void keptPaneKeepsItsHeight()
    {
        // Works with the heights 300, 50, 60 and 70, the price pane's and those of three studies,
        // the second of them kept. Read without the script they become 361, 50, 70: the price pane
        // takes the 60 and the 1 px of the handle that is gone. Each save turns this back into the
        // four numbers, and with the script in place the chart takes them as they are.
        ChartFixture f;
        QTemporaryDir dir;
        const QString scripts = dir.filePath(QStringLiteral("indicators"));
        QVERIFY(QDir().mkpath(scripts));
        // A splitter of empty widgets serves to make a state in the real format. It owns the
        // widgets added to it and is not shown, so the heights set stay exactly as given, which
        // the comparison further down confirms before a chart reads them.
        QSplitter shape(Qt::Vertical);
        for (int i = 0; i < 4; ++i)
            shape.addWidget(new QWidget);
        shape.setSizes({300, 50, 60, 70});
        const QString original = dir.filePath(QStringLiteral("original.chart"));
        {
            QSettings settings(original, QSettings::IniFormat);
            settings.setValue(QStringLiteral("chart/symbol"), QStringLiteral("EUR/USD"));
            settings.setValue(QStringLiteral("chart/interval"), QStringLiteral("m5"));
            settings.setValue(QStringLiteral("indicators/000/name"), QStringLiteral("Probe"));
            settings.setValue(QStringLiteral("indicators/000/type"), QStringLiteral("b"));
            writeScriptStudy(settings, QStringLiteral("indicators/001"), QStringLiteral("pane.js"));
            settings.setValue(QStringLiteral("indicators/002/name"), QStringLiteral("Probe"));
            settings.setValue(QStringLiteral("indicators/002/type"), QStringLiteral("b"));
            settings.setValue(QStringLiteral("splitterSizes"), shape.saveState());
        }
        QCOMPARE(heightsOf(shape.saveState()), (QList<int>{300, 50, 60, 70}));
        QVector<ChartStudyRecord> made;
        const ChartStudyFactory factory = scriptFactory(scripts, &made);

        QString file = original;
        for (const QString &prefix : {QStringLiteral("001"), QStringLiteral("002")}) {
            auto chart = f.makeChart();
            QSettings in(file, QSettings::IniFormat);
            ChartStudyReader::readChartFile(in, chart.get(), factory);
            QCOMPARE(chart->indicatorPanes().size(), 2);
            // The pane after the kept one has its own height, not the kept one's; the price
            // pane has the kept one's room, its handle included.
            QCOMPARE(chart->splitter()->handleWidth(), 1);
            QCOMPARE(heightsOf(chart->splitter()->saveState()), (QList<int>{361, 50, 70}));
            QVERIFY(ChartFile::writeToWorkspace(chart.get(), dir.path(), prefix));
            file = dir.filePath(prefix + QStringLiteral("eurusd-m5.chart"));
            QSettings saved(file, QSettings::IniFormat);
            QCOMPARE(heightsOf(saved.value(QStringLiteral("splitterSizes")).toByteArray()),
                     (QList<int>{300, 50, 60, 70}));
        }

        QFile script(QDir(scripts).filePath(QStringLiteral("pane.js")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.close();
        auto chart = f.makeChart();
        QSettings in(file, QSettings::IniFormat);
        ChartStudyReader::readChartFile(in, chart.get(), factory);
        QCOMPARE(namesOf(chart->indicatorPanes()), (QStringList{"Probe", "pane.js", "Probe"}));
        QCOMPARE(heightsOf(chart->splitter()->saveState()), (QList<int>{300, 50, 60, 70}));

        // A file without a splitter state: the kept pane is saved with the other panes' mean
        // height, not none, taken from the price pane with its handle: the heights add up to
        // the chart's.
        const QString bare = dir.filePath(QStringLiteral("bare.chart"));
        {
            QSettings settings(original, QSettings::IniFormat);
            QSettings copy(bare, QSettings::IniFormat);
            for (const QString &key : settings.allKeys())
                if (key != QLatin1String("splitterSizes"))
                    copy.setValue(key, settings.value(key));
        }
        // The script goes away again, so the study is kept in the charts that follow; the bare
        // file has the same studies and no heights.
        QVERIFY(QFile::remove(script.fileName()));
        auto kept = f.makeChart();
        QSettings bareIn(bare, QSettings::IniFormat);
        ChartStudyReader::readChartFile(bareIn, kept.get(), factory);
        QCOMPARE(kept->indicatorPanes().size(), 2);
        // The mean of 50 and 70 is 60, and 300 - 60 - 1 for the handle leaves the price pane 239.
        // The four heights make 419, one less than the three before, and that one is the new
        // handle.
        kept->splitter()->setSizes({300, 50, 70});
        QVERIFY(ChartFile::writeToWorkspace(kept.get(), dir.path(), QStringLiteral("003")));
        QSettings saved(dir.filePath(QStringLiteral("003eurusd-m5.chart")), QSettings::IniFormat);
        QCOMPARE(heightsOf(saved.value(QStringLiteral("splitterSizes")).toByteArray()), (QList<int>{239, 50, 60, 70}));

        // A price pane left too short for the kept pane's room: every pane gives its share of
        // it, and the heights still add up to the chart's.
        auto squeezed = f.makeChart();
        QSettings squeezedIn(bare, QSettings::IniFormat);
        ChartStudyReader::readChartFile(squeezedIn, squeezed.get(), factory);
        // Here the kept pane's height is the mean of 300 and 50, 175, and a price pane of 40
        // cannot give up 176. So the four heights are scaled to a total of 389, which is 390 less
        // one handle. The studies stay in their order of size, 300 before the kept 175 before 50,
        // and the price pane keeps something.
        squeezed->splitter()->setSizes({40, 300, 50});
        QVERIFY(ChartFile::writeToWorkspace(squeezed.get(), dir.path(), QStringLiteral("004")));
        QSettings squeezedOut(dir.filePath(QStringLiteral("004eurusd-m5.chart")), QSettings::IniFormat);
        const QList<int> shares = heightsOf(squeezedOut.value(QStringLiteral("splitterSizes")).toByteArray());
        QCOMPARE(shares.size(), 4);
        QCOMPARE(std::accumulate(shares.cbegin(), shares.cend(), 0), 40 + 300 + 50 - 1);
        QVERIFY2(shares.at(0) > 0 && shares.at(1) > shares.at(2) && shares.at(2) > shares.at(3),
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(shares.at(0)).arg(shares.at(1)).arg(shares.at(2)).arg(shares.at(3))));
    }

    // A splitter state whose heights are not one per study group (more than there are, or
    // fewer) gives no heights to the kept panes: the chart's own layout is left as it is, and a
    // kept pane is saved with the other panes' mean height, not with a height that belongs to
    // another pane.
    void keptPaneHeightsOfAStateThatDoesNotFit_data()
    {
        // The chart file below has three study groups, so a state that fits has four heights. The
        // rows have five, six and three. The 61 at index 2, where the kept pane's height would
        // stand, must not be taken for it.
        QTest::addColumn<QList<int>>("file");
        QTest::newRow("one more") << QList<int>{300, 50, 61, 90, 80};
        QTest::newRow("two more") << QList<int>{300, 50, 61, 90, 80, 70};
        QTest::newRow("one fewer") << QList<int>{300, 50, 61};
    }

    void keptPaneHeightsOfAStateThatDoesNotFit()
    {
        QFETCH(QList<int>, file);
        ChartFixture f;
        QTemporaryDir dir;
        const QString scripts = dir.filePath(QStringLiteral("indicators"));
        QVERIFY(QDir().mkpath(scripts));
        QSplitter shape(Qt::Vertical);
        for (int i = 0; i < file.size(); ++i)
            shape.addWidget(new QWidget);
        shape.setSizes(file);
        const QByteArray state = shape.saveState();
        QCOMPARE(heightsOf(state), file);
        const QString original = dir.filePath(QStringLiteral("original.chart"));
        {
            QSettings settings(original, QSettings::IniFormat);
            settings.setValue(QStringLiteral("chart/symbol"), QStringLiteral("EUR/USD"));
            settings.setValue(QStringLiteral("chart/interval"), QStringLiteral("m5"));
            settings.setValue(QStringLiteral("indicators/000/name"), QStringLiteral("Probe"));
            settings.setValue(QStringLiteral("indicators/000/type"), QStringLiteral("b"));
            writeScriptStudy(settings, QStringLiteral("indicators/001"), QStringLiteral("pane.js"));
            settings.setValue(QStringLiteral("indicators/002/name"), QStringLiteral("Probe"));
            settings.setValue(QStringLiteral("indicators/002/type"), QStringLiteral("b"));
            settings.setValue(QStringLiteral("splitterSizes"), state);
        }
        QVector<ChartStudyRecord> made;
        const ChartStudyFactory factory = scriptFactory(scripts, &made);
        auto chart = f.makeChart();
        QSettings in(original, QSettings::IniFormat);
        ChartStudyReader::readChartFile(in, chart.get(), factory);
        QCOMPARE(chart->indicatorPanes().size(), 2);
        QCOMPARE(chart->keptStudies().size(), 1);
        // The state is left as the file has it, and the kept pane takes no height from it.
        QVector<KeptChartStudy> kept = chart->keptStudies();
        // The call gets a pointer to the list of kept studies and may change it, so it works on a
        // copy and not on the chart's own list.
        QCOMPARE(KeptChartStudy::withoutPaneHeights(state, chart->indicatorPanes(), &kept, 1), state);
        const QList<int> laidOut = heightsOf(chart->splitter()->paneState());
        QCOMPARE(laidOut.size(), 3);
        QVERIFY(ChartFile::writeToWorkspace(chart.get(), dir.path(), QStringLiteral("001")));
        QSettings saved(dir.filePath(QStringLiteral("001eurusd-m5.chart")), QSettings::IniFormat);
        const QList<int> written = heightsOf(saved.value(QStringLiteral("splitterSizes")).toByteArray());
        QCOMPARE(written.size(), 4);
        // The kept pane stands at index 2, between the two live ones, whose heights go into the
        // file unchanged. Its own height is their mean in whole pixels, taken from the layout as
        // it was just before the save.
        QCOMPARE(written.at(1), laidOut.at(1));
        QCOMPARE(written.at(2), (laidOut.at(1) + laidOut.at(2)) / 2);
        QCOMPARE(written.at(3), laidOut.at(2));
    }

    // A kept pane's room comes back out of the price pane at a save only while the price pane
    // keeps at least half the study panes' height; a price pane that cannot spare it leaves
    // every pane its share of the chart, the heights adding up to the chart's.
    void keptPaneRoomAtASave_data()
    {
        // The kept pane gets the mean of 100 and 100 and needs 101 px with its handle. 400 - 101 =
        // 299 is at least 150, half of the three studies' 300, so the price pane pays alone. 251 -
        // 101 = 150 is just enough. 249 leaves 148, 150 leaves 49 and 60 less than nothing; there
        // the heights are shared out over price + 200 - 1, for example 249 + 199 = 448.
        QTest::addColumn<int>("price");
        QTest::addColumn<QList<int>>("written");
        QTest::newRow("the price pane has room") << 400 << QList<int>{299, 100, 100, 100};
        QTest::newRow("between half and all of the studies") << 150 << ChartSplitter::sharedSizes({150, 100, 100, 100}, 349);
        QTest::newRow("just under half of them, less the kept pane") << 249 << ChartSplitter::sharedSizes({249, 100, 100, 100}, 448);
        QTest::newRow("half of them, less the kept pane") << 251 << QList<int>{150, 100, 100, 100};
        QTest::newRow("under the kept pane's room") << 60 << ChartSplitter::sharedSizes({60, 100, 100, 100}, 259);
    }

    void keptPaneRoomAtASave()
    {
        QFETCH(int, price);
        QFETCH(QList<int>, written);
        ChartFixture f;
        QTemporaryDir dir;
        const QString scripts = dir.filePath(QStringLiteral("indicators"));
        QVERIFY(QDir().mkpath(scripts));
        const QString original = dir.filePath(QStringLiteral("original.chart"));
        {
            QSettings settings(original, QSettings::IniFormat);
            settings.setValue(QStringLiteral("chart/symbol"), QStringLiteral("EUR/USD"));
            settings.setValue(QStringLiteral("chart/interval"), QStringLiteral("m5"));
            settings.setValue(QStringLiteral("indicators/000/name"), QStringLiteral("Probe"));
            settings.setValue(QStringLiteral("indicators/000/type"), QStringLiteral("b"));
            writeScriptStudy(settings, QStringLiteral("indicators/001"), QStringLiteral("pane.js"));
            settings.setValue(QStringLiteral("indicators/002/name"), QStringLiteral("Probe"));
            settings.setValue(QStringLiteral("indicators/002/type"), QStringLiteral("b"));
        }
        QVector<ChartStudyRecord> made;
        const ChartStudyFactory factory = scriptFactory(scripts, &made);
        auto chart = f.makeChart();
        QSettings in(original, QSettings::IniFormat);
        ChartStudyReader::readChartFile(in, chart.get(), factory);
        QCOMPARE(chart->indicatorPanes().size(), 2);
        // The user's heights: the price pane of `price` px; the kept pane, which the file gave
        // no height, takes the others' mean.
        chart->splitter()->setSizes({price, 100, 100});
        // Makes sure that the splitter took the heights as set; had it adjusted them, the row's
        // expected values would belong to other numbers.
        QCOMPARE(heightsOf(chart->splitter()->paneState()), (QList<int>{price, 100, 100}));
        QVERIFY(ChartFile::writeToWorkspace(chart.get(), dir.path(), QStringLiteral("001")));
        QSettings saved(dir.filePath(QStringLiteral("001eurusd-m5.chart")), QSettings::IniFormat);
        const QList<int> heights = heightsOf(saved.value(QStringLiteral("splitterSizes")).toByteArray());
        QCOMPARE(heights, written);
        // The sum holds in each row: the three heights the chart had, less one pixel for the
        // handle that the fourth pane brings along.
        QCOMPARE(std::accumulate(heights.cbegin(), heights.cend(), 0), price + 200 - 1);
        // A price pane that had half of the chart's study panes keeps half of them all.
        if (2 * price >= 200)
            QVERIFY2(2 * heights.first() >= heights.at(1) + heights.at(2) + heights.at(3),
                     qPrintable(QStringLiteral("%1").arg(heights.first())));
    }

    // Heights a chart file gives its panes are numbers of any size: added up with the kept
    // panes' room they stay heights a splitter can have, none negative, and the kept pane gets
    // back the height the file gave it.
    void keptPaneHeightsOfAnyNumber_data()
    {
        // 2147483647 is the largest value of a 32-bit int: adding the kept pane's 61 and its
        // handle to a price pane of that height goes past what an int can hold. In the last row
        // the -5 and the -100 are expected to count as no height at all.
        QTest::addColumn<QList<int>>("file");
        QTest::newRow("the largest price pane") << QList<int>{2147483647, 50, 61, 90};
        QTest::newRow("near the largest") << QList<int>{2147483600, 50, 61, 90};
        QTest::newRow("every one large") << QList<int>{2147483600, 2147483600, 2147483600, 2147483600};
        QTest::newRow("a large kept pane") << QList<int>{300, 50, 2147483647, 90};
        QTest::newRow("negative") << QList<int>{-5, 50, -100, 90};
    }

    void keptPaneHeightsOfAnyNumber()
    {
        QFETCH(QList<int>, file);
        ChartFixture f;
        QTemporaryDir dir;
        const QString scripts = dir.filePath(QStringLiteral("indicators"));
        QVERIFY(QDir().mkpath(scripts));
        QSplitter shape(Qt::Vertical);
        for (int i = 0; i < file.size(); ++i)
            shape.addWidget(new QWidget);
        // The state as a file may hold it: the splitter itself keeps no such heights.
        const QByteArray state = ChartSplitter::stateWithSizes(shape.saveState(), file);
        // stateWithSizes() has to put the numbers in as they are; if it limited them, the row
        // would test the reading with ordinary heights.
        QCOMPARE(heightsOf(state), file);
        const QString original = dir.filePath(QStringLiteral("original.chart"));
        {
            QSettings settings(original, QSettings::IniFormat);
            settings.setValue(QStringLiteral("chart/symbol"), QStringLiteral("EUR/USD"));
            settings.setValue(QStringLiteral("chart/interval"), QStringLiteral("m5"));
            settings.setValue(QStringLiteral("indicators/000/name"), QStringLiteral("Probe"));
            settings.setValue(QStringLiteral("indicators/000/type"), QStringLiteral("b"));
            writeScriptStudy(settings, QStringLiteral("indicators/001"), QStringLiteral("pane.js"));
            settings.setValue(QStringLiteral("indicators/002/name"), QStringLiteral("Probe"));
            settings.setValue(QStringLiteral("indicators/002/type"), QStringLiteral("b"));
            settings.setValue(QStringLiteral("splitterSizes"), state);
        }
        QVector<ChartStudyRecord> made;
        const ChartStudyFactory factory = scriptFactory(scripts, &made);
        QVector<KeptChartStudy> kept;
        QVector<IndicatorPlot *> panes;
        {
            auto chart = f.makeChart();
            QSettings in(original, QSettings::IniFormat);
            ChartStudyReader::readChartFile(in, chart.get(), factory);
            QCOMPARE(chart->indicatorPanes().size(), 2);
            kept = chart->keptStudies();
            QCOMPARE(kept.size(), 1);
            // Takes the kept pane, index 2 of the state, out and adds its room to the price pane:
            // four heights become three.
            const QList<int> own = heightsOf(KeptChartStudy::withoutPaneHeights(state, chart->indicatorPanes(), &kept, 1));
            QCOMPARE(own.size(), 3);
            // Each a height a widget can have; the price pane at least what the file gave it.
            for (int height : own)
                QVERIFY2(height >= 0 && height <= QWIDGETSIZE_MAX, qPrintable(QString::number(height)));
            // QWIDGETSIZE_MAX, 16777215, is the largest height of a widget. A price pane of
            // 2147483647 comes out at that bound, one of -5 at 0 or more. The studies are limited
            // the same way but gain nothing, so their heights are exact; file.at(3) is compared
            // with index 2 since the kept pane between them is gone.
            QVERIFY(own.first() >= std::min(std::max(file.first(), 0), QWIDGETSIZE_MAX));
            QCOMPARE(own.at(1), std::max(0, std::min(file.at(1), QWIDGETSIZE_MAX)));
            QCOMPARE(own.at(2), std::max(0, std::min(file.at(3), QWIDGETSIZE_MAX)));
            // Back with the kept pane: none negative, the kept one at the file's height.
            const QList<int> back = heightsOf(KeptChartStudy::withPaneHeights(
                KeptChartStudy::withoutPaneHeights(state, chart->indicatorPanes(), &kept, 1), chart->indicatorPanes(),
                kept, 1));
            // Taking the kept pane's height out and putting it back in must give four heights
            // again, each within the bounds, also for a row whose numbers had to be cut.
            QCOMPARE(back.size(), 4);
            for (int height : back)
                QVERIFY2(height >= 0 && height <= QWIDGETSIZE_MAX, qPrintable(QString::number(height)));
            for (int height : heightsOf(chart->splitter()->paneState()))
                QVERIFY2(height >= 0, qPrintable(QString::number(height)));
            // Shown, the chart lays its panes out in its own height.
            chart->resize(640, 600);
            chart->show();
            QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
            const auto laidOut = [&] {
                const QList<int> sizes = chart->splitter()->sizes();
                return std::accumulate(sizes.cbegin(), sizes.cend(), 0);
            };
            // The layout may settle some events after the window is exposed, so the sum is polled.
            // More than 400 of the 600 px means that the panes have really been given the chart's
            // height; the margin is for what is not a pane.
            QTRY_VERIFY(laidOut() > 400);
            for (int height : chart->splitter()->sizes())
                QVERIFY2(height >= 0 && height <= 600, qPrintable(QString::number(height)));
            QVERIFY(ChartFile::writeToWorkspace(chart.get(), dir.path(), QStringLiteral("001")));
        }
        QSettings saved(dir.filePath(QStringLiteral("001eurusd-m5.chart")), QSettings::IniFormat);
        const QList<int> written = heightsOf(saved.value(QStringLiteral("splitterSizes")).toByteArray());
        QCOMPARE(written.size(), 4);
        for (int height : written)
            QVERIFY2(height >= 0 && height <= QWIDGETSIZE_MAX, qPrintable(QString::number(height)));
    }

    // Several kept panes, side by side, among the chart's own panes and at either end: each
    // keeps its own height through reads and saves without its script, and has it again once
    // the script is back, as has every pane of the chart. `layout` gives the panes from the top:
    // P a pane the chart makes, K a script study whose file is away.
    void keptPanesKeepTheirHeights_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::newRow("two, at both ends") << "KPK";
        QTest::newRow("two, side by side between panes") << "PKKP";
        // Without a study pane the chart shows the price pane alone: the list of live heights is
        // empty and the price pane has all the room.
        QTest::newRow("two, alone") << "KK";
        QTest::newRow("three, at both ends and between") << "KPKPK";
        QTest::newRow("three, side by side at the top") << "KKKP";
        QTest::newRow("three, side by side at the bottom") << "PPKKK";
    }

    // Builds the file and the expected values from the letters of `layout`: `names` and `heights`
    // cover all panes, `live` and `liveHeights` those the chart can make without scripts. Both
    // loops run in the order of the letters, since the pane at letter i is group i in the file and
    // height i + 1 in the state.
    void keptPanesKeepTheirHeights()
    {
        QFETCH(QString, layout);
        ChartFixture f;
        QTemporaryDir dir;
        const QString scripts = dir.filePath(QStringLiteral("indicators"));
        QVERIFY(QDir().mkpath(scripts));
        // Every pane its own height, the price pane's first.
        QSplitter shape(Qt::Vertical);
        shape.addWidget(new QWidget);
        QStringList names;
        QStringList live;
        QList<int> liveHeights;
        const QString original = dir.filePath(QStringLiteral("original.chart"));
        {
            QSettings settings(original, QSettings::IniFormat);
            settings.setValue(QStringLiteral("chart/symbol"), QStringLiteral("EUR/USD"));
            settings.setValue(QStringLiteral("chart/interval"), QStringLiteral("m5"));
            for (int i = 0; i < layout.size(); ++i) {
                const QString group = QStringLiteral("indicators/%1").arg(i, 3, 10, QLatin1Char('0'));
                if (layout.at(i) == QLatin1Char('K')) {
                    names << QStringLiteral("pane%1.js").arg(i);
                    writeScriptStudy(settings, group, names.last());
                } else {
                    names << QStringLiteral("Probe");
                    live << names.last();
                    settings.setValue(group + QStringLiteral("/name"), QStringLiteral("Probe"));
                    settings.setValue(group + QStringLiteral("/type"), QStringLiteral("b"));
                }
                shape.addWidget(new QWidget);
            }
        }
        QList<int> heights{400};
        int keptRoom = 0;
        for (int i = 0; i < layout.size(); ++i) {
            // Heights of 41, 54, 67, 80 and 93 are all different, so a height given to the wrong
            // pane is noticed. For KPKPK the kept panes have 41, 67 and 93; with a pixel each for
            // the handles their room is 204, and the price pane must show 604 while they are away.
            heights << 41 + 13 * i;
            if (layout.at(i) == QLatin1Char('P'))
                liveHeights << heights.last();
            else
                keptRoom += heights.last() + 1;
        }
        shape.setSizes(heights);
        QCOMPARE(heightsOf(shape.saveState()), heights);
        {
            // The state can be written only now, as the splitter had to have one widget per pane
            // and its heights first. Opening the file a second time adds the key to those already
            // there.
            QSettings settings(original, QSettings::IniFormat);
            settings.setValue(QStringLiteral("splitterSizes"), shape.saveState());
        }
        QVector<ChartStudyRecord> made;
        const ChartStudyFactory factory = scriptFactory(scripts, &made);

        // Read and saved twice without the scripts.
        QString file = original;
        for (const QString &prefix : {QStringLiteral("001"), QStringLiteral("002")}) {
            auto chart = f.makeChart();
            QSettings in(file, QSettings::IniFormat);
            ChartStudyReader::readChartFile(in, chart.get(), factory);
            QCOMPARE(namesOf(chart->indicatorPanes()), live);
            QCOMPARE(chart->keptStudies().size(), layout.count(QLatin1Char('K')));
            // The price pane has the kept panes' room, their handles included.
            const QList<int> shown = heightsOf(chart->splitter()->paneState());
            // mid(1) leaves out the price pane. The live panes are compared exactly: the kept
            // panes' room may not be spread over them, wherever the kept ones stand.
            QCOMPARE(shown.mid(1), liveHeights);
            QCOMPARE(shown.first(), 400 + keptRoom);
            QVERIFY(ChartFile::writeToWorkspace(chart.get(), dir.path(), prefix));
            file = dir.filePath(prefix + QStringLiteral("eurusd-m5.chart"));
            QSettings saved(file, QSettings::IniFormat);
            QCOMPARE(heightsOf(saved.value(QStringLiteral("splitterSizes")).toByteArray()), heights);
        }
        QVERIFY(made.isEmpty());

        // The scripts are back: every pane where it was, at its height.
        for (const QString &name : qAsConst(names)) {
            QFile script(QDir(scripts).filePath(name));
            // The first part is true for a probe, which needs no file, and then open() is not
            // called; for a script study, opening the file for writing creates it.
            QVERIFY(name == QLatin1String("Probe") || script.open(QIODevice::WriteOnly));
        }
        auto chart = f.makeChart();
        QSettings in(file, QSettings::IniFormat);
        ChartStudyReader::readChartFile(in, chart.get(), factory);
        QCOMPARE(namesOf(chart->indicatorPanes()), names);
        QVERIFY(chart->keptStudies().isEmpty());
        QCOMPARE(heightsOf(chart->splitter()->paneState()), heights);
    }

    // The shown chart, through saves and reads with the script files away and back, over and
    // over: a kept pane comes back at the height it was saved with and the chart's own panes
    // keep theirs meanwhile, the price pane taking the kept panes' room while they are away.
    // `layout` gives the panes from the top: P a pane the chart makes, K a script study.
    void keptPaneComesBackAtItsHeight_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::newRow("one, alone") << "K";
        QTest::newRow("one, between panes") << "PKP";
        QTest::newRow("two, at both ends") << "KPK";
        QTest::newRow("three, with one pane") << "KKPK";
    }

    // Unlike in the test before, the charts are shown and laid out by a window, and the file
    // starts without a splitter state: the heights are set on the first chart as a user would.
    // Each cycle reads the file the one before has saved, so an error of a few pixels per round
    // would add up and show.
    void keptPaneComesBackAtItsHeight()
    {
        QFETCH(QString, layout);
        ChartFixture f;
        QTemporaryDir dir;
        const QString scripts = dir.filePath(QStringLiteral("indicators"));
        QVERIFY(QDir().mkpath(scripts));
        QStringList names;
        QString file = dir.filePath(QStringLiteral("original.chart"));
        {
            QSettings settings(file, QSettings::IniFormat);
            settings.setValue(QStringLiteral("chart/symbol"), QStringLiteral("EUR/USD"));
            settings.setValue(QStringLiteral("chart/interval"), QStringLiteral("m5"));
            for (int i = 0; i < layout.size(); ++i) {
                const QString group = QStringLiteral("indicators/%1").arg(i, 3, 10, QLatin1Char('0'));
                names << (layout.at(i) == QLatin1Char('K') ? QStringLiteral("pane%1.js").arg(i) : QStringLiteral("Probe"));
                settings.setValue(group + QStringLiteral("/name"), names.last());
                settings.setValue(group + QStringLiteral("/type"),
                                  layout.at(i) == QLatin1Char('K') ? QStringLiteral("js") : QStringLiteral("b"));
            }
        }
        // Creates or removes the files of all script studies at once. It returns false at the
        // first file that fails, and the callers check the result, because a file left in the
        // wrong state would turn the next cycle into a test of the other case.
        const auto placeScripts = [&](bool there) {
            for (int i = 0; i < layout.size(); ++i) {
                if (layout.at(i) != QLatin1Char('K'))
                    continue;
                QFile script(QDir(scripts).filePath(names.at(i)));
                if (there ? !script.open(QIODevice::WriteOnly) : !script.remove())
                    return false;
            }
            return true;
        };
        QVector<ChartStudyRecord> made;
        const ChartStudyFactory factory = scriptFactory(scripts, &made);
        QStringList live;
        for (const QString &name : qAsConst(names))
            if (name == QLatin1String("Probe"))
                live << name;

        // Each chart is shown, as the workspace shows it, before its file is read; it is saved
        // once its heights are shown.
        int saves = 0;
        // One life of a chart: show it, read `file`, wait for the layout, run the caller's checks,
        // save under the next number and make that the new `file`. The wait compares the state to
        // be saved with the sizes on screen; until they agree, a save could write heights that are
        // not the ones shown.
        const auto cycle = [&](const std::function<void(QTAChartChart *)> &shown) {
            auto chart = f.makeChart();
            chart->resize(640, 800);
            chart->show();
            QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
            {
                QSettings in(file, QSettings::IniFormat);
                ChartStudyReader::readChartFile(in, chart.get(), factory);
            }
            QTRY_COMPARE(heightsOf(chart->splitter()->paneState()), chart->splitter()->sizes());
            shown(chart.get());
            const QString prefix = QStringLiteral("%1").arg(++saves, 3, 10, QLatin1Char('0'));
            QVERIFY(ChartFile::writeToWorkspace(chart.get(), dir.path(), prefix));
            file = dir.filePath(prefix + QStringLiteral("eurusd-m5.chart"));
        };

        // The user's heights: 211 px for the first script study, 97 for the others, 73 for
        // the chart's own panes.
        QVERIFY(placeScripts(true));
        QList<int> wanted;
        cycle([&](QTAChartChart *chart) {
            QCOMPARE(namesOf(chart->indicatorPanes()), names);
            const QList<int> sizes = chart->splitter()->sizes();
            int total = 0;
            for (int size : sizes)
                total += size;
            // The 0 holds the place of the price pane until the others are known; it then gets
            // what is left of the total. The heights thus add up to what the splitter has already,
            // and setSizes() has no reason to stretch them. For KKPK the studies get 211, 97, 73
            // and 97.
            wanted = {0};
            for (int i = 0; i < layout.size(); ++i)
                wanted << (layout.at(i) == QLatin1Char('P') ? 73 : i == layout.indexOf(QLatin1Char('K')) ? 211 : 97);
            for (int i = 1; i < wanted.size(); ++i)
                total -= wanted.at(i);
            wanted[0] = total;
            // Guards the set-up: the studies take up to 478 px in all, and the price pane must
            // still have a fair height left.
            QVERIFY2(total > 100, qPrintable(QString::number(total)));
            chart->splitter()->setSizes(wanted);
            QTRY_COMPARE(heightsOf(chart->splitter()->paneState()), wanted);
        });
        // A failed check inside the lambda returns from the lambda alone, and one in `cycle` from
        // `cycle`. The test has to ask and stop here, or the later cycles would run on wrong
        // heights and bury the first message.
        if (QTest::currentTestFailed())
            return;

        for (int round = 0; round < 3; ++round) {
            QVERIFY(placeScripts(false));
            cycle([&](QTAChartChart *chart) {
                QCOMPARE(namesOf(chart->indicatorPanes()), live);
                const QList<int> sizes = chart->splitter()->sizes();
                // `j` walks the panes on the chart, from 1 because 0 is the price pane, and `i`
                // the letters of the layout. A kept pane moves `i` on but not `j`, and adds its
                // height and a handle to the room. For PKP the room is 211 plus one handle.
                int j = 1;
                int room = 0;
                for (int i = 0; i < layout.size(); ++i) {
                    if (layout.at(i) == QLatin1Char('P'))
                        QCOMPARE(sizes.at(j++), wanted.at(1 + i));
                    else
                        room += wanted.at(1 + i) + chart->splitter()->handleWidth();
                }
                QCOMPARE(sizes.first(), wanted.first() + room);
            });
            if (QTest::currentTestFailed())
                return;
            QVERIFY(placeScripts(true));
            cycle([&](QTAChartChart *chart) {
                QCOMPARE(namesOf(chart->indicatorPanes()), names);
                const QList<int> sizes = chart->splitter()->sizes();
                // The heights may be off by 2 px here, while those with the scripts away are
                // compared exactly. They are measured against the heights of the first cycle and
                // not of the round before, so the allowance does not grow with the rounds.
                QCOMPARE(sizes.size(), wanted.size());
                for (int i = 0; i < sizes.size(); ++i)
                    QVERIFY2(qAbs(sizes.at(i) - wanted.at(i)) <= 2,
                             qPrintable(QStringLiteral("round %1, pane %2: %3 for %4")
                                            .arg(round)
                                            .arg(i)
                                            .arg(sizes.at(i))
                                            .arg(wanted.at(i))));
            });
            if (QTest::currentTestFailed())
                return;
        }
    }

    // A chart read without studies it keeps says so in the program's log: one line per read,
    // naming the chart and each study; nothing when it keeps none, nothing when it is saved.
    void keptStudiesAreNamedInTheLog_data()
    {
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QString>("line");
        // The line starts with symbol, interval and the bare file name in brackets, then tells how
        // many studies there are, gives a reason for each and ends in the singular or the plural.
        // Panes are named before overlays. The reason depends on the kind: a script that was not
        // found, or a name unknown to the factory.
        const QString start = QStringLiteral("Chart EUR/USD m5 (001eurusd-m5.chart) opens without ");
        QTest::newRow("none") << QStringList{"indicators/000=Probe"} << QString();
        QTest::newRow("one") << QStringList{"indicators/000=Probe", "indicators/001=pane.js"}
                             << start + QStringLiteral("a study it keeps in its file: \"pane.js\", whose script is in no "
                                                       "indicators folder. It is on the chart again once it can be made.");
        QTest::newRow("two") << QStringList{"indicators/000=pane.js", "overlays/000=over.js"}
                             << start + QStringLiteral("2 studies it keeps in its file: \"pane.js\", whose script is in "
                                                       "no indicators folder; \"over.js\", whose script is in no "
                                                       "indicators folder. They are on the chart again once they can "
                                                       "be made.");
        QTest::newRow("three") << QStringList{"indicators/000=pane.js", "indicators/001=Probe", "indicators/002=Nowhere",
                                              "overlays/000=over.js"}
                               << start + QStringLiteral("3 studies it keeps in its file: \"pane.js\", whose script is "
                                                         "in no indicators folder; \"Nowhere\", unknown here; "
                                                         "\"over.js\", whose script is in no indicators folder. They "
                                                         "are on the chart again once they can be made.");
    }

    void keptStudiesAreNamedInTheLog()
    {
        QFETCH(QStringList, groups);
        QFETCH(QString, line);
        ChartFixture f;
        QTemporaryDir dir;
        // Written as a workspace writes it, so that the file's name is the chart's.
        const QString file = dir.filePath(QStringLiteral("001eurusd-m5.chart"));
        {
            QSettings settings(file, QSettings::IniFormat);
            settings.setValue(QStringLiteral("chart/symbol"), QStringLiteral("EUR/USD"));
            settings.setValue(QStringLiteral("chart/interval"), QStringLiteral("m5"));
            for (const QString &group : qAsConst(groups)) {
                // Each entry is "group=name", cut at the sign; the second section takes all that
                // follows it. A name ending in .js gets the type js and the others b, as does
                // "Nowhere", for which no creator is registered.
                const QString path = group.section(QLatin1Char('='), 0, 0);
                const QString name = group.section(QLatin1Char('='), 1);
                settings.setValue(path + QStringLiteral("/name"), name);
                settings.setValue(path + QStringLiteral("/type"),
                                  name.endsWith(QLatin1String(".js")) ? QStringLiteral("js") : QStringLiteral("b"));
            }
        }
        QVector<ChartStudyRecord> made;
        // The folder named here is not created, so no script is found in it. The factory is not
        // const in this test, since its log is set afterwards.
        ChartStudyFactory factory = scriptFactory(dir.filePath(QStringLiteral("indicators")), &made);
        const auto log = LogRecorder::make();
        factory.setLog(log.first);
        // An empty list for the row without kept studies, a list of one line otherwise: one line
        // must do for all the studies of a read.
        const QStringList once = line.isEmpty() ? QStringList() : QStringList{line};

        auto chart = f.makeChart();
        {
            QSettings in(file, QSettings::IniFormat);
            ChartStudyReader::readChartFile(in, chart.get(), factory);
        }
        QCOMPARE(log.second->messages(), once);
        for (const LogRecorder::Record &record : qAsConst(log.second->records))
            QCOMPARE(record.level, 2);
        // Saved (into the file it was read from), it says nothing more; read again, it does.
        QVERIFY(ChartFile::writeToWorkspace(chart.get(), dir.path(), QStringLiteral("001")));
        QCOMPARE(log.second->messages(), once);
        auto again = f.makeChart();
        QSettings in(file, QSettings::IniFormat);
        ChartStudyReader::readChartFile(in, again.get(), factory);
        // A second read with the same factory adds exactly one more line, so the message is tied
        // to the reading of a chart and is not held back because it was given before.
        QCOMPARE(log.second->messages(), once + once);
    }

    // A template keeps the studies it could not make as a chart file does; applied, it replaces
    // those the chart kept. Removing every study drops the kept ones too.
    void keptStudiesFollowTemplatesAndRemoval()
    {
        // Follows the kept studies through three operations: writing a template, applying it to a
        // chart with a kept study of its own, and removing all studies. The folder for the scripts
        // does not exist, so no script study is made at any point.
        ChartFixture f;
        QTemporaryDir dir;
        QVector<ChartStudyRecord> made;
        const ChartStudyFactory factory = scriptFactory(dir.filePath(QStringLiteral("none")), &made);
        const QString file = dir.filePath(QStringLiteral("c.chart"));
        {
            QSettings settings(file, QSettings::IniFormat);
            writeScriptStudy(settings, QStringLiteral("indicators/000"), QStringLiteral("pane.js"));
            writeNote(settings, QStringLiteral("indicators/000/drawings/000"), QStringLiteral("kept"));
            writeScriptStudy(settings, QStringLiteral("overlays/000"), QStringLiteral("over.js"));
        }
        auto chart = f.makeChart();
        QSettings in(file, QSettings::IniFormat);
        ChartStudyReader::readChartFile(in, chart.get(), factory);
        QCOMPARE(chart->keptStudies().size(), 2);

        // A template of the chart has them, without the pane's drawings.
        const QString path = dir.filePath(QStringLiteral("t.ini"));
        QVERIFY(ChartFile::writeTemplateFile(chart.get(), path));
        const QMap<QString, QString> written = keysOf(path);
        QCOMPARE(written.value(QStringLiteral("indicators/000/name")), QStringLiteral("pane.js"));
        QCOMPARE(written.value(QStringLiteral("overlays/000/name")), QStringLiteral("over.js"));
        QCOMPARE(written.value(QStringLiteral("overlays/000/pens/000/color")), QStringLiteral("#123456"));
        QVERIFY(below(written, QStringLiteral("indicators/000/drawings")).isEmpty());

        // Applied to a chart that keeps other studies: the template's replace them.
        auto other = f.makeChart();
        {
            // The same QSettings object is written to and then read from; it gives back the values
            // it was just given, so no scope is needed to get them to disk first.
            QSettings settings(dir.filePath(QStringLiteral("o.chart")), QSettings::IniFormat);
            writeScriptStudy(settings, QStringLiteral("indicators/000"), QStringLiteral("elsewhere.js"));
            ChartStudyReader::readChartFile(settings, other.get(), factory);
        }
        QCOMPARE(other->keptStudies().size(), 1);
        QSettings templ(path, QSettings::IniFormat);
        ChartStudyReader::applyTemplate(templ, other.get(), factory);
        QStringList kept;
        for (const KeptChartStudy &study : other->keptStudies())
            kept << study.name();
        // elsewhere.js is gone, so the list is replaced and not added to; panes come before
        // overlays.
        QCOMPARE(kept, (QStringList{"pane.js", "over.js"}));

        chart->removeAllIndicators();
        QVERIFY(chart->keptStudies().isEmpty());
        // Written over the earlier template at the same path. No group of either kind may be left,
        // neither from the chart, whose lists are empty, nor from the older file.
        QVERIFY(ChartFile::writeTemplateFile(chart.get(), path));
        QVERIFY(below(keysOf(path), QStringLiteral("indicators/")).isEmpty());
        QVERIFY(below(keysOf(path), QStringLiteral("overlays/")).isEmpty());
    }

    // The RSI has bounds for its axis and saves yMax and yMin; the MACD has none, and its group
    // must lack the yMax key and not have an empty or invented one. Its barsOffset is left out in
    // the same way, although ordinary settings such as the type are written.
    void studiesAxisBoundsAreSavedWhenFixed()
    {
        ChartFixture f;
        QTemporaryDir dir;
        auto chart = f.makeChart();
        chart->addIndicator(new RelativeStrengthIndexPlot);
        chart->addIndicator(new MacdPlot);
        const QString path = dir.filePath(QStringLiteral("t.ini"));
        QVERIFY(ChartFile::writeTemplateFile(chart.get(), path));
        const QMap<QString, QString> keys = keysOf(path);
        QVERIFY(keys.contains(QStringLiteral("indicators/000/yMax")));
        QVERIFY(keys.contains(QStringLiteral("indicators/000/yMin")));
        QVERIFY(!keys.contains(QStringLiteral("indicators/001/yMax")));
        QVERIFY(!keys.contains(QStringLiteral("indicators/001/barsOffset")));
        QCOMPARE(keys.value(QStringLiteral("indicators/000/type")), QStringLiteral("b"));
    }
};

VANTOREL_TEST_CLASS(tst_ChartFile)
#include "tst_ChartFile.moc"
