/*
 * Tests the about box: its form and texts, the link to the built revision, the licence page, the
 * plug-in tree and how a box deletes itself. The resources and application names are set up once
 * before the first test and the names are put back after the last. Static helpers are tested
 * directly with made-up input, while the other tests build a real dialog and find its widgets by
 * object name, so renaming a widget in the form breaks them.
 */
#include "common/TestMain.h"

#include "app/AboutDialog.h"
#include "app/AppInfo.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

// A free function outside any namespace, because Q_INIT_RESOURCE declares the resource's
// initialiser in the enclosing namespace and it must be the global one.
static void initVantorelResources()
{
    Q_INIT_RESOURCE(vantorel);
}

class tst_AboutDialog : public QObject
{
    Q_OBJECT

    QString organisation;
    QString application;

private slots:
    void initTestCase()
    {
        initVantorelResources();
        // Saved before they are overwritten: the names belong to the whole process, and other test
        // classes can run in it.
        organisation = QCoreApplication::organizationName();
        application = QCoreApplication::applicationName();
        QCoreApplication::setOrganizationName(QStringLiteral("Haverlund"));
        QCoreApplication::setApplicationName(QStringLiteral("Vantorel"));
    }

    void cleanupTestCase()
    {
        QCoreApplication::setOrganizationName(organisation);
        QCoreApplication::setApplicationName(application);
    }

