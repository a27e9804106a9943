/*
 * Runs a feed object against a local HTTP server and checks what it keeps from the documents it
 * gets. A first load appends items in document order, whereas a later load of the same address is
 * a refresh that puts unknown items on top. Most tests go through a fixture: serve a document, set
 * the address, fetch, wait for the replies, then compare titles, signals and the attached model.
 * Spies that should see only a refresh have to be created after the first load. Other cases cover
 * redirects, replaced addresses, server errors, broken documents, the item limit and local files.
 */
#include "common/LocalHttpServer.h"
#include "common/TestMain.h"

#include "NewsTestSupport.h"

#include "news/FeedRequestRules.h"
#include "news/RssFeedData.h"
#include "news/RssFeedModel.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QTemporaryDir>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QBuffer>
#include <QSignalSpy>
#include <QTest>

using newstest::items;
using newstest::rss;
using vantorel::test::HttpResponse;
using vantorel::test::LocalHttpServer;

namespace {

// Reduces the records to their titles in list order, so one comparison checks content and order
// together.
QStringList titles(const RssFeedData &feed)
{
    QStringList list;
    const QList<QVariantHash> records = feed.items();
    for (const QVariantHash &record : records)
        list << record.value(QStringLiteral("title")).toString();
    return list;
}

// A feed on the local server, with a model and the model tester watching every change.
struct Fixture {
    // The order of the members matters. The tester takes the model's address in its initializer,
    // and destruction runs backwards, so the tester goes before the model, the model before the
    // feed, and the feed before the manager and the server.
    LocalHttpServer server;
    newstest::LocalNetworkManager manager;
    RssFeedData feed;
    RssFeedModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};

    Fixture()
    {
        feed.setNetworkAccessManager(&manager);
        model.setFeedData(&feed);
    }

    // Setting a path again replaces its answer, which is how the tests give a refresh a different
    // document from the first load.
    void serve(const QByteArray &document, const QByteArray &path = "/feed")
    {
        server.setResponse(path, HttpResponse::ok(document, "application/rss+xml"));
    }

    // Waits until the server saw `requests` requests in all and their replies were handled.
    bool handled(int requests)
    {
        // The count covers the server's whole life, so a second fetch waits for 2, not 1. Waiting
        // for it first makes sure a request that follows a redirect has arrived. Replies are
        // children of the manager until they are deleted, so an empty child list means that they
        // are finished with. Either wait returns false on timeout.
        return QTest::qWaitFor([&] { return server.requests().size() >= requests; }) &&
               QTest::qWaitFor([&] { return manager.findChildren<QNetworkReply *>().isEmpty(); });
    }

    bool fetch(int requestsAfter)
    {
        feed.fetch();
        return handled(requestsAfter);
    }
};

} // namespace

class tst_RssFeedData : public QObject
{
    Q_OBJECT

private slots:
    void firstLoadThenRefreshPutsNewItemsOnTop()
    {
        Fixture f;
        f.serve(rss(QStringLiteral("Markets"), items({"A", "B", "C"})));
        f.feed.setUrl(f.server.url(QStringLiteral("/feed")));
        QSignalSpy added(&f.feed, &RssFeedData::itemAdded);
        QSignalSpy fetched(&f.feed, &RssFeedData::dataFetched);
        // The refresh timer must not run before the first load; it is checked again once that load
        // is done.
        QVERIFY(!f.feed.isRefreshTimerActive());
        QVERIFY(f.fetch(1));
        QCOMPARE(titles(f.feed), (QStringList{"A", "B", "C"}));
        QCOMPARE(added.count(), 3);
        QCOMPARE(fetched.count(), 1);
        QCOMPARE(f.feed.title(), QStringLiteral("Markets"));
        QVERIFY(f.feed.isRefreshTimerActive());

        f.serve(rss(QStringLiteral("Markets"), items({"D", "E", "A", "B", "C"})));
        QSignalSpy inserted(&f.feed, &RssFeedData::itemInserted);
        QVERIFY(f.fetch(2));
        QCOMPARE(titles(f.feed), (QStringList{"D", "E", "A", "B", "C"}));
        QCOMPARE(inserted.count(), 2);
        // New items go in at rising rows, D at 0 and then E at 1. Inserting both at row 0 would
        // turn them round to E, D.
        QCOMPARE(inserted.at(0).at(0).toInt(), 0);
        QCOMPARE(inserted.at(1).at(0).toInt(), 1);
        QCOMPARE(fetched.count(), 2);
        QCOMPARE(f.model.rowCount(), 5);
        QCOMPARE(f.model.index(0, 0).data().toString(), QStringLiteral("D"));
    }

