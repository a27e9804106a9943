/*
 * Runs RSS reader windows against a local HTTP server and checks what the user sees and what lands
 * on disk. Tests with a window build a Fixture, which writes a channel file, points the downloader
 * at the server and hands one channel model to each window it makes. Downloads finish while the
 * event loop runs, so a plain QCOMPARE right after a call sees the state before any answer, and a
 * QTRY_ check lets the answer come in. The path under test runs from channel list to selected
 * channel, feed request, item list, and back to the channel file once the feed's title is known.
 * Pane files are tested as INI files, with a window and without one.
 */
#include "common/LocalHttpServer.h"
#include "common/TestMain.h"

#include "NewsTestSupport.h"

#include "news/FeedPaneFile.h"
#include "news/RssChannelData.h"
#include "news/RssChannelDownloader.h"
#include "news/RssChannelModel.h"
#include "news/RssFeedData.h"
#include "news/RssFeedModel.h"
#include "news/RssFeedReaderWindow.h"
#include "news/RssItemDelegate.h"
#include "shell/LineEdit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QNetworkReply>
#include <QPainter>
#include <QSettings>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using newstest::items;
using newstest::rss;
using vantorel::test::HttpResponse;
using vantorel::test::LocalHttpServer;

// Q_INIT_RESOURCE declares a function of the global namespace, so it has to be used outside any
// namespace; this wrapper therefore stands before the anonymous one.
static void initVantorelResources()
{
    Q_INIT_RESOURCE(vantorel);
}

namespace {

// A file that can't be opened gives "<missing>", so a test that expects an empty file also proves
// that the file exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The application's side of the news reader: the shared channel pair over a channel file,
// a local server for feeds and the published list, and a pane holding each window.
struct Fixture {
    // Declared first because channelFile is built from it. Members are destroyed in reverse order,
    // so the directory outlasts the channel data that works on a file in it.
    QTemporaryDir dir;
    LocalHttpServer server;
    newstest::LocalNetworkManager manager;
    RssChannelData channels;
    RssChannelModel channelModel;
    QString channelFile = dir.filePath(QStringLiteral("feeds.tab"));
    // Parentless widgets owned by the fixture. Each reader window is a child of its pane and is
    // deleted with it.
    QList<QWidget *> panes;

    // "$SERVER" in the channel lines and the published list stands for the local server.
    explicit Fixture(QByteArray channelLines = QByteArray(), QByteArray publishedList = QByteArray())
    {
        // The address without a path: the channel lines add their own, so "$SERVER/markets"
        // becomes the same bytes as url("/markets").
        const QByteArray base = server.url(QString()).toEncoded();
        QFile file(channelFile);
        file.open(QIODevice::WriteOnly);
        file.write(channelLines.replace("$SERVER", base));
        file.close();
        // Null and empty differ here: without a second argument nothing is served at /feeds.tab,
        // while an empty but non-null array would be served as an empty list.
        if (!publishedList.isNull())
            server.setResponse("/feeds.tab", HttpResponse::ok(publishedList.replace("$SERVER", base)));
        // Network manager and address are set before the file name and before the model sees the
        // data, so a list download started by either later step goes to the local server.
        channels.downloader()->setNetworkAccessManager(&manager);
        channels.downloader()->setUrl(server.url(QStringLiteral("/feeds.tab")));
        channels.setFileName(channelFile);
        channelModel.setChannelData(&channels);
    }

    // The destructor body runs before the members are destroyed, so the windows go while the model
    // and the network manager they were given still exist.
    ~Fixture() { qDeleteAll(panes); }

    // Encoded bytes, the form in which addresses stand in the saved channel file, so that the two
    // can be compared directly.
    QByteArray url(const char *path) const { return server.url(QString::fromLatin1(path)).toEncoded(); }

    void serveFeed(const char *path, const QString &title, const QList<newstest::Item> &list)
    {
        server.setResponse(path, HttpResponse::ok(rss(title, list), "application/rss+xml"));
    }