    void form()
    {
        AboutDialog dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("AboutDialog"));
        QCOMPARE(dialog.size(), QSize(800, 500));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("About Haverlund Vantorel"));
        auto *tabs = dialog.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(tabs->tabText(0), QStringLiteral("About"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Licence"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("Plugins"));
        auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        // Compares the whole set, so an added button fails the test as much as a missing OK.
        QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Ok);
        auto *tree = dialog.findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
        QVERIFY(tree->isHeaderHidden());
    }

    void aboutText()
    {
        AboutDialog dialog;
        const QString text = dialog.findChild<QLabel *>(QStringLiteral("label"))->text();
        QVERIFY(text.startsWith(QStringLiteral("<center><img src=\":/icons/vantorel.png\"><h1>Haverlund Vantorel</h1>")));
        // The version is written out here and has to follow each change of the program's version.
        QVERIFY(text.contains(QStringLiteral("<p>3.8.12<p>")));
        // Only the month, the first three characters of __DATE__, is compared, since this file and
        // the dialog's text may be compiled at different moments.
        QVERIFY(text.contains(QStringLiteral("Made with Love on ") + QLatin1String(__DATE__).left(3)));
        // The label must mention a commit exactly when revisionLink() gives a link for the built
        // revision.
        QCOMPARE(text.contains(QStringLiteral("From commit")), !AboutDialog::revisionLink().isEmpty());
        QVERIFY(!text.contains(QStringLiteral("0000000000")));
        QVERIFY(text.endsWith(QStringLiteral("</center>")));
    }

    void revisionLink_data()
    {
        QTest::addColumn<QString>("revision");
        QTest::addColumn<bool>("shown");
        QTest::newRow("known") << QStringLiteral("3ae6d90c1f2b4a5e6d7c8b9a0f1e2d3c4b5a6978") << true;
        QTest::newRow("unknown") << QString() << false;
        // Forty zeros have the length and digits of a real revision and must still count as
        // unknown.
        QTest::newRow("zeros") << QString(40, QLatin1Char('0')) << false;
        QTest::newRow("short") << QStringLiteral("3ae6d90") << false;
        // The text goes into a rich-text label, so markup in a revision must be turned down and
        // not shown.
        QTest::newRow("markup") << QStringLiteral("<b>6d90c1f2b4a5e6d7c8b9a0f1e2d3c4b5a69</b>") << false;
    }

    void revisionLink()
    {
        QFETCH(QString, revision);
        QFETCH(bool, shown);
        const QString link = AboutDialog::revisionLink(revision);
        QCOMPARE(!link.isEmpty(), shown);
        if (shown) {
            QVERIFY(link.startsWith(QStringLiteral("From commit <a href=\"")));
            QVERIFY(link.contains(revision));
            // The link holds the full revision but shows only its first ten characters:
            // "3ae6d90c1f" for the known row.
            QVERIFY(link.endsWith(QStringLiteral("\">%1</a>").arg(revision.left(10))));
        }
    }

    void builtRevisionIsKnownHere()
    {
        // Every build has its identifier; only a commit links to the repository.
        const QString revision = QString::fromLatin1(AppInfo::buildRevision);
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{40}$")).match(revision).hasMatch(), qPrintable(revision));
        // A build that is not from a commit still has 40 hex digits, so the flag, not the format,
        // decides whether a link is expected.
        QCOMPARE(!AboutDialog::revisionLink().isEmpty(), AppInfo::buildRevisionIsCommit);
    }

    void buildDateFormat()
    {
        // "Mmm dd yyyy at hh:mm:ss", the day padded with a blank.
        const QRegularExpression format(
            QStringLiteral("^Made with Love on [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} at [0-9]{2}:[0-9]{2}:[0-9]{2}$"));
        QVERIFY2(format.match(AboutDialog::buildDateText()).hasMatch(), qPrintable(AboutDialog::buildDateText()));
    }

    void licencePage()
    {
        AboutDialog dialog;
        auto *browser = dialog.findChild<QTextBrowser *>(QStringLiteral("textBrowser"));
        QCOMPARE(browser->source(), QUrl(QStringLiteral("qrc:/resources/licence.html")));
        // The address alone does not show that the page was found; its text does.
        QVERIFY(!browser->toPlainText().trimmed().isEmpty());
    }

    void pluginEntry()
    {
        QTreeWidget tree;
        // Two keys but one text: the first child shows the text "T", and the second, having none,
        // falls back to the plug-in's name and its key, "N (B)".
        AboutDialog::addPluginEntry(&tree, QVariantMap{{"name", "N"},
                                                       {"version", "V"},
                                                       {"keys", QStringList{"A", "B"}},
                                                       {"texts", QStringList{"T"}}});
        QCOMPARE(tree.topLevelItemCount(), 1);
        QTreeWidgetItem *top = tree.topLevelItem(0);
        QCOMPARE(top->text(0), QStringLiteral("N (V)"));
        QCOMPARE(top->childCount(), 2);
        QCOMPARE(top->child(0)->text(0), QStringLiteral("T"));
        QCOMPARE(top->child(1)->text(0), QStringLiteral("N (B)"));

        // An entry without any data still adds a top-level row, with name and version empty and no
        // children.
        AboutDialog::addPluginEntry(&tree, QVariantMap{});
        QCOMPARE(tree.topLevelItem(1)->text(0), QStringLiteral(" ()"));
        QCOMPARE(tree.topLevelItem(1)->childCount(), 0);
    }

    void foldersWithoutPlugins()
    {
        QTemporaryDir dir;
        QFile junk(dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a plug-in");
        junk.close();
        AboutDialog dialog;
        // Must run before clear(): otherwise the listing would come later and could add the real
        // plug-ins to the emptied tree.
        QCoreApplication::processEvents(); // the deferred listing of the real folders
        auto *tree = dialog.findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
        tree->clear();
        // Announced before the call that logs it. QtTest also fails the test when the message
        // never comes, so this proves that the junk file was tried. The missing folder has to pass
        // without an entry.
        QTest::ignoreMessage(QtWarningMsg, "Failed to load plugin: notes.txt");
        dialog.loadPluginsFrom({dir.path(), dir.filePath(QStringLiteral("missing"))});
        QCOMPARE(tree->topLevelItemCount(), 0);
    }

    void twoBoxesDeleteThemselves()
    {
        // Created on the heap, because WA_DeleteOnClose deletes the box; the QPointers turn null
        // when that happens.
        QPointer<AboutDialog> first = new AboutDialog;
        QPointer<AboutDialog> second = new AboutDialog;
        for (AboutDialog *d : {first.data(), second.data()}) {
            d->setAttribute(Qt::WA_DeleteOnClose);
            d->show();
        }
        QVERIFY(first->isVisible() && second->isVisible());
        first->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        // The deletion is deferred to the event loop, so it has to be waited for. The second box
        // must outlive the first.
        QTRY_VERIFY(!first);
        QVERIFY(second);
        // Closes this one without its button, so that both ways of closing are seen to delete the
        // box.
        second->close();
        QTRY_VERIFY(!second);
    }
};

VANTOREL_TEST_CLASS(tst_AboutDialog)
#include "tst_AboutDialog.moc"
