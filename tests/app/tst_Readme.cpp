#include "common/TestMain.h"

#include "platform/simbroker/SimBroker.h"
#include "platform/simbroker/SimClock.h"
#include "platform/simbroker/SimConfig.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

// What the README tells a newcomer works as it says.
class tst_Readme : public QObject
{
    Q_OBJECT

private slots:
    // Beside the two commands the README names the demo login in plain words; the simulated
    // broker that comes with the program takes it.
    void theDemoLoginBesideTheTwoCommandsLogsIn()
    {
        QFile readme(QStringLiteral(VANTOREL_SOURCE_DIR "/README.md"));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(readme.readAll());
        const int from = text.indexOf(QLatin1String("\n## Two commands\n"));
        QVERIFY(from >= 0);
        const int to = text.indexOf(QLatin1String("\n## "), from + 1);
        const QString section = text.mid(from, to < 0 ? -1 : to - from);
        const QRegularExpression words(
            QStringLiteral("user `([^`]+)`\\s+with\\s+password\\s+`([^`]+)`\\s+on\\s+connection\\s+\"([^\"]+)\""));
        const QRegularExpressionMatch login = words.match(section);
        QVERIFY2(login.hasMatch(), qPrintable(section));

        simbroker::SimConfig config;
        QString error;
        QVERIFY2(simbroker::SimConfig::load(QStringLiteral(VANTOREL_SOURCE_DIR "/share/simbroker/simbroker.json"),
                                            &config, &error),
                 qPrintable(error));
        simbroker::VirtualClock clock(QDateTime::currentMSecsSinceEpoch());
        simbroker::SimBroker broker(config, &clock);
        const simbroker::LoginResult result =
            broker.login(login.captured(1).toUtf8(), login.captured(2).toUtf8(), login.captured(3).toUtf8());
        QVERIFY2(result.ok, qPrintable(result.error));
        // Straight in: no new password and no trading desk to choose first.
        QVERIFY(!result.needChangePassword);
        QVERIFY(result.subSessions.isEmpty());
    }
};

VANTOREL_TEST_CLASS(tst_Readme)
#include "tst_Readme.moc"
