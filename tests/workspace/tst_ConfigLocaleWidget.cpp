/*
 * Checks that the locale page can read its settings more than once: the combo box keeps its
 * entries and the selection follows the name given. An empty or unknown name selects the first
 * entry, which is written back as an empty string.
 */
#include "common/TestMain.h"

#include "workspace/ConfigLocaleWidget.h"

#include "ui_ConfigLocaleWidget.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTest>

class tst_ConfigLocaleWidget : public QObject
{
    Q_OBJECT

private slots:
    void readingAgainKeepsTheListAndSelectsTheSetting()
    {
        ConfigLocaleWidget page;
        QComboBox *box = page.form()->comboBoxLocale;
        page.readSettings(QStringLiteral("de-CH"));
        const int count = box->count();
        QVERIFY(count > 1);
        // The expected name is taken from QLocale because bcp47Name() gives the shortest usual
        // form, which can leave out the country.
        QCOMPARE(page.writeSettings(), QLocale(QLocale::German, QLocale::Switzerland).bcp47Name());

        // The user picks another entry, then the dialog is cancelled and reads its settings back.
        box->setCurrentIndex(box->findText(QStringLiteral("French (France)")));
        QCOMPARE(page.writeSettings(), QLocale(QLocale::French, QLocale::France).bcp47Name());
        // The spies start after the first fill, so they see only what the second readSettings()
        // does. The count alone would not show a list that was cleared and filled again.
        QSignalSpy removed(box->model(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(box->model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(box->model(), &QAbstractItemModel::modelReset);
        page.readSettings(QStringLiteral("de-CH"));
        QCOMPARE(removed.count() + inserted.count() + reset.count(), 0);
        QCOMPARE(box->count(), count);
        QCOMPARE(page.writeSettings(), QLocale(QLocale::German, QLocale::Switzerland).bcp47Name());
        QCOMPARE(page.form()->labelLocaleResolvedName->text(), QLocale(QLocale::German, QLocale::Switzerland).bcp47Name());

        // The system entry is written as an empty string, while the label shows the name it
        // resolves to.
        page.readSettings(QString());
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(page.writeSettings(), QString());
        QCOMPARE(page.form()->labelLocaleResolvedName->text(), QLocale::system().bcp47Name());
    }

    void anUnknownNameSelectsTheSystemEntry()
    {
        ConfigLocaleWidget page;
        // Another entry is selected first, so index 0 below has to come from the unknown name.
        page.readSettings(QStringLiteral("fr-FR"));
        page.readSettings(QStringLiteral("xx-ZZ-not-a-locale"));
        QCOMPARE(page.form()->comboBoxLocale->currentIndex(), 0);
        QCOMPARE(page.writeSettings(), QString());
    }
};

VANTOREL_TEST_CLASS(tst_ConfigLocaleWidget)
#include "tst_ConfigLocaleWidget.moc"
