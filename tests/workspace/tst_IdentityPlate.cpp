/*
 * Checks how a plate image is loaded from a file and fitted to an icon size. load() returns a null
 * image and a reason for a file it does not take, and fittedPixmap() shrinks large images but
 * leaves small ones at their own size.
 */
#include "common/TestMain.h"

#include "workspace/IdentityPlate.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_IdentityPlate : public QObject
{
    Q_OBJECT

private slots:
    void loadTakesImagesThatFit_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("loads");
        QTest::newRow("small") << QSize(200, 100) << true;
        // The limit itself is still allowed, and one pixel more on either side is refused. The
        // other side is only 2 pixels, which keeps the files small.
        QTest::newRow("largest side") << QSize(IdentityPlate::maximumSide, 2) << true;
        QTest::newRow("one too wide") << QSize(IdentityPlate::maximumSide + 1, 2) << false;
        QTest::newRow("one too high") << QSize(2, IdentityPlate::maximumSide + 1) << false;
    }
    void loadTakesImagesThatFit()
    {
        QFETCH(QSize, size);
        QFETCH(bool, loads);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("plate.png"));
        QImage picture(size, QImage::Format_Mono);
        picture.fill(0);
        QVERIFY(picture.save(path));
        QString reason;
        const QImage image = IdentityPlate::load(path, &reason);
        QCOMPARE(!image.isNull(), loads);
        // The reason is empty exactly when the image loads.
        QCOMPARE(reason.isEmpty(), loads);
        if (loads)
            QCOMPARE(image.size(), size);
    }

    void aFileThatIsNoImageSaysWhy()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("notes.png")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The name ends in .png but the content is text, so the name alone must not make it load.
        file.write("not an image");
        file.close();
        QString reason;
        QVERIFY(IdentityPlate::load(file.fileName(), &reason).isNull());
        QVERIFY(!reason.isEmpty());
        QVERIFY(IdentityPlate::load(dir.filePath(QStringLiteral("missing.png")), &reason).isNull());
    }

    void fittedPixmapScalesDownOnly()
    {
        QImage large(1000, 200, QImage::Format_ARGB32);
        large.fill(Qt::red);
        const QPixmap down = IdentityPlate::fittedPixmap(large, IdentityPlate::buttonIconSize, 2.0);
        // The image is 5 to 1, so a width of 256 gives a height of 51.2, cut to 51. size() counts
        // device pixels; at a ratio of 2.0 the pixmap is drawn 128 wide.
        QCOMPARE(down.size(), QSize(256, 51));
        QCOMPARE(down.devicePixelRatio(), 2.0);
        QImage small(20, 10, QImage::Format_ARGB32);
        small.fill(Qt::red);
        QCOMPARE(IdentityPlate::fittedPixmap(small, IdentityPlate::buttonIconSize, 1.0).size(), QSize(20, 10));
    }
};

VANTOREL_TEST_CLASS(tst_IdentityPlate)
#include "tst_IdentityPlate.moc"
