/*
 * Writes small INI texts to a temporary directory, reads them through StylePreset::readFile() and
 * checks the pen and brush that come out, then sends the same preset through a JSON file and
 * checks it again. The data rows give the text of one value and the result expected from it.
 * readIni() and throughJson() return an empty optional when a file cannot be written, so the tests
 * check the optional before they look into it.
 */
#include "common/TestMain.h"

#include "studies/StylePreset.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// A style preset's values as a file may give them: read as a pen and a fill Qt can draw, and the
// preset saved as JSON reads back as it was read.
namespace {

// A short write counts as a failure, or a cut text would be tested in place of the one given.
std::optional<StylePreset> readIni(const QTemporaryDir &dir, const QByteArray &text)
{
    const QString path = dir.filePath(QStringLiteral("old.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return std::nullopt;
    // QFile buffers its writes, and readFile() gets only the path: without the close it could find
    // an incomplete file.
    file.close();
    return StylePreset::readFile(path);
}

// The preset written as JSON and read again.
std::optional<StylePreset> throughJson(const QTemporaryDir &dir, const StylePreset &preset)
{
    const QString path = dir.filePath(QStringLiteral("new.json"));
    if (!preset.writeJsonFile(path))
        return std::nullopt;
    return StylePreset::readFile(path);
}

} // namespace

class tst_StylePresetValues : public QObject
{
    Q_OBJECT

private slots:
    // One number goes to both the pen and the brush, and each reads it in its own Qt enum: 5 is
    // DashDotDotLine for the pen but Dense4Pattern for the brush. The pen takes numbers up to 5
    // and the brush up to 14; the rows beyond those, and the negative one, expect solid. Text that
    // is no number gives the same as 0.
    void stylesReadAsStylesQtKnows_data()
    {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<int>("pen");
        QTest::addColumn<int>("fill");
        QTest::newRow("none") << QByteArray("0") << int(Qt::NoPen) << int(Qt::NoBrush);
        QTest::newRow("dashes, dense") << QByteArray("2") << int(Qt::DashLine) << int(Qt::Dense1Pattern);
        QTest::newRow("last of the pen") << QByteArray("5") << int(Qt::DashDotDotLine) << int(Qt::Dense4Pattern);
        QTest::newRow("custom dashes, dense") << QByteArray("6") << int(Qt::SolidLine) << int(Qt::Dense5Pattern);
        QTest::newRow("last of the fill") << QByteArray("14") << int(Qt::SolidLine) << int(Qt::DiagCrossPattern);
        QTest::newRow("gradient") << QByteArray("15") << int(Qt::SolidLine) << int(Qt::SolidPattern);
        QTest::newRow("texture") << QByteArray("24") << int(Qt::SolidLine) << int(Qt::SolidPattern);
        QTest::newRow("unknown") << QByteArray("60") << int(Qt::SolidLine) << int(Qt::SolidPattern);
        QTest::newRow("below zero") << QByteArray("-3") << int(Qt::SolidLine) << int(Qt::SolidPattern);
        QTest::newRow("no number") << QByteArray("dotted") << int(Qt::NoPen) << int(Qt::NoBrush);
    }
    void stylesReadAsStylesQtKnows()
    {
        QFETCH(QByteArray, written);
        QFETCH(int, pen);
        QFETCH(int, fill);
        QTemporaryDir dir;
        const std::optional<StylePreset> preset =
            readIni(dir, "[stylePreset]\nversion=1\nline\\color=#102030\nline\\opacity=1\nline\\style=" + written
                             + "\nline\\width=2\nfill\\color=#405060\nfill\\opacity=1\nfill\\style=" + written + "\n");
        QVERIFY(preset && preset->pen && preset->brush);
        QCOMPARE(int(preset->pen->style()), pen);
        QCOMPARE(int(preset->brush->style()), fill);
        const std::optional<StylePreset> again = throughJson(dir, *preset);
        QVERIFY(again && again->pen && again->brush);
        QCOMPARE(int(again->pen->style()), pen);
        QCOMPARE(int(again->brush->style()), fill);
        // Compares the whole JSON form, so a difference in any other value it holds shows too.
        QCOMPARE(again->toJson(), preset->toJson());
    }

    // Zero is a width of its own and stays 0. Infinity gives 1, as nan and negative widths do,
    // while the finite 1e300 is cut to the upper limit of 100. JSON has no form for infinity or
    // nan, so such a width could not come back from the saved file.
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
        const std::optional<StylePreset> preset =
            readIni(dir, "[stylePreset]\nversion=1\nline\\color=#102030\nline\\opacity=1\nline\\style=1\nline\\width="
                             + written + "\n");
        QVERIFY(preset && preset->pen);
        QCOMPARE(preset->pen->widthF(), read);
        const std::optional<StylePreset> again = throughJson(dir, *preset);
        QVERIFY(again && again->pen);
        QCOMPARE(again->pen->widthF(), read);
        QCOMPARE(again->toJson(), preset->toJson());
    }
};

VANTOREL_TEST_CLASS(tst_StylePresetValues)
#include "tst_StylePresetValues.moc"
