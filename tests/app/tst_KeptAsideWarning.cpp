#include "common/FileBytes.h"
#include "common/TestMain.h"

#include "ProgramRun.h"

#include "app/KeptAsideWarning.h"
#include "app/VantorelApplication.h"
#include "app/VantorelMainWindow.h"
#include "chartwindow/PriceAlertModel.h"
#include "shell/Folders.h"

#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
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

// The files a start sets aside, with two main windows open: a program of its own, so that its
// application reads the files of a profile made for it.
class tst_KeptAsideNotices : public QObject
{
    Q_OBJECT

private slots:
    void withTwoWindowsOneWarningTellsOfThem()
    {
        QTemporaryDir scratch;
        const QString profile = scratch.filePath(QStringLiteral("profile"));
        QVERIFY(QDir().mkpath(profile));
        // Saved logins set aside before any window is made, price alerts once both are open.
        writeBytes(profile + QStringLiteral("/accounts.ini"),
                   "[VDEMO]\nconnection=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n");
        writeBytes(profile + QStringLiteral("/alarms.ini"), "[0]\nenabled=true\nrepeat=1\n");
        QProcess child;
        ProgramRun::startTest(&child, ProgramRun::testEnvironment(profile, scratch.path()),
                              QStringLiteral("tst_KeptAsideNoticesRun"));
        const QByteArray output = ProgramRun::endOf(&child, 120000);
        QVERIFY2(ProgramRun::passed(&child, output, "tst_KeptAsideNoticesRun::oneWarningOverTheFirstWindow()"),
                 output.constData());
    }
};

// The run inside that process (skipped in the ordinary test run).
class tst_KeptAsideNoticesRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("VANTOREL_TEST_PROFILE_DIR"))
            QSKIP("runs in a process of its own, started by tst_KeptAsideNotices");
    }

    // The notices go to the first main window, the one a start shows: all of them in its one
    // warning, each once, and none in the second window.
    void oneWarningOverTheFirstWindow()
    {
        auto *app = VantorelApplication::instance();
        app->initialise();
        VantorelMainWindow *first = app->createVantorelMainWindow();
        VantorelMainWindow *second = app->createVantorelMainWindow();
        QCOMPARE(app->mainWindows(), (QList<VantorelMainWindow *>{second, first}));
        QTRY_VERIFY(VantorelApplication::priceAlertModel()->isLoaded());
        const QStringList setAside = QDir(dataDir()).entryList(
            {QStringLiteral("accounts.ini.unreadable-*"), QStringLiteral("alarms.ini.unreadable-*")});
        QCOMPARE(setAside.size(), 2);

        KeptAsideWarning *warning = first->keptAsideWarning();
        QTRY_VERIFY(warning->box() && warning->box()->isVisible());
        QCOMPARE(warning->box()->parentWidget(), first);
        QCOMPARE(warning->notices().size(), 2);
        const QString listed = warning->box()->informativeText();
        for (const QString &name : setAside)
            QVERIFY2(listed.count(name) == 1, qPrintable(name + QStringLiteral(" in: ") + listed));
        QCOMPARE(first->findChildren<QMessageBox *>().size(), 1);

        QCoreApplication::processEvents();
        QVERIFY(second->keptAsideWarning()->notices().isEmpty());
        QVERIFY(!second->keptAsideWarning()->box());
        QVERIFY(second->findChildren<QMessageBox *>().isEmpty());

        second->close();
        first->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app->shutdown();
    }
};

VANTOREL_TEST_CLASS(tst_KeptAsideWarning)
VANTOREL_TEST_CLASS(tst_KeptAsideNotices)
VANTOREL_TEST_CLASS(tst_KeptAsideNoticesRun)
#include "tst_KeptAsideWarning.moc"
