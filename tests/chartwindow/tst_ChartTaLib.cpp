/*
 * Puts TA-Lib studies on fixture charts and checks where they draw, how they survive a template
 * file, what an unknown function yields and what an edit opens. The round trip writes a template
 * from one chart, applies it to a second chart and writes that one out again. The study keys of
 * both files must then be equal, so a setting lost in either direction shows as a difference.
 */
#include "common/TestMain.h"

#include "ChartFixture.h"
#include "chart/CandlePlot.h"
#include "chartwindow/ChartFile.h"
#include "chartwindow/ChartStudyFactory.h"
#include "chartwindow/ChartStudyReader.h"
#include "chartwindow/ChartStudyRecord.h"
#include "studies/IndicatorAttributes.h"
#include "studies/IndicatorParameterDialog.h"
#include "studies/TaLibIndicatorPlot.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

TaLibIndicatorPlot *taLib(const QString &function, const QList<hvta::IndicatorParameter> &parameters = {})
{
    auto *attributes = new hvta::IndicatorAttributes;
    attributes->setParameters(parameters);
    return new TaLibIndicatorPlot(function, attributes);
}

// Keeps just the two study groups, so other chart settings in the file can't affect the
// comparison. The map is sorted by key, which makes the order of entries in the file irrelevant.
QMap<QString, QString> studyKeys(const QString &path)
{
    QSettings settings(path, QSettings::IniFormat);
    QMap<QString, QString> map;
    for (const QString &key : settings.allKeys())
        if (key.startsWith(QLatin1String("indicators/")) || key.startsWith(QLatin1String("overlays/")))
            map.insert(key, settings.value(key).toString());
    return map;
}

} // namespace

// TA-Lib studies on a chart: where they land, their settings dialog, and their way through
// chart files and templates.
class tst_ChartTaLib : public QObject
{
    Q_OBJECT

private slots:
    void studiesThroughAChartFile()
    {
        ChartFixture f;
        QTemporaryDir dir;
        auto chart = f.makeChart();
        f.answer(ChartFixture::bars(ChartFixture::baseTime(), 300));
        TaLibIndicatorPlot *sma = taLib(QStringLiteral("SMA"));
        TaLibIndicatorPlot *rsi = taLib(QStringLiteral("RSI"));
        // The study itself tells which kind it is; the test then picks the matching add call by
        // hand.
        QVERIFY(sma->drawsOnPricePane());
        QVERIFY(!rsi->drawsOnPricePane());
        chart->addOverlayIndicator(sma);
        chart->addIndicator(rsi);
        // Polls until the study holds all 300 bars answered above, so the template is written from
        // a chart with its data in place.
        QTRY_VERIFY(rsi->sampleCount() == 300);
        const QString path = dir.filePath(QStringLiteral("t.ini"));
        QVERIFY(ChartFile::writeTemplateFile(chart.get(), path));
        const QMap<QString, QString> written = studyKeys(path);
        // Each group numbers its studies on its own, which is why both the SMA and the RSI are
        // 000.
        QCOMPARE(written.value(QStringLiteral("overlays/000/name")), QStringLiteral("SMA"));
        QCOMPARE(written.value(QStringLiteral("overlays/000/type")), QStringLiteral("talib"));
        QCOMPARE(written.value(QStringLiteral("indicators/000/name")), QStringLiteral("RSI"));

        auto copy = f.makeChart();
        QSettings in(path, QSettings::IniFormat);
        ChartStudyFactory factory;
        ChartStudyReader::applyTemplate(in, copy.get(), factory);
        QCOMPARE(copy->overlayIndicators().size(), 1);
        QCOMPARE(copy->indicatorPanes().size(), 1);
        QCOMPARE(copy->overlayIndicators().first()->name(), QStringLiteral("SMA"));
        QCOMPARE(copy->indicatorPanes().first()->name(), QStringLiteral("RSI"));
        const QString again = dir.filePath(QStringLiteral("u.ini"));
        QVERIFY(ChartFile::writeTemplateFile(copy.get(), again));
        // Comparing whole maps catches extra and missing keys as well as changed values.
        QCOMPARE(studyKeys(again), written);
    }

    // A name TA-Lib doesn't know still gives a study object, but a disabled one, rather than null.
    void unknownFunctionIsStillAttached()
    {
        ChartStudyRecord record;
        record.name = QStringLiteral("NOSUCHFUNCTION");
        record.type = QStringLiteral("talib");
        ChartStudyFactory factory;
        // Must come before create(): the expected warning is matched by its exact text, and the
        // test fails if it never arrives.
        QTest::ignoreMessage(QtWarningMsg, "TALib: \"NOSUCHFUNCTION\" not available");
        std::unique_ptr<IndicatorPlot> study(factory.create(record));
        QVERIFY(study);
        QVERIFY(!study->isEnabled());
    }

    void editOpensTheParameterDialog()
    {
        ChartFixture f;
        auto chart = f.makeChart();
        TaLibIndicatorPlot *macd = taLib(QStringLiteral("MACD"));
        chart->addIndicator(macd);
        chart->editStudy(macd);
        auto *dialog = chart->findChild<IndicatorParameterDialog *>();
        QVERIFY(dialog);
        // Tests the lowest bit alone, so other mode bits may be set freely.
        QCOMPARE(dialog->editMode() & 1, 1);
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QVERIFY(buttons && buttons->button(QDialogButtonBox::Apply));
        dialog->close();
    }
};

VANTOREL_TEST_CLASS(tst_ChartTaLib)
#include "tst_ChartTaLib.moc"