    void refreshCases_data()
    {
        QTest::addColumn<QList<newstest::Item>>("second");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("insertions");

        // A known item marks the point where news ends: with A on top, the unknown X and Y below
        // it are not added.
        QTest::newRow("first item known") << items({"A", "X", "Y"}) << QStringList{"A", "B", "C"} << 0;
        // Items missing from the new document stay in the list, so A, B and C remain below D and
        // F.
        QTest::newRow("old items dropped") << items({"D", "F"}) << QStringList{"D", "F", "A", "B", "C"} << 2;
        QList<newstest::Item> changed = items({"A", "B", "C"});
        changed[0].description = QStringLiteral("Corrected");
        // An item whose description differs counts as new. The corrected A goes on top and the
        // earlier A stays, giving two entries with the same title.
        QTest::newRow("changed description") << changed << QStringList{"A", "A", "B", "C"} << 1;
    }

    void refreshCases()
    {
        QFETCH(QList<newstest::Item>, second);
        QFETCH(QStringList, expected);
        QFETCH(int, insertions);
        Fixture f;
        f.serve(rss(QStringLiteral("Markets"), items({"A", "B", "C"})));
        f.feed.setUrl(f.server.url(QStringLiteral("/feed")));
        QVERIFY(f.fetch(1));
        f.serve(rss(QStringLiteral("Renamed"), second));
        QSignalSpy inserted(&f.feed, &RssFeedData::itemInserted);
        QSignalSpy fetched(&f.feed, &RssFeedData::dataFetched);
        QVERIFY(f.fetch(2));
        QCOMPARE(titles(f.feed), expected);
        QCOMPARE(inserted.count(), insertions);
        // The signal reports a completed read, not new content, so it comes once even in the case
        // with no insertions.
        QCOMPARE(fetched.count(), 1);
        // A refresh never renames the feed.
        QCOMPARE(f.feed.title(), QStringLiteral("Markets"));
    }

    // A busy feed: more new items than a minute usually brings all go on top, in feed order.
    void manyNewItemsGoOnTopInFeedOrder()
    {
        Fixture f;
        f.serve(rss(QStringLiteral("Markets"), items({"A", "B", "C"})));
        f.feed.setUrl(f.server.url(QStringLiteral("/feed")));
        QVERIFY(f.fetch(1));
        QStringList fresh;
        for (int i = 1; i <= 25; ++i)
            fresh << QStringLiteral("New %1").arg(i);
        f.serve(rss(QStringLiteral("Markets"), items(fresh + QStringList{"A", "B", "C"})));
        QSignalSpy inserted(&f.feed, &RssFeedData::itemInserted);
        QVERIFY(f.fetch(2));
        const QStringList expected = fresh + QStringList{"A", "B", "C"};
        QCOMPARE(titles(f.feed), expected);
        QCOMPARE(inserted.count(), 25);
        for (int i = 0; i < 25; ++i) {
            // Insertion i must be at row i and carry the record of the i-th new item, so the
            // signals alone are enough to rebuild the order.
            QCOMPARE(inserted.at(i).at(0).toInt(), i);
            QCOMPARE(inserted.at(i).at(1).value<QVariantHash>().value(QStringLiteral("title")).toString(), fresh.at(i));
        }
        QStringList shown;
        for (int row = 0; row < f.model.rowCount(); ++row)
            shown << f.model.index(row, 0).data().toString();
        QCOMPARE(shown, expected);
    }

    void laterTitleRenamesTheFeedOnFirstLoad()
    {
        Fixture f;
        f.serve(rss(QStringLiteral("Channel"), items({"A"}),
                    QStringLiteral("<image><title>Logo title</title><url>http://x.test/i.png</url></image>")));
        f.feed.setUrl(f.server.url(QStringLiteral("/feed")));
        QSignalSpy titleChanges(&f.feed, &RssFeedData::feedTitleChanged);
        QVERIFY(f.fetch(1));
        QCOMPARE(f.feed.title(), QStringLiteral("Logo title"));
        // The title inside the image element is taken as the feed's title too. The feed therefore
        // announces "Channel" first and "Logo title" second, and the later one stays.
        QCOMPARE(titleChanges.count(), 2);
        // An item's title is the item's, not the feed's.
        QCOMPARE(titles(f.feed), QStringList{"A"});
    }

