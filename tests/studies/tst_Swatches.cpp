// The swatch palette loaded from a file the user chooses: a file Qt reads whole sets the slots;
// any other changes no slot and says why.

#include "common/TestMain.h"

#include "studies/Swatches.h"

#include <QColorDialog>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Takes the colours as QRgb, alpha included, so that two states of the palette can be compared and
// one of them put back later.
QVector<QRgb> palette()
{
    QVector<QRgb> out;
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        out.append(QColorDialog::customColor(i).rgba());
    return out;
}

} // namespace

class tst_Swatches : public QObject
{
    Q_OBJECT

private slots:
    // The custom colours belong to the process, not to a dialog, so what one row loads would still
    // be there for the next. Qt calls init() and cleanup() around each data row, and cleanup()
    // also after a row that failed.
    void init() { m_saved = palette(); }
    void cleanup()
    {
        for (int i = 0; i < m_saved.size(); ++i)
            QColorDialog::setCustomColor(i, QColor::fromRgba(m_saved.at(i)));
    }

    void loadingAFile_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QRgb>("first");
        QTest::newRow("colours") << QByteArray("[swatches]\n000=#ff0000\n001=#00ff00\n") << true << qRgb(255, 0, 0);
        // A text that is no colour does not refuse the file: slot 0 becomes opaque black, which
        // differs from the (1, 2, 3) set beforehand.
        QTest::newRow("no colour") << QByteArray("[swatches]\n000=nothing\n") << true << qRgb(0, 0, 0);
        // A stored list of 2^31 elements: Qt's reading of it ends the program.
        QTest::newRow("huge list") << QByteArray("[swatches]\n000=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n") << false
                                   << qRgb(1, 2, 3);
        QTest::newRow("huge list elsewhere")
            << QByteArray("[other]\nx=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n[swatches]\n000=#ff0000\n") << false
            << qRgb(1, 2, 3);
        // Slot 0 has a good value ahead of the bad line, so a loader that set the slots while it
        // read would be caught.
        QTest::newRow("no INI form") << QByteArray("[swatches]\n000=#ff0000\njunk line\n") << false << qRgb(1, 2, 3);
    }
    void loadingAFile()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, loads);
        QFETCH(QRgb, first);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mine.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(text), qint64(text.size()));
        file.close();
        // Fills the slots with a colour that no row loads, so an untouched slot can be told from a
        // loaded one.
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            QColorDialog::setCustomColor(i, QColor(1, 2, 3));
        const QVector<QRgb> before = palette();
        const QString problem = loadSwatches(path);
        // An empty text means success; otherwise it is the reason for the refusal.
        QCOMPARE(problem.isEmpty(), loads);
        QCOMPARE(QColorDialog::customColor(0).rgba(), first);
        if (!loads)
            QCOMPARE(palette(), before);
    }

private:
    QVector<QRgb> m_saved;
};

VANTOREL_TEST_CLASS(tst_Swatches)
#include "tst_Swatches.moc"
