#include "common/TestMain.h"

#include "app/KeptAsideWarning.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QWidget>

// The warning that tells of files set aside: shown over the window once the window is, one
// for all the notices of a start, there until the user closes it.
class tst_KeptAsideWarning : public QObject
{
    Q_OBJECT

private slots:
    void oneWarningListsEveryFileSetAside()
    {
        QWidget window;
        window.resize(500, 400);
        auto *warning = new KeptAsideWarning(&window);
        warning->add(QStringLiteral("config.ini cannot be used; it was kept as config.ini.unreadable-1"));
        warning->add(QStringLiteral("alarms.ini cannot be read; it was kept as alarms.ini.unreadable-2"));
        warning->add(QStringLiteral("alarms.ini cannot be read; it was kept as alarms.ini.unreadable-2"));
        QCoreApplication::processEvents();
        // Not over a window the user does not see.
        QVERIFY(!warning->box());

        window.show();
        QTRY_VERIFY(warning->box() && warning->box()->isVisible());
        QPointer<QMessageBox> box = warning->box();
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->parentWidget(), &window);
        // Start-up goes on while it is open.
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QCOMPARE(warning->notices().size(), 2);
        QVERIFY(box->informativeText().contains(QStringLiteral("config.ini.unreadable-1")));
        QVERIFY(box->informativeText().contains(QStringLiteral("alarms.ini.unreadable-2")));

        // A notice that comes while it is open joins it.
        warning->add(QStringLiteral("001eurusd-H1.chart cannot be read; it was kept as 001eurusd-H1.chart.unreadable-3"));
        QCoreApplication::processEvents();
        QCOMPARE(window.findChildren<QMessageBox *>().size(), 1);
        QVERIFY(box->informativeText().contains(QStringLiteral("001eurusd-H1.chart.unreadable-3")));

        // It stays until the user closes it; a later notice gets a warning of its own.
        box->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(!box);
        QVERIFY(!warning->box());
        QVERIFY(warning->notices().isEmpty());
        warning->add(QStringLiteral("accounts.ini cannot be used; it was kept as accounts.ini.unreadable-4"));
        QTRY_VERIFY(warning->box() && warning->box()->isVisible());
        QVERIFY(warning->box()->informativeText().contains(QStringLiteral("accounts.ini.unreadable-4")));
        QVERIFY(!warning->box()->informativeText().contains(QStringLiteral("config.ini")));
    }

    void nothingSetAsideShowsNothing()
    {
        QWidget window;
        auto *warning = new KeptAsideWarning(&window);
        warning->add(QString());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        QVERIFY(!warning->box());
        QVERIFY(window.findChildren<QMessageBox *>().isEmpty());
    }
};

VANTOREL_TEST_CLASS(tst_KeptAsideWarning)
#include "tst_KeptAsideWarning.moc"
