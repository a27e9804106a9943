#include "common/TestMain.h"

#include "chart/DataTipValue.h"
#include "chart/PlotCurve.h"
#include "chartwindow/ChartFixture.h"
#include "chartwindow/ChartStudyFactory.h"
#include "chartwindow/ChartStudyReader.h"
#include "chartwindow/ChartStudyRecord.h"
#include "chartwindow/DataTipRowWidget.h"
#include "chartwindow/DataTipWidget.h"
#include "scripting/ScriptIndicatorPlot.h"
#include "scripting/ScriptStudies.h"
#include "studies/IndicatorAttributes.h"

#include <QDir>
#include <cmath>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Close minus the close 10 bars before: on the fixture's bars 0.001 or -0.0026.
const char momentum[] = "var obj = { name: 'Momentum', overlay: false, curves: [{title: 'Momentum'}],\n"
                        "  exec: function() { var c = Plot.close(), out = [];\n"
                        "    for (var k = 0; k + 10 < c.length; ++k) out.push(c[k] - c[k + 10]);\n"
                        "    return [out]; } };\n";

} // namespace

// The digits of a study in a pane of its own whose settings give none (a script study, and a
// TA-Lib study for comparison), through the chart window: its data tip and its chart file.
class tst_ScriptPaneDigits : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(folder.isValid());
        QFile file(folder.filePath(QStringLiteral("momentum.js")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(momentum);
        file.close();
        factory.setScriptFolders({folder.path()});
        factory.setScriptCreator([](const QString &path, const ChartStudyRecord &record) -> IndicatorPlot * {
            return ScriptStudies::create(path, ChartStudyFactory::attributesOf(record), nullptr);
        });
    }

    // The chart file keeps the digits the pane shows (fitted, or given by the settings); a
    // pane saved before it had values to fit keeps none, so it fits them when it is read back
    // and its values arrive. Read back, the pane shows the same digits.
    void chartFileKeepsTheFittedDigits_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("barsBeforeSaving");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("shown");
        // The script study and TA-Lib's momentum, which computes the same.
        for (const QString &type : {QStringLiteral("js"), QStringLiteral("talib")}) {
            const QByteArray t = type.toLatin1();
            QTest::newRow(t + ", fitted") << type << "" << true << "6" << 6;
            QTest::newRow(t + ", saved before any bar") << type << "" << false << "" << 6;
            QTest::newRow(t + ", given by the settings") << type << "3" << true << "3" << 3;
            QTest::newRow(t + ", given, saved before any bar") << type << "3" << false << "3" << 3;
        }
    }

    void chartFileKeepsTheFittedDigits()
    {
        QFETCH(QString, type);
        QFETCH(QString, settings);
        QFETCH(bool, barsBeforeSaving);
        QFETCH(QString, stored);
        QFETCH(int, shown);
        ChartFixture f;
        auto chart = f.makeChart();
        ChartStudyRecord record;
        record.type = type;
        record.name = type == QLatin1String("js") ? QStringLiteral("momentum.js") : QStringLiteral("MOM");
        record.displayDigits = settings;
        IndicatorPlot *study = factory.create(record);
        QVERIFY(study);
        chart->addIndicator(study);
        if (barsBeforeSaving) {
            f.answer(ChartFixture::bars(ChartFixture::baseTime(), 120));
            QTRY_VERIFY(study->curves().at(0)->dataSize() > 0);
            QCOMPARE(study->displayDigits(), shown);
        }

        QTemporaryDir workspace;
        chart->writeToWorkspace(workspace.path());
        const QStringList files = QDir(workspace.path()).entryList({QStringLiteral("*.chart")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QSettings file(QDir(workspace.path()).filePath(files.first()), QSettings::IniFormat);
        QVERIFY(file.contains(QStringLiteral("indicators/000/displayDigits")));
        QCOMPARE(file.value(QStringLiteral("indicators/000/displayDigits")).toString(), stored);

        ChartFixture g;
        auto copy = g.makeChart();
        ChartStudyReader::readChartFile(file, copy.get(), factory);
        QCOMPARE(copy->indicatorPanes().size(), 1);
        IndicatorPlot *read = copy->indicatorPanes().first();
        QCOMPARE(read->type(), type);
        g.answer(ChartFixture::bars(ChartFixture::baseTime(), 120));
        QTRY_VERIFY(read->curves().at(0)->dataSize() > 0);
        QCOMPARE(read->displayDigits(), shown);
    }

    // A chart file of an earlier build holds 0 decimals for every script study, which it
    // wrote whatever the values: read back, the script pane fits its digits, while a TA-Lib
    // study, whose 0 was fitted or chosen, keeps it.
    void earlierFilesZeroDigitsAreFitted_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("shown");
        QTest::newRow("script") << "js" << "momentum.js" << 6;
        QTest::newRow("TA-Lib") << "talib" << "MOM" << 0;
    }

    void earlierFilesZeroDigitsAreFitted()
    {
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(int, shown);
        QTemporaryDir workspace;
        const QString path = QDir(workspace.path()).filePath(QStringLiteral("earlier.chart"));
        {
            QSettings file(path, QSettings::IniFormat);
            file.setValue(QStringLiteral("indicators/000/name"), name);
            file.setValue(QStringLiteral("indicators/000/type"), type);
            file.setValue(QStringLiteral("indicators/000/displayDigits"), 0);
            if (type == QLatin1String("talib"))
                file.setValue(QStringLiteral("indicators/000/parameters/000"), 10);
        }
        QSettings file(path, QSettings::IniFormat);
        ChartFixture f;
        auto chart = f.makeChart();
        ChartStudyReader::readChartFile(file, chart.get(), factory);
        QCOMPARE(chart->indicatorPanes().size(), 1);
        IndicatorPlot *read = chart->indicatorPanes().first();
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 120));
        QTRY_VERIFY(read->curves().at(0)->dataSize() > 0);
        QCOMPARE(read->displayDigits(), shown);
    }

    // The data tip writes the study's values with its digits: never "0" for 0.001.
    void dataTipShowsTheDecimals()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        ScriptIndicatorPlot *study =
            ScriptStudies::create(folder.filePath(QStringLiteral("momentum.js")), new hvta::IndicatorAttributes, nullptr);
        chart->addIndicator(study);
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 120));
        QTRY_VERIFY(study->curves().at(0)->dataSize() > 0);
        DataTipWidget *tip = chart->dataTipWidget();
        const int bar = 100;
        tip->setBarIndex(bar);
        const QVector<DataTipRowWidget *> rows = tip->valueRows();
        const DataTipRowWidget *row = nullptr;
        for (const DataTipRowWidget *r : rows)
            if (r->nameLabel()->text() == QLatin1String("Momentum") && !r->valueLabel()->isHidden())
                row = r;
        QVERIFY(row);
        const QVector<DataTipValue> values = study->dataTipValues(bar);
        QCOMPARE(values.size(), 1);
        const double value = values.first().value();
        QVERIFY(std::abs(std::abs(value) - 0.001) < 1e-9);
        QCOMPARE(row->valueLabel()->text(), tip->locale().toString(value, 'f', 6));
        QVERIFY(row->valueLabel()->text().contains(tip->locale().decimalPoint()));
    }

private:
    QTemporaryDir folder;
    ChartStudyFactory factory;
};

VANTOREL_TEST_CLASS(tst_ScriptPaneDigits)
#include "tst_ScriptPaneDigits.moc"