    void setUrlChangesOnlyForANewValidAddress()
    {
        Fixture f;
        f.serve(rss(QStringLiteral("Markets"), items({"A"})));
        const QUrl address = f.server.url(QStringLiteral("/feed"));
        QSignalSpy urlChanges(&f.feed, &RssFeedData::feedUrlChanged);
        f.feed.setUrl(address);
        QCOMPARE(urlChanges.count(), 1);
        QVERIFY(f.fetch(1));
        QSignalSpy titleChanges(&f.feed, &RssFeedData::feedTitleChanged);

        f.feed.setUrl(address);
        // The bracket of the IPv6 host is never closed, so QUrl treats the address as invalid.
        // Like the repeated address before it, it must leave the address and the items as they
        // are.
        f.feed.setUrl(QUrl(QStringLiteral("http://[::1")));
        QCOMPARE(urlChanges.count(), 1);
        QCOMPARE(f.feed.count(), 1);

        // A new address empties the list and the title without announcing the title.
        f.feed.setUrl(QStringLiteral("http://other.test/rss"));
        QCOMPARE(urlChanges.count(), 2);
        QCOMPARE(f.feed.count(), 0);
        // The model has to empty together with the feed, without any fetch from the new address.
        QCOMPARE(f.model.rowCount(), 0);
        QVERIFY(f.feed.title().isEmpty());
        QCOMPARE(titleChanges.count(), 0);
    }

    void redirectChangesTheAddressAndFetchesAgain()
    {
        Fixture f;
        f.server.setResponse("/old", HttpResponse::redirect(301, "/new"));
        f.serve(rss(QStringLiteral("Moved"), items({"A", "B"})), "/new");
        f.feed.setUrl(f.server.url(QStringLiteral("/old")));
        QSignalSpy urlChanges(&f.feed, &RssFeedData::feedUrlChanged);
        // Two requests are expected from one fetch: /old answers with the redirect, and the feed
        // then asks for /new by itself.
        QVERIFY(f.fetch(2));
        QCOMPARE(f.feed.url(), f.server.url(QStringLiteral("/new")));
        QCOMPARE(titles(f.feed), (QStringList{"A", "B"}));
        // The spy was created after setUrl, so zero means that the redirect moved the address
        // without announcing it.
        QCOMPARE(urlChanges.count(), 0);
    }

    void tooManyRedirectsStop()
    {
        Fixture f;
        // Builds ten redirects, /r0 to /r1 and so on up to /r9 to /r10, where a real document
        // waits. The chain must stay longer than maximumRedirects, otherwise the feed would reach
        // /r10 and load the item.
        for (int i = 0; i < 10; ++i)
            f.server.setResponse("/r" + QByteArray::number(i), HttpResponse::redirect(302, "/r" + QByteArray::number(i + 1)));
        f.serve(rss(QStringLiteral("End"), items({"A"})), "/r10");
        f.feed.setUrl(f.server.url(QStringLiteral("/r0")));
        // The expected warning has to be registered before the fetch. The test also fails if the
        // warning does not appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("redirection from .* not followed"));
        // The first request is not a redirect, so the limit allows one request more than
        // maximumRedirects.
        QVERIFY(f.fetch(FeedRequestRules::maximumRedirects + 1));
        QCOMPARE(f.server.requests().size(), FeedRequestRules::maximumRedirects + 1);
        QCOMPARE(f.feed.count(), 0);
        // The feed tries again on its next refresh.
        QVERIFY(f.feed.isRefreshTimerActive());
    }

