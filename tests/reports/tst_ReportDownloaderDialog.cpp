// The report download dialog: the address it asks the session for, and what it opens.

#include "common/TestMain.h"
#include "ReportSessionFixture.h"

#include "reports/ReportDownloaderDialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QUrlQuery>

using reporttest::SessionFixture;

namespace {

// Collects the addresses the dialog would open, so a test can read their query values. Widgets are
// looked up by object name, so the strings in the tests must match the names the dialog gives its
// children.
struct Dialog
{
    ReportDownloaderDialog dialog;
    QList<QUrl> opened;

    explicit Dialog(QBrokerConnect *session) : dialog(session)
    {
        // The lambda keeps a pointer to this object and returns true, so each request is recorded
        // and reported as opened without starting a browser.
        dialog.setUrlOpener([this](const QUrl &url) {
            opened.append(url);
            return true;
        });
    }
    // Gives null when no child has both this type and this name; the tests use the result
    // unchecked.
    template <typename T>
    T *child(const char *name) { return dialog.findChild<T *>(QLatin1String(name)); }
    QComboBox *combo(const char *name) { return child<QComboBox>(name); }
    // Needs at least one opened address, since last() may not be called on an empty list. A
    // missing key gives an empty string.
    QString item(const char *key) const { return QUrlQuery(opened.last()).queryItemValue(QLatin1String(key)); }
    QDateTime date(const char *key) const
    {
        // The text carries no zone, so it is parsed as local time. Setting the spec then relabels
        // the same clock reading as UTC without shifting it: 20250303T000000 becomes midnight UTC.
        QDateTime t = QDateTime::fromString(item(key), QStringLiteral("yyyyMMdd'T'hhmmss"));
        t.setTimeSpec(Qt::UTC);
        return t;
    }
};

} // namespace

class tst_ReportDownloaderDialog : public QObject
{
    Q_OBJECT

private slots:
    void enablesItselfWhenTheSessionConnects()
    {
        SessionFixture f;
        // Built before the login, so the dialog has to react to the connection itself. It is
        // declared after the fixture and so destroyed before the session it was given.
        Dialog d(f.facade.get());
        QVERIFY(!d.dialog.downloadButton()->isEnabled());
        QVERIFY(!d.combo("accountId")->isEnabled());
        // click() does nothing on a disabled button, so no address may be recorded.
        d.dialog.downloadButton()->click();
        QVERIFY(d.opened.isEmpty());
        QVERIFY(f.login());
        // Runs the event loop until the account shows up, as the list may still be empty when
        // login() returns.
        QTRY_COMPARE(d.combo("accountId")->currentText(), QStringLiteral("D100"));
        QVERIFY(d.dialog.downloadButton()->isEnabled());
        QCOMPARE(d.combo("fileFormat")->count(), 4);
        // The trailing space is part of the expected label.
        QCOMPARE(d.combo("fileFormat")->itemText(3), QStringLiteral("Excel Spreadsheet "));
    }

