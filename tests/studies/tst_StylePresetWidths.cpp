/*
 * Checks the line width of a style preset read from an INI file: a data row gives the width as
 * text and the number the pen must have, and the preset must give that number again after a trip
 * through a JSON file. Both files lie in a temporary directory that goes away with the test.
 */
#include "common/TestMain.h"

#include "studies/StylePreset.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// A style preset's line width as a file may give it: read as a width the pen can have, and the
// preset saved as JSON reads back as it was read.
class tst_StylePresetWidths : public QObject
{
    Q_OBJECT

private slots:
    // Both ends of the range are allowed: 0 stays 0 and 100 stays 100. A finite width above it is
    // cut to 100, but inf is not taken for a large number and gives 1, as the other unusable texts
    // do.
    void widthsReadAndSurviveTheJsonForm_data()
    {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<double>("read");
        QTest::newRow("usual") << QByteArray("2.5") << 2.5;
        QTest::newRow("none") << QByteArray("0") << 0.0;
        QTest::newRow("infinite") << QByteArray("inf") << 1.0;
        QTest::newRow("minus infinite") << QByteArray("-inf") << 1.0;
        QTest::newRow("no number") << QByteArray("nan") << 1.0;
        QTest::newRow("below zero") << QByteArray("-2") << 1.0;
        QTest::newRow("huge") << QByteArray("1e300") << 100.0;
        QTest::newRow("widest") << QByteArray("100") << 100.0;
    }
    void widthsReadAndSurviveTheJsonForm()
    {
        QFETCH(QByteArray, written);
        QFETCH(double, read);
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("old.ini"));
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[stylePreset]\nversion=1\nline\\color=#102030\nline\\opacity=1\nline\\style=1\nline\\width=" + written
                   + "\n");
        // Flushes QFile's buffer before readFile() opens the same path.
        file.close();
        const std::optional<StylePreset> preset = StylePreset::readFile(ini);
        QVERIFY(preset && preset->pen);
        QCOMPARE(preset->pen->widthF(), read);

        const QString json = dir.filePath(QStringLiteral("new.json"));
        QString error;
        // The error text makes a failed write show its cause in the test log.
        QVERIFY2(preset->writeJsonFile(json, &error), qPrintable(error));
        const std::optional<StylePreset> again = StylePreset::readFile(json);
        QVERIFY(again && again->pen);
        QCOMPARE(again->pen->widthF(), read);
        QCOMPARE(again->toJson(), preset->toJson());
    }
};

VANTOREL_TEST_CLASS(tst_StylePresetWidths)
#include "tst_StylePresetWidths.moc"