    RssFeedReaderWindow *newWindow()
    {
        auto *pane = new QWidget;
        pane->resize(420, 420);
        panes.append(pane);
        auto *window = new RssFeedReaderWindow(&channelModel, &manager, pane);
        // Qt::SubWindow keeps the reader a child inside its pane instead of a top-level window.
        // The tests rely on this: they show the pane and expect the reader to appear with it.
        window->setWindowFlags(Qt::SubWindow);
        return window;
    }
};

// Reads through the view's own model, so the result has the rows and order on screen after the
// keyword filter, not the whole feed.
QStringList listTitles(RssFeedReaderWindow *window)
{
    QStringList titles;
    QAbstractItemModel *model = window->listView()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        titles << model->index(row, 0).data().toString();
    return titles;
}

} // namespace

// Each private slot is run by QTest as a test of its own. A slot ending in _data fills a table,
// and the slot of the same name without the ending runs once for each row.
class tst_RssFeedReaderWindow : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test, so the compiled-in resources are registered before any
    // window is built.
    void initTestCase() { initVantorelResources(); }

    void newWindowWaitsForTheChannelList()
    {
        // Only the published list names the feed.
        Fixture f(QByteArray(), "Markets\t$SERVER/markets");
        f.serveFeed("/markets", QStringLiteral("Market news"), items({"A", "B"}));
        RssFeedReaderWindow *window = f.newWindow();
        // No event loop has run since the window was built, so these five checks see it with its
        // default title, an empty channel box and no items.
        QCOMPARE(window->windowTitle(), QStringLiteral("News Feed"));
        QCOMPARE(window->channelComboBox()->count(), 0);
        QCOMPARE(window->listView()->model()->rowCount(), 0);
        QCOMPARE(window->sizeHint(), QSize(400, 400));
        QCOMPARE(window->minimumSizeHint(), QSize(250, 100));

        // The first wait ends when the published list has arrived and its first channel is
        // selected, the second when the feed of that channel has been loaded.
        QTRY_COMPARE(window->channelComboBox()->currentIndex(), 0);
        QTRY_COMPARE(listTitles(window), (QStringList{"A", "B"}));
        QCOMPARE(window->windowTitle(), QStringLiteral("Market news"));
        // Replacing the channel's name "Markets" by the feed's title must not make the window
        // fetch the feed a second time.
        QCOMPARE(f.server.requests("/markets").size(), 1);
        // The channel takes the feed's own title, and the list is saved with it.
        QCOMPARE(window->channelComboBox()->currentText(), QStringLiteral("Market news"));
        // A saved line is title, tab, address. Lines are separated by line ends and the last has
        // none, so a single channel gives a file without any.
        QCOMPARE(readFile(f.channelFile), "Market news\t" + f.url("/markets"));
    }

    void writesItsPaneFile()
    {
        Fixture f("Markets\t$SERVER/markets\n");
        RssFeedReaderWindow *window = f.newWindow();
        // The pane file records the geometry of the pane around the window, so it is the parent
        // that is moved and resized here.
        window->parentWidget()->move(30, 40);
        window->parentWidget()->resize(333, 222);
        window->feedData()->setUrl(QStringLiteral("https://news.test/rss?a=1&b=2"));
        window->findChild<QAction *>(QStringLiteral("actionShowToolbar"))->setChecked(false);

        QVERIFY(window->writeToWorkspace(f.dir.path(), QStringLiteral("003")));
        // Without a name the file is called just ".feed". Both calls save the same window, so the
        // loop below expects the same values from both files.
        QVERIFY(window->writeToWorkspace(f.dir.path()));
        QCOMPARE(RssFeedReaderWindow::paneFileName(f.dir.path(), QStringLiteral("003")),
                 f.dir.filePath(QStringLiteral("003.feed")));
        for (const QString &name : {QStringLiteral("003.feed"), QStringLiteral(".feed")}) {
            QSettings settings(f.dir.filePath(name), QSettings::IniFormat);
            QCOMPARE(settings.value(QStringLiteral("feed/url")).toUrl(), QUrl(QStringLiteral("https://news.test/rss?a=1&b=2")));
            QCOMPARE(settings.value(QStringLiteral("window/pos")).toPoint(), QPoint(30, 40));
            QCOMPARE(settings.value(QStringLiteral("window/size")).toSize(), QSize(333, 222));
            QCOMPARE(settings.value(QStringLiteral("toolbar")).toBool(), false);
        }
        // The address is stored as a URL value.
        QVERIFY(readFile(f.dir.filePath(QStringLiteral("003.feed"))).contains("url=\"@Variant("));
    }

    // An address as text in a pane file is the same address once the pane has saved it.
    void paneFileAddressIsKeptBySaving_data()
    {
        // Rows with several '#' matter because only the first one starts the fragment; the others
        // belong to its text and must neither be lost nor move the split.
        QTest::addColumn<QString>("text");
        QTest::newRow("query") << "https://news.test/rss?a=1&b=2";
        QTest::newRow("one '#'") << "https://news.test/rss#top";
        QTest::newRow("two '#'") << "https://news.test/rss#top#more";
        QTest::newRow("three '#'") << "https://news.test/rss#a#b#c";
        // An encoded '%23' in the path is a character of the path, while a bare '#' ends it.
        // Decoding it on the way would turn "r%23s" into a path "r" with a fragment.
        QTest::newRow("'#' and '%23'") << "https://news.test/r%23s#a%23b#c";
        // The file gets a backslash and an 'n', which the INI reader turns into a real line end,
        // so the value holds both a blank and a line break.
        QTest::newRow("blank and line end") << "https://news.test/a b\\n#x#y";
    }

    // The address goes from hand-written text to a FeedPaneFile, out to a second file, and back in
    // from a copy of it. The first and last readings must be equal.
    void paneFileAddressIsKeptBySaving()
    {
        QFETCH(QString, text);
        QTemporaryDir dir;
        QFile typed(dir.filePath(QStringLiteral("typed.feed")));
        QVERIFY(typed.open(QIODevice::WriteOnly));
        typed.write("[feed]\nurl=" + text.toUtf8() + "\n");
        typed.close();
        FeedPaneFile pane;
        {
            QSettings settings(typed.fileName(), QSettings::IniFormat);
            pane = FeedPaneFile::read(settings, QSize(250, 100));
        }
        // Checked first because two invalid addresses would compare equal and let the last check
        // pass for nothing.
        QVERIFY(pane.url.isValid());
        {
            // The inner block matters: QSettings writes its changes to disk when it is destroyed,
            // so the file is complete before it is copied.
            QSettings settings(dir.filePath(QStringLiteral("saved.feed")), QSettings::IniFormat);
            pane.write(settings);
        }
        // Read from another name: QSettings would answer a name it just wrote from memory.
        QVERIFY(QFile::copy(dir.filePath(QStringLiteral("saved.feed")), dir.filePath(QStringLiteral("again.feed"))));
        QSettings again(dir.filePath(QStringLiteral("again.feed")), QSettings::IniFormat);
        QCOMPARE(FeedPaneFile::read(again, QSize(250, 100)).url, pane.url);
    }

    void paneFileDefaults()
    {
        QTemporaryDir dir;
        QSettings empty(dir.filePath(QStringLiteral("empty.feed")), QSettings::IniFormat);
        // The file does not exist, so each value comes from its default: no address, the origin,
        // the size passed in, and a visible toolbar.
        const FeedPaneFile file = FeedPaneFile::read(empty, QSize(250, 100));
        QVERIFY(file.url.isEmpty());
        QCOMPARE(file.position, QPoint(0, 0));
        QCOMPARE(file.size, QSize(250, 100));
        QCOMPARE(file.toolbar, true);
    }

    void restoresAFeedMissingFromTheList_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::newRow("not in the list") << false;
        QTest::newRow("second in the list") << true;
    }

    // A restored address is looked up in the channel list and appended when it isn't there. With
    // /restored listed second, or appended after one channel, both rows end with two channels and
    // index 1.
    void restoresAFeedMissingFromTheList()
    {
        QFETCH(bool, listed);
        Fixture f(listed ? "First\t$SERVER/first\nKept title\t$SERVER/restored\n" : "First\t$SERVER/first\n");
        f.serveFeed("/first", QStringLiteral("First feed"), items({"F"}));
        f.serveFeed("/restored", QStringLiteral("Restored feed"), items({"R1", "R2"}));

        QSettings pane(f.dir.filePath(QStringLiteral("001.feed")), QSettings::IniFormat);
        pane.setValue(QStringLiteral("feed/url"), f.server.url(QStringLiteral("/restored")));
        pane.setValue(QStringLiteral("window/pos"), QPoint(5, 6));
        pane.setValue(QStringLiteral("window/size"), QSize(300, 310));
        // Puts the values on disk as well, since a pane file is normally read in a later session.
        pane.sync();

        RssFeedReaderWindow *window = f.newWindow();
        window->readFromWorkspace(pane);
        // The restoring state lasts from reading an address until its feed has been shown; it is
        // checked again after the items arrive.
        QVERIFY(window->isRestoring());
        window->readWindowGeometry(pane);
        QCOMPARE(window->parentWidget()->pos(), QPoint(5, 6));
        QCOMPARE(window->parentWidget()->size(), QSize(300, 310));

        QTRY_COMPARE(listTitles(window), (QStringList{"R1", "R2"}));
        QVERIFY(!window->isRestoring());
        QCOMPARE(window->channelComboBox()->currentIndex(), 1);
        QCOMPARE(f.channels.count(), 2);
        // A new window would load the first channel as soon as the list is there. A restoring one
        // must leave it alone, or the wrong feed would show up briefly or replace the restored
        // one.
        QCOMPARE(f.server.requests("/first").size(), 0);
        QCOMPARE(f.server.requests("/restored").size(), 1);
        // The channel is named after the feed once its title arrives, and the list saved.
        QTRY_COMPARE(window->channelComboBox()->currentText(), QStringLiteral("Restored feed"));
        // "First" keeps its name because its feed was not loaded, while "Kept title" gives way to
        // the title the feed sends. The line end that closed the original file is not written
        // back.
        QCOMPARE(readFile(f.channelFile), "First\t" + f.url("/first") + "\nRestored feed\t" + f.url("/restored"));
    }

    // A pane file can hold other settings but no address. The window then isn't restoring and
    // picks the first channel like a newly opened one.
    void paneFileWithoutAddressActsAsNewWindow()
    {
        Fixture f("First\t$SERVER/first");
        f.serveFeed("/first", QStringLiteral("First feed"), items({"F"}));

        QSettings pane(f.dir.filePath(QStringLiteral("002.feed")), QSettings::IniFormat);
        pane.setValue(QStringLiteral("toolbar"), true);
        pane.sync();
        RssFeedReaderWindow *window = f.newWindow();
        window->readFromWorkspace(pane);
        QVERIFY(!window->isRestoring());
        QTRY_COMPARE(listTitles(window), QStringList{"F"});
        QCOMPARE(window->channelComboBox()->currentIndex(), 0);
    }

    void toolbarStateFromThePaneFile()
    {
        Fixture f;
        QSettings pane(f.dir.filePath(QStringLiteral("004.feed")), QSettings::IniFormat);
        pane.setValue(QStringLiteral("toolbar"), false);
        pane.sync();
        RssFeedReaderWindow *window = f.newWindow();
        window->readFromWorkspace(pane);
        // isVisible() is false for any child of a hidden parent, so the pane must be on screen for
        // the toolbar checks to mean something. Shortcuts also need the active window.
        window->parentWidget()->show();
        QVERIFY(QTest::qWaitForWindowActive(window->parentWidget()));
        auto *showToolbar = window->findChild<QAction *>(QStringLiteral("actionShowToolbar"));
        QVERIFY(!window->mainToolBar()->isVisible());
        QVERIFY(!showToolbar->isChecked());
        // Ctrl+K is sent to the list, not to the toolbar or its action, which shows that the
        // shortcut works from where the focus usually is. Toolbar and action have to change
        // together.
        QTest::keyClick(window->listView(), Qt::Key_K, Qt::ControlModifier);
        QVERIFY(window->mainToolBar()->isVisible());
        QVERIFY(showToolbar->isChecked());
    }

    // The filter is a regular expression, matched anywhere in the title without regard to case,
    // and applied on each change of the text.
    void keywordFilter()
    {
        Fixture f("FX\t$SERVER/fx");
        f.serveFeed("/fx", QStringLiteral("FX"), items({"Euro rallies", "Yen slips", "EURO outlook", "Cable flat"}));
        RssFeedReaderWindow *window = f.newWindow();
        window->parentWidget()->show();
        QVERIFY(QTest::qWaitForWindowActive(window->parentWidget()));
        QTRY_COMPARE(listTitles(window).size(), 4);

        QVERIFY(window->filterToolBar()->isHidden());
        QCOMPARE(window->filterField()->placeholderText(), QStringLiteral("Keyword filter (Ctrl+F)"));
        QVERIFY(window->filterField()->clearButton()->isHidden());
        // The shortcut has to do two things: show the bar and move the focus into the field, so
        // that typing can start at once.
        QTest::keyClick(window->listView(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(window->filterToolBar()->isVisible());
        QTRY_VERIFY(window->filterField()->hasFocus());

        QTest::keyClicks(window->filterField(), QStringLiteral("euro"));
        // "euro" finds both "Euro rallies" and "EURO outlook", in feed order.
        QCOMPARE(listTitles(window), (QStringList{"Euro rallies", "EURO outlook"}));
        QVERIFY(window->filterField()->clearButton()->isVisible());
        // With "^" the match is tied to the start of the title and "|" gives alternatives, so
        // plain substring matching would find nothing here.
        window->filterField()->setText(QStringLiteral("^(yen|cable)"));
        QCOMPARE(listTitles(window), (QStringList{"Yen slips", "Cable flat"}));
        // "lie" sits inside "rallies", so a match need not begin at a word.
        window->filterField()->setText(QStringLiteral("lie"));
        QCOMPARE(listTitles(window), QStringList{"Euro rallies"});

        // Escape hides the bar but the filter stays.
        QTest::keyClick(window->filterField(), Qt::Key_Escape);
        QVERIFY(window->filterToolBar()->isHidden());
        QCOMPARE(listTitles(window), QStringList{"Euro rallies"});
        // The field still drives the filter while its bar is hidden: emptying it brings back all
        // four items.
        window->filterField()->clear();
        QCOMPARE(listTitles(window).size(), 4);
    }

    void pastedLinkBecomesAChannel()
    {
        Fixture f("First\t$SERVER/first\n");
        f.serveFeed("/pasted", QStringLiteral("Pasted feed"), items({"P"}));
        RssFeedReaderWindow *window = f.newWindow();
        // The channel list is loaded before anything is pasted, so the counts below start from
        // one.
        QTRY_COMPARE(window->channelComboBox()->count(), 1);

        // Empty text, text that is no address and an address with a scheme other than the web's
        // must each leave the list at one channel.
        for (const QString &junk : {QString(), QStringLiteral("not a link"), QStringLiteral("javascript:alert(1)")}) {
            QApplication::clipboard()->setText(junk);
            window->pasteUrl();
            QCOMPARE(f.channels.count(), 1);
        }

        const QUrl link = f.server.url(QStringLiteral("/pasted"));
        QApplication::clipboard()->setText(QStringLiteral("  ") + link.toString() + QStringLiteral("\n"));
        // Makes sure the clipboard really took the text, so that a platform clipboard that didn't
        // isn't mistaken for a failure of pasteUrl().
        QCOMPARE(QApplication::clipboard()->text().trimmed(), link.toString());
        window->pasteUrl();
        QCOMPARE(f.channels.count(), 2);
        QCOMPARE(window->channelComboBox()->currentIndex(), 1);
        // Until the feed has answered there is no title, so the channel carries its address as a
        // name. It is already added and selected at this point, before any download.
        QCOMPARE(window->channelComboBox()->currentText(), link.toString());
        QTRY_COMPARE(listTitles(window), QStringList{"P"});
        QTRY_COMPARE(window->channelComboBox()->currentText(), QStringLiteral("Pasted feed"));
        QCOMPARE(readFile(f.channelFile), "First\t" + f.url("/first") + "\nPasted feed\t" + link.toEncoded());
    }

    void removingTheLastChannelKeepsTheFeed()
    {
        Fixture f("Only\t$SERVER/only");
        f.serveFeed("/only", QStringLiteral("Only"), items({"O1", "O2"}));
        RssFeedReaderWindow *window = f.newWindow();
        QTRY_COMPARE(listTitles(window).size(), 2);

        // With no channel left the selection is -1, yet the window keeps its address and items:
        // losing the selection must not be taken as a request to load an empty address.
        window->findChild<QAction *>(QStringLiteral("actionRemove"))->trigger();
        QCOMPARE(window->channelComboBox()->currentIndex(), -1);
        QCOMPARE(f.channels.count(), 0);
        QCOMPARE(window->feedData()->url(), f.server.url(QStringLiteral("/only")));
        QCOMPARE(listTitles(window).size(), 2);
        // The file is still there with no content; a deleted file would read as "<missing>".
        QCOMPARE(readFile(f.channelFile), QByteArray());
    }

    void windowsShareTheChannelList()
    {
        Fixture f("A\t$SERVER/a\nB\t$SERVER/b\n");
        RssFeedReaderWindow *first = f.newWindow();
        RssFeedReaderWindow *second = f.newWindow();
        QTRY_COMPARE(first->channelComboBox()->count(), 2);
        QTRY_COMPARE(second->channelComboBox()->count(), 2);
        // Selects B, and slotRemoveFeed() takes the selected channel. The second window must
        // follow without a wait, because both show the same model.
        first->channelComboBox()->setCurrentIndex(1);
        first->slotRemoveFeed();
        QCOMPARE(second->channelComboBox()->count(), 1);
        QCOMPARE(second->channelComboBox()->itemText(0), QStringLiteral("A"));
    }

    void selectedItemExpands()
    {
        Fixture f("X\t$SERVER/x");
        QList<newstest::Item> list = items({"One", "Two"});
        list[0].description = QStringLiteral("<p>First <b>long</b> description.</p><p>Second paragraph.</p>");
        f.serveFeed("/x", QStringLiteral("X"), list);
        RssFeedReaderWindow *window = f.newWindow();
        window->resize(400, 400);
        window->parentWidget()->show();
        // Item heights come from the view's layout, so the window must be exposed before they are
        // measured.
        QVERIFY(QTest::qWaitForWindowExposed(window->parentWidget()));
        QTRY_COMPARE(listTitles(window).size(), 2);

        QListView *view = window->listView();
        const QModelIndex one = view->model()->index(0, 0);
        const QModelIndex two = view->model()->index(1, 0);
        // The height before anything is selected is the reference for both later checks: larger
        // while the item is open, exactly this again once another is selected.
        const int collapsed = view->visualRect(one).height();
        QVERIFY(collapsed > 0);

        view->setCurrentIndex(one);
        QTRY_COMPARE(window->itemDelegate()->activeIndex(), one);
        // The view lays its items out again some time after the delegate reports a new size, hence
        // the wait for the height as well as for the active index.
        QTRY_VERIFY(view->visualRect(one).height() > collapsed);

        view->setCurrentIndex(two);
        QTRY_COMPARE(window->itemDelegate()->activeIndex(), two);
        QTRY_COMPARE(view->visualRect(one).height(), collapsed);
    }

    void theSelectionExpandsAnItemAndPaintingChangesNothing()
    {
        Fixture f;
        QList<newstest::Item> list = items({"One", "Two"});
        list[0].description = QStringLiteral("<p>First description.</p>");
        list[1].description = QStringLiteral("<p>Second description.</p>");
        f.serveFeed("/x", QStringLiteral("X"), list);
        RssFeedReaderWindow *window = f.newWindow();
        // This fixture has no channels, so nothing would start a download by itself; the address
        // is set and fetched by hand.
        window->feedData()->setUrl(f.server.url(QStringLiteral("/x")));
        window->feedData()->fetch();
        QTRY_COMPARE(listTitles(window).size(), 2);
        QListView *view = window->listView();
        RssItemDelegate *delegate = window->itemDelegate();
        const QModelIndex one = view->model()->index(0, 0);
        const QModelIndex two = view->model()->index(1, 0);

        // Selected while nothing is drawn (the window is hidden): the item expands at once.
        QSignalSpy grown(delegate, &QAbstractItemDelegate::sizeHintChanged);
        view->setCurrentIndex(one);
        QCOMPARE(delegate->activeIndex(), one);
        // One signal, for the item that grew: no other item was open that would have had to
        // shrink.
        QCOMPARE(grown.count(), 1);

        // Drawing another item as selected is only drawing.
        QImage canvas(400, 200, QImage::Format_ARGB32);
        QPainter painter(&canvas);
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.rect = QRect(0, 0, 400, 100);
        // This is how a view asks for an item to be drawn as selected. If paint() took it as a
        // change of selection, it would report a new size, and the view would lay out and paint
        // again.
        option.state |= QStyle::State_Selected;
        delegate->paint(&painter, option, two);
        QCOMPARE(delegate->activeIndex(), one);
        QCOMPARE(grown.count(), 1);

        // A cleared selection leaves the last item open.
        view->clearSelection();
        QCOMPARE(delegate->activeIndex(), one);
    }

    void itemTextIsNeverMarkup()
    {
        Fixture f;
        // The fields are title, description, date and link. Each of the first three carries tags,
        // to show which of them are escaped and which are read as HTML.
        QList<newstest::Item> list{{QStringLiteral("<b>Bold</b> & <img src=x>"),
                                    QStringLiteral("<script>alert(1)</script><i>ok</i>"), QStringLiteral("<u>date</u>"),
                                    QString()}};
        f.serveFeed("/x", QStringLiteral("X"), list);
        RssFeedReaderWindow *window = f.newWindow();
        window->feedData()->setUrl(f.server.url(QStringLiteral("/x")));
        window->feedData()->fetch();
        QTRY_COMPARE(listTitles(window).size(), 1);
        const QModelIndex index = window->listView()->model()->index(0, 0);
        // The collapsed item has title and date with their tags turned into visible text, so "<b>"
        // becomes "&lt;b&gt;", and leaves the description out.
        QCOMPARE(window->itemDelegate()->itemHtml(index, false),
                 QStringLiteral("<p>&lt;b&gt;Bold&lt;/b&gt; &amp; &lt;img src=x&gt;</p><p><small>&lt;u&gt;date&lt;/u&gt;</small></p>"));
        // Expanded, the title is bold and still escaped. The description is the one field treated
        // as HTML: its script element is gone together with the text inside, while the italic "ok"
        // stays.
        QCOMPARE(window->itemDelegate()->itemHtml(index, true),
                 QStringLiteral("<p><b>&lt;b&gt;Bold&lt;/b&gt; &amp; &lt;img src=x&gt;</b></p><small>&lt;u&gt;date&lt;/u&gt;"
                                "</small><p><i>ok</i></p><p></p>"));
    }

    void opensOnlyWebLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://news.test/story?id=1" << true;
        // Feeds often put blanks or line ends around a link; they are stripped before the scheme
        // is looked at, so this one still opens.
        QTest::newRow("http with blanks around") << "  http://news.test/a \n" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("custom scheme") << "vantorel-cmd://order?buy" << false;
        QTest::newRow("none") << "" << false;
    }

    void opensOnlyWebLinks()
    {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        Fixture f;
        f.serveFeed("/x", QStringLiteral("X"), {{QStringLiteral("Story"), QString(), QString(), link}});
        RssFeedReaderWindow *window = f.newWindow();
        QList<QUrl> openedUrls;
        // Takes the place of the desktop's browser, so the test can record each address and
        // nothing is opened for real.
        window->setLinkOpener([&](const QUrl &url) { openedUrls << url; });
        window->feedData()->setUrl(f.server.url(QStringLiteral("/x")));
        window->feedData()->fetch();
        QTRY_COMPARE(listTitles(window).size(), 1);
        // Emitting the signal stands for a double click or the Enter key. The handler runs within
        // the emit, so the result can be checked at once without waiting.
        emit window->listView()->activated(window->listView()->model()->index(0, 0));
        QCOMPARE(openedUrls.size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(openedUrls.first(), QUrl(link.trimmed()));
    }
};

VANTOREL_TEST_CLASS(tst_RssFeedReaderWindow)
#include "tst_RssFeedReaderWindow.moc"