    // The first three columns are combo box positions and the last three the query values they
    // must produce, so reordering the entries of a combo box breaks these rows. The four rows
    // cover each file format once.
    void asksForTheChosenReport_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("report");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("formatName");
        QTest::addColumn<QString>("type");
        QTest::newRow("html in english") << 0 << 0 << 0 << "enu" << "html" << "REPORT_NAME_CUSTOMER_ACCOUNT_STATEMENT";
        QTest::newRow("chinese traditional") << 4 << 1 << 0 << "cht" << "xml" << "REPORT_NAME_CUSTOMER_ACCOUNT_STATEMENT";
        QTest::newRow("chinese simplified") << 5 << 2 << 0 << "chs" << "pdf" << "REPORT_NAME_CUSTOMER_ACCOUNT_STATEMENT";
        QTest::newRow("pamm spreadsheet") << 6 << 3 << 1 << "rus" << "xls"
                                          << "REPORT_NAME_CUSTOMER_ACCOUNT_STATEMENT_PAMM";
    }

    void asksForTheChosenReport()
    {
        QFETCH(int, language);
        QFETCH(int, format);
        QFETCH(int, report);
        QFETCH(QString, lang);
        QFETCH(QString, formatName);
        QFETCH(QString, type);
        SessionFixture f;
        QVERIFY(f.login());
        // Here the session is already connected when the dialog is built, so the account must be
        // filled in without waiting for a later connection.
        Dialog d(f.facade.get());
        d.combo("language")->setCurrentIndex(language);
        d.combo("fileFormat")->setCurrentIndex(format);
        d.combo("report")->setCurrentIndex(report);
        d.dialog.downloadButton()->click();
        QCOMPARE(d.opened.size(), 1);
        QCOMPARE(d.item("lang"), lang);
        QCOMPARE(d.item("format"), formatName);
        QCOMPARE(d.item("type"), type);
        QCOMPARE(d.item("account"), QStringLiteral("D100"));
        // The dialog stays for another report.
        QVERIFY(!d.dialog.result());
    }

    void languagesOfTheSessionAndOfTheDialog_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("code");
        QTest::newRow("dialog traditional") << "ch_TW" << "cht";
        QTest::newRow("dialog simplified") << "ch_CN" << "chs";
        // Qt's own names for the same languages, as the system locale gives them.
        QTest::newRow("qt traditional") << "zh_TW" << "cht";
        QTest::newRow("qt simplified") << "zh_CN" << "chs";
        QTest::newRow("japanese") << "ja_JP" << "jpn";
        // A language without a code of its own falls back to English.
        QTest::newRow("not offered") << "de_DE" << "enu";
    }

    void languagesOfTheSessionAndOfTheDialog()
    {
        QFETCH(QString, language);
        QFETCH(QString, code);
        SessionFixture f;
        QVERIFY(f.login());
        // Asks the session directly, without a dialog. The null dates leave the range open, as
        // only the language is checked.
        const QUrl url(f.facade->reportUrl(QStringLiteral("D100"), QDateTime(), QDateTime(), language));
        QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("lang")), code);
    }

    void aChosenRangeIncludesItsLastDay()
    {
        SessionFixture f;
        QVERIFY(f.login());
        Dialog d(f.facade.get());
        auto *custom = d.child<QGroupBox>("customDate");
        QVERIFY(d.combo("dateRange")->isEnabled());
        custom->setChecked(true);
        QVERIFY(!d.combo("dateRange")->isEnabled());
        // A disabled combo box can still be changed from code. This preset must not displace the
        // custom dates set below.
        d.combo("dateRange")->setCurrentIndex(2);
        const QDate first(2025, 3, 3), last(2025, 3, 7);
        d.child<QDateEdit>("dateFrom")->setDate(first);
        d.child<QDateEdit>("dateTo")->setDate(last);
        d.dialog.downloadButton()->click();
        // The chosen days are local, while the address carries UTC. Two hours ahead of UTC, 3
        // March starts at 20250302T220000.
        QCOMPARE(d.date("from"), QDateTime(first, QTime(0, 0), Qt::LocalTime).toUTC());
        // The end is the midnight after the last day, so 7 March is covered in full: the bound is
        // the start of 8 March, local time.
        QCOMPARE(d.date("to"), QDateTime(last.addDays(1), QTime(0, 0), Qt::LocalTime).toUTC());
        custom->setChecked(false);
        QVERIFY(d.combo("dateRange")->isEnabled());
    }

    void presetRanges_data()
    {
        // The expected distance between the two bounds in days; -1 marks the row that has no fixed
        // length.
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("days");
        QTest::newRow("all of time") << 0 << -1; // no bounds: from the broker's first day of the account
        QTest::newRow("last 1 day") << 1 << 1;
        QTest::newRow("last 360 days") << 6 << 360;
    }

    void presetRanges()
    {
        QFETCH(int, index);
        QFETCH(int, days);
        SessionFixture f;
        QVERIFY(f.login());
        Dialog d(f.facade.get());
        d.combo("dateRange")->setCurrentIndex(index);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        d.dialog.downloadButton()->click();
        // The clock is read just before the click, and two minutes of slack absorb a slow run and
        // the whole seconds of the address.
        QVERIFY(qAbs(d.date("to").secsTo(now)) < 120);
        if (days < 0) {
            // The account is taken from the address itself, so the first day looked up belongs to
            // the account that was asked for.
            const QByteArray account = d.item("account").toLatin1();
            QCOMPARE(d.date("from"), QDateTime::fromMSecsSinceEpoch(simbroker::oleToMs(f.broker->firstDay(account)), Qt::UTC));
        } else {
            // daysTo() counts changes of date, not spans of 24 hours. Both ends are UTC, so
            // daylight saving cannot alter the count.
            QCOMPARE(d.date("from").daysTo(d.date("to")), qint64(days));
        }
    }

    void anAddressTheBrokerDoesNotGiveIsNotOpened()
    {
        SessionFixture f;
        QVERIFY(f.login());
        Dialog d(f.facade.get());
        // Only an editable combo box accepts a name that is not in its list.
        d.combo("accountId")->setEditable(true);
        d.combo("accountId")->setEditText(QStringLiteral("NOPE"));
        d.dialog.downloadButton()->click();
        QVERIFY(d.opened.isEmpty());
        // The refusal must be visible to the user and name the account that was typed.
        QVERIFY(d.child<QLabel>("label_8")->text().contains(QLatin1String("NOPE")));
    }
};

VANTOREL_TEST_CLASS(tst_ReportDownloaderDialog)
#include "tst_ReportDownloaderDialog.moc"
