#include "common/TestMain.h"

#include "shell/Folders.h"
#include "app/Sounds.h"
#include "app/VantorelApplication.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSoundEffect>
#include <QTest>

class tst_Sounds : public QObject
{
    Q_OBJECT

private slots:
    void table_data()
    {
        QTest::addColumn<int>("event");
        QTest::addColumn<QString>("file");
        QTest::newRow("0 disconnected") << 0 << "connect.wav";
        QTest::newRow("1 connected") << 1 << "disconnect.wav";
        QTest::newRow("2 alert") << 2 << "alert.wav";
        QTest::newRow("3 completed") << 3 << "order-complete.wav";
        QTest::newRow("4 failed") << 4 << "order-fail.wav";
        QTest::newRow("5 modified") << 5 << "order-modified.wav";
        QTest::newRow("6 trade") << 6 << "trade.wav";
        QTest::newRow("7 close") << 7 << "close-trade.wav";
        QTest::newRow("unknown") << 8 << "";
    }

    void table()
    {
        QFETCH(int, event);
        QFETCH(QString, file);
        initSoundNames();
        QCOMPARE(soundName(event), file);
    }

    void flagSilencesEverything()
    {
        QVERIFY(VantorelApplication::soundEnabled());
        const auto restore = qScopeGuard([] { VantorelApplication::setSoundEnabled(true); });
        VantorelApplication::setSoundEnabled(false);
        const QString folder = shareDir() + QStringLiteral("/sounds");
        QDir(folder).removeRecursively();
        playSound(QStringLiteral("alert.wav"));
        // Off: not even the folder is touched.
        QVERIFY(!QFileInfo::exists(folder));
        VantorelApplication::setSoundEnabled(true);
        playSound(QStringLiteral("missing.wav")); // a missing file plays nothing, quietly
        QVERIFY(QFileInfo(folder).isDir());
    }

    // Sounds are played by effects that live as long as the run: none is deleted after it
    // played nor with the application (deleting one could hang in Qt's sample cache), and a
    // sound played again reuses its effect; for one, two and three files.
    void effectsAreKeptForTheRun()
    {
        const QString folder = shareDir(QStringLiteral("sounds"));
        const QStringList paths{folder + QStringLiteral("/one.wav"), folder + QStringLiteral("/two.wav"),
                                folder + QStringLiteral("/three.wav")};
        QList<QSoundEffect *> effects;
        for (const QString &path : paths) {
            QSoundEffect *effect = soundEffectFor(path);
            QVERIFY(effect);
            QVERIFY(!effect->parent());
            QVERIFY(!effects.contains(effect));
            effects.append(effect);
            QCOMPARE(soundEffectFor(path), effect);
        }
        playSound(QStringLiteral("alert.wav"));
        QCoreApplication::processEvents();
        for (QObject *child : QCoreApplication::instance()->children())
            QVERIFY2(!qobject_cast<QSoundEffect *>(child) && !child->inherits("QSound"),
                     child->metaObject()->className());
    }
};

VANTOREL_TEST_CLASS(tst_Sounds)
#include "tst_Sounds.moc"