    void redirectOutsideWebIsRefused()
    {
        Fixture f;
        f.server.setResponse("/feed", HttpResponse::redirect(302, "file:///etc/passwd"));
        f.feed.setUrl(f.server.url(QStringLiteral("/feed")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("redirection from .* not followed"));
        // One request is all the server may see: the file address is not followed, and the feed
        // keeps the address it had.
        QVERIFY(f.fetch(1));
        QCOMPARE(f.feed.url(), f.server.url(QStringLiteral("/feed")));
        QCOMPARE(f.feed.count(), 0);
    }

    void reloadAddsOnTopAndClearsNothing()
    {
        Fixture f;
        f.serve(rss(QStringLiteral("Markets"), items({"A", "B"})));
        f.feed.setUrl(f.server.url(QStringLiteral("/feed")));
        QVERIFY(f.fetch(1));
        f.serve(rss(QStringLiteral("Markets"), items({"N", "A", "B"})));
        f.feed.reload();
        QVERIFY(f.handled(2));
        QCOMPARE(titles(f.feed), (QStringList{"N", "A", "B"}));
        // Request 0 was the first load, so request 1 belongs to the reload, which has to ask
        // caches for a fresh copy.
        QCOMPARE(f.server.requests().at(1).headers.value("cache-control"), QByteArray("no-cache"));
    }

    void onlyTheLatestReplyIsRead()
    {
        // The reply for a feed that is no longer shown must not fill the new one.
        Fixture f;
        f.serve(rss(QStringLiteral("Old feed"), items({"Old1", "Old2"})), "/old");
        f.serve(rss(QStringLiteral("New feed"), items({"New1"})), "/new");
        f.server.hold("/old");
        f.feed.setUrl(f.server.url(QStringLiteral("/old")));
        f.feed.fetch();
        // The address may change only once the old request is waiting at the server; otherwise
        // there might be no outstanding reply to ignore.
        QTRY_COMPARE(f.server.heldCount(), 1);
        f.feed.setUrl(f.server.url(QStringLiteral("/new")));
        // The answer for /old is still held back here. The wait can succeed only if the feed has
        // already dropped that reply, because a pending one would still be a child of the manager.
        QVERIFY(f.fetch(2));
        f.server.release("/old");
        QVERIFY(f.handled(2));
        QCOMPARE(titles(f.feed), QStringList{"New1"});
        QCOMPARE(f.feed.title(), QStringLiteral("New feed"));
    }

    void errorAnswerAddsNothing()
    {
        Fixture f;
        f.serve(rss(QStringLiteral("Markets"), items({"A"})));
        f.feed.setUrl(f.server.url(QStringLiteral("/feed")));
        QVERIFY(f.fetch(1));
        // A server error page that happens to be an RSS document.
        f.server.setResponse("/feed", HttpResponse::error(503, rss(QStringLiteral("Down"), items({"Error item"}))));
        QSignalSpy fetched(&f.feed, &RssFeedData::dataFetched);
        QVERIFY(f.fetch(2));
        QCOMPARE(titles(f.feed), QStringList{"A"});
        // A failed answer is not reported as fetched data. The timer keeps running so that a later
        // refresh can try again.
        QCOMPARE(fetched.count(), 0);
        QVERIFY(f.feed.isRefreshTimerActive());
    }

    void documentsThatAreNotRss_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("atom") << QByteArray("<feed><entry><title>A</title></entry></feed>") << QStringList{};
        QTest::newRow("rss without channel") << QByteArray("<rss><item><title>A</title></item></rss>")
                                             << QStringList{};
        QTest::newRow("empty") << QByteArray() << QStringList{};
        // Element names are compared with their case, so "Item" is not an item and only B is read.
        QTest::newRow("upper-case item")
            << QByteArray("<rss><channel><Item><title>A</title></Item><item><title>B</title></item></channel></rss>")
            << QStringList{"B"};
        // The input breaks off inside the second title's end tag. Items completed before the error
        // are kept, so A stays and B is lost.
        QTest::newRow("malformed after one item")
            << QByteArray("<rss><channel><item><title>A</title></item><item><title>B</ti") << QStringList{"A"};
        QTest::newRow("rss nested in another root")
            << QByteArray("<wrapper><rss><channel><item><title>A</title></item></channel></rss></wrapper>")
            << QStringList{"A"};
    }

    void documentsThatAreNotRss()
    {
        QFETCH(QByteArray, document);
        QFETCH(QStringList, expected);
        Fixture f;
        // The document goes out with the RSS content type in every case, so the outcome depends on
        // the content alone.
        f.serve(document);
        f.feed.setUrl(f.server.url(QStringLiteral("/feed")));
        QVERIFY(f.fetch(1));
        QCOMPARE(titles(f.feed), expected);
    }

    // An element other than text in the channel's title (here the items themselves) is read as
    // any other: the first load keeps every item, and the same document read again as a refresh
    // finds nothing new.
    void itemsInsideTheChannelTitleAreReadOnFirstLoad()
    {
        const QByteArray document = "<rss version=\"2.0\"><channel><title><item><title>A</title></item>"
                                    "<item><title>B</title></item></title></channel></rss>";
        RssFeedData feed;
        QBuffer first;
        first.setData(document);
        QVERIFY(first.open(QIODevice::ReadOnly));
        // The document is read straight from a buffer, without address, manager or server. The
        // second read needs its own buffer because this one is left at its end.
        feed.readDocument(&first);
        QCOMPARE(titles(feed), (QStringList{"A", "B"}));
        QBuffer again;
        again.setData(document);
        QVERIFY(again.open(QIODevice::ReadOnly));
        feed.readDocument(&again);
        QCOMPARE(titles(feed), (QStringList{"A", "B"}));
    }

