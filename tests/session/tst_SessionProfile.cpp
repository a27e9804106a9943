/*
 * Sets each text property of a session profile through Qt's property system and checks that a new
 * value emits the notify signal once, with that value, while setting the same value again emits
 * nothing.
 */
#include "common/TestMain.h"

#include "session/SessionProfile.h"

#include <QSignalSpy>
#include <QTest>

using namespace haverlund::brokerconnect;

class tst_SessionProfile : public QObject
{
    Q_OBJECT

private slots:
    void setterSignalsOnlyOnChange_data()
    {
        QTest::addColumn<QByteArray>("property");
        for (const char *name : {"username", "password", "connection", "host", "subSessionId", "pin"})
            QTest::newRow(name) << QByteArray(name);
    }

    void setterSignalsOnlyOnChange()
    {
        QFETCH(QByteArray, property);
        SessionProfile profile;
        QCOMPARE(profile.property(property).toString(), QString());
        // The signal comes from the property's own NOTIFY entry, so one body serves every row and
        // a property without one fails the count.
        const QMetaProperty meta = profile.metaObject()->property(profile.metaObject()->indexOfProperty(property));
        QSignalSpy spy(&profile, meta.notifySignal());
        QVERIFY(profile.setProperty(property, QStringLiteral("a")));
        QVERIFY(profile.setProperty(property, QStringLiteral("a")));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("a"));
        QVERIFY(profile.setProperty(property, QString()));
        QCOMPARE(spy.count(), 2);
    }
};

VANTOREL_TEST_CLASS(tst_SessionProfile)
#include "tst_SessionProfile.moc"
