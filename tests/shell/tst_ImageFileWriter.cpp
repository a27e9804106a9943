/*
 * Tests ImageFileWriter::write() over a file that already exists. A write that succeeds must
 * replace the old bytes with a readable picture, and one that fails must leave them alone; in both
 * cases the folder must hold that one file and nothing else. Rows of names, formats and failure
 * causes drive the two tests, and noise() supplies the pictures.
 */
#include "common/FileBytes.h"
#include "common/FileSizeLimit.h"
#include "common/TestMain.h"

#include "shell/ImageFileWriter.h"

#include <QDir>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Noise, so that no format can pack it small.
QImage noise(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    // The fixed seed gives the same picture on each run, so file sizes do not vary between runs.
    QRandomGenerator random(7);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, random.generate());
    return image;
}

} // namespace

class tst_ImageFileWriter : public QObject
{
    Q_OBJECT

private slots:
    void writesTheFormatOfTheSuffix_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << "a.png" << QByteArray();
        QTest::newRow("upper-case suffix") << "a.PNG" << QByteArray();
        QTest::newRow("jpg") << "a.jpg" << QByteArray();
        QTest::newRow("format given") << "a.picture" << QByteArray("bmp");
    }

    void writesTheFormatOfTheSuffix()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QTemporaryDir dir(QDir(vantorel::test::scratchDir()).filePath(QStringLiteral("image-XXXXXX")));
        const QString path = dir.filePath(name);
        writeBytes(path, "an older picture");
        QString error;
        QVERIFY2(ImageFileWriter::write(noise(40), path, format, &error), qPrintable(error));
        const QImage back(path);
        QCOMPARE(back.size(), QSize(40, 40));
        // Hidden files are listed too, so a temporary file with a leading dot would be noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    void aFailedWriteLeavesTheOldFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("null");
        QTest::addColumn<bool>("full");
        QTest::newRow("the disk fills") << "a.png" << false << true;
        QTest::newRow("no picture") << "a.png" << true << false;
        QTest::newRow("unknown format") << "a.nosuchformat" << false << false;
        QTest::newRow("no suffix") << "a" << false << false;
    }

    // The file of that name is as it was, byte for byte, and nothing else is left beside it.
    void aFailedWriteLeavesTheOldFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, null);
        QFETCH(bool, full);
        QTemporaryDir dir(QDir(vantorel::test::scratchDir()).filePath(QStringLiteral("image-XXXXXX")));
        const QString path = dir.filePath(name);
        const QByteArray old(600, 'o');
        writeBytes(path, old);
        // At three bytes a pixel, 200 x 200 pixels of noise come to 120000 bytes, far beyond the
        // 4096 set below, so the write meets the limit partway.
        const QImage image = null ? QImage() : noise(200);
        QString error;
        bool written = false;
        {
            // The pointer stays null in the rows without a full disk. The block ends right after
            // the write, so the limit object is gone before the checks run.
            std::unique_ptr<vantorel::test::FileSizeLimit> limit;
            if (full) {
                limit = std::make_unique<vantorel::test::FileSizeLimit>(4096);
                // Without an active limit the write could succeed, and the row would blame the
                // writer for it.
                QVERIFY(limit->isActive());
            }
            written = ImageFileWriter::write(image, path, QByteArray(), &error);
        }
        QVERIFY(!written);
        QVERIFY2(error.contains(name), qPrintable(error));
        QCOMPARE(bytesOf(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }
};

VANTOREL_TEST_CLASS(tst_ImageFileWriter)
#include "tst_ImageFileWriter.moc"