    void itemRecordsFollowTheElements()
    {
        Fixture f;
        // Record keys are element names without their prefix, so title and dc:title share a key
        // and the later "Second" wins. An element without text gets no key, and text inside a
        // nested element is stored under the inner name: "sub", not "category".
        f.serve("<rss xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><channel><item>"
                "<title>First</title><dc:title>Second</dc:title><guid>42</guid><empty/>"
                "<category><sub>nested</sub></category><description>  <![CDATA[<b>x</b>]]></description>"
                "</item></channel></rss>");
        f.feed.setUrl(f.server.url(QStringLiteral("/feed")));
        QVERIFY(f.fetch(1));
        QCOMPARE(f.feed.count(), 1);
        const QVariantHash record = f.feed.items().first();
        QCOMPARE(record.value(QStringLiteral("title")).toString(), QStringLiteral("Second"));
        QCOMPARE(record.value(QStringLiteral("guid")).toString(), QStringLiteral("42"));
        QCOMPARE(record.value(QStringLiteral("sub")).toString(), QStringLiteral("nested"));
        QVERIFY(!record.contains(QStringLiteral("empty")));
        QVERIFY(!record.contains(QStringLiteral("category")));
        // Only the first text of a child counts: here the blanks before the CDATA section.
        QCOMPARE(record.value(QStringLiteral("description")).toString(), QStringLiteral("  "));
    }

    void listIsCappedAtItsMaximum()
    {
        Fixture f;
        QStringList many;
        for (int i = 0; i < RssFeedData::maximumItems + 100; ++i)
            many << QStringLiteral("Item %1").arg(i);
        f.serve(rss(QStringLiteral("Busy"), items(many)));
        f.feed.setUrl(f.server.url(QStringLiteral("/feed")));
        QVERIFY(f.fetch(1));
        QCOMPARE(f.feed.count(), RssFeedData::maximumItems);
        // The first load keeps the start of the document and leaves out the 100 items beyond the
        // limit, so the last one kept is number maximumItems - 1.
        QCOMPARE(titles(f.feed).last(), QStringLiteral("Item %1").arg(RssFeedData::maximumItems - 1));

        // Three new items push the three oldest out.
        QStringList next{"New 1", "New 2", "New 3"};
        next << many;
        f.serve(rss(QStringLiteral("Busy"), items(next)));
        QSignalSpy removed(&f.feed, &RssFeedData::itemsRemoved);
        QVERIFY(f.fetch(2));
        QCOMPARE(f.feed.count(), RssFeedData::maximumItems);
        QCOMPARE(f.model.rowCount(), RssFeedData::maximumItems);
        QCOMPARE(titles(f.feed).first(), QStringLiteral("New 1"));
        // Three new items leave room for maximumItems - 3 old ones. These are numbered from 0, so
        // the last one is maximumItems - 4.
        QCOMPARE(titles(f.feed).last(), QStringLiteral("Item %1").arg(RssFeedData::maximumItems - 4));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.first().at(0).toInt(), RssFeedData::maximumItems);
        // Items are inserted first and trimmed afterwards. With three too many, rows maximumItems
        // to maximumItems + 2 go in a single signal whose arguments are the first and last row,
        // both included.
        QCOMPARE(removed.first().at(1).toInt(), RssFeedData::maximumItems + 2);
    }

    void noManagerNoRequest()
    {
        RssFeedData feed;
        LocalHttpServer server;
        feed.setUrl(server.url(QStringLiteral("/feed")));
        // No manager has been set, so fetch and reload must both return without starting a request
        // or the timer.
        feed.fetch();
        feed.reload();
        QVERIFY(!feed.isRefreshTimerActive());
        QCOMPARE(feed.count(), 0);
    }

    void localFileFeed()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("demo.xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(rss(QStringLiteral("Local"), items({"L1", "L2"})));
        // Closing writes out the buffered data before the feed reads the file.
        file.close();
        newstest::LocalNetworkManager manager;
        RssFeedData feed;
        feed.setNetworkAccessManager(&manager);
        feed.setUrl(QUrl::fromLocalFile(path));
        QSignalSpy fetched(&feed, &RssFeedData::dataFetched);
        feed.fetch();
        // The signal may already have come during fetch. Calling wait() alone would then wait for
        // a second one and time out.
        QVERIFY(fetched.count() || fetched.wait());
        QCOMPARE(titles(feed), (QStringList{"L1", "L2"}));
    }
};

VANTOREL_TEST_CLASS(tst_RssFeedData)
#include "tst_RssFeedData.moc"
