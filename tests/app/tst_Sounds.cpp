#include "common/TestMain.h"

#include "shell/Folders.h"
#include "app/Sounds.h"
#include "app/VantorelApplication.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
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
};

VANTOREL_TEST_CLASS(tst_Sounds)
#include "tst_Sounds.moc"
