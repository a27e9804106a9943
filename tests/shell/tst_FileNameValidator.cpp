#include "common/TestMain.h"

#include "shell/FileNameValidator.h"

#include <QTest>

// File names made from what the user or the broker names (a chart's symbol): short ones stay
// as they are, long ones are shortened to a name that is the same every time and their own.
class tst_FileNameValidator : public QObject
{
    Q_OBJECT

private slots:
    void shortNamesStay_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("symbol") << "eurusd";
        QTest::newRow("exactly the bound") << QString(40, QLatin1Char('x'));
        QTest::newRow("non-Latin within the bound") << QString::fromUtf8("золото"); // 12 bytes
    }
    void shortNamesStay()
    {
        QFETCH(QString, name);
        QCOMPARE(FileNameValidator::boundedName(name, 40), name);
    }

    void longNamesAreBounded_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("bound");
        QTest::newRow("one byte over") << QString(41, QLatin1Char('x')) << 40;
        QTest::newRow("a hundred thousand") << QString(100000, QLatin1Char('a')) << 100;
        QTest::newRow("two-byte characters") << QString(300, QChar(0x0436)) << 100;
        QTest::newRow("characters of two units") << QString::fromUtf8("\xF0\x9F\x98\x80").repeated(100) << 30;
        QTest::newRow("mixed") << QStringLiteral("ab") + QString(99, QChar(0x0436)) << 31;
    }
    void longNamesAreBounded()
    {
        QFETCH(QString, name);
        QFETCH(int, bound);
        const QString bounded = FileNameValidator::boundedName(name, bound);
        QVERIFY2(bounded.toUtf8().size() <= bound, qPrintable(bounded));
        QVERIFY(bounded.toUtf8().size() > bound - 4); // no more shortened than needed
        // Its beginning, whole characters only, then the digest.
        const int tilde = bounded.lastIndexOf(QLatin1Char('~'));
        QVERIFY(tilde > 0);
        QVERIFY(name.startsWith(bounded.left(tilde)));
        QVERIFY(!bounded.at(tilde - 1).isHighSurrogate());
        QCOMPARE(bounded.mid(tilde + 1).size(), 16);
        QVERIFY(QByteArray::fromHex(bounded.mid(tilde + 1).toLatin1()).size() == 8);
        // The same every time.
        QCOMPARE(FileNameValidator::boundedName(name, bound), bounded);
    }

    // Two long names that begin alike, or differ only at the end, keep their own names.
    void longNamesBeginningAlikeDiffer()
    {
        const QString common(5000, QLatin1Char('s'));
        const QString a = FileNameValidator::boundedName(common + QStringLiteral("A"), 100);
        const QString b = FileNameValidator::boundedName(common + QStringLiteral("B"), 100);
        const QString c = FileNameValidator::boundedName(common, 100);
        QVERIFY(a != b);
        QVERIFY(a != c && b != c);
        QCOMPARE(a.left(80), b.left(80));
    }
};

VANTOREL_TEST_CLASS(tst_FileNameValidator)
#include "tst_FileNameValidator.moc"
