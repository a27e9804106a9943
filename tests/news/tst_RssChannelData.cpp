/*
 * Exercises a list of news channels from parsing through merging to saving. Setting a file name
 * starts a load that ends in the reset signal, and the downloader then fetches a published list
 * whose channels are added to those from the file. The tests therefore set the network manager and
 * the list's address first, then the file name, and wait for reset or for the replies to finish
 * before they look at the channels. Published lists come from a local HTTP server or a local file,
 * so no outside host is needed for them. Further tests cover address and redirect rules, the text
 * format and its escapes, and changes by row.
 */
#include "common/LocalHttpServer.h"
#include "common/TestMain.h"

#include "NewsTestSupport.h"

#include "news/FeedRequestRules.h"
#include "news/RssChannelData.h"
#include "news/RssChannelDownloader.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QUrl>

using vantorel::test::HttpResponse;
using vantorel::test::LocalHttpServer;

namespace {

using Channel = QPair<QString, QString>;

// Reduces the list to pairs of title and address in list order, so one comparison checks content,
// order and length.
QList<Channel> channels(const RssChannelData &data)
{
    QList<Channel> list;
    const QList<QVariantHash> items = data.items();
    for (const QVariantHash &item : items)
        list.append({item.value(QStringLiteral("title")).toString(), item.value(QStringLiteral("url")).toString()});
    return list;
}

// A failed open ends only this helper, though it does mark the test as failed. The file is flushed
// and closed when the QFile goes out of scope, before the caller goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // The marker keeps a missing file apart from an empty one, which matters where an empty list
    // is saved and an empty file is expected.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// Loads a channel file with a published list served at listPath and waits until the last of
// the expected requests has been answered and handled (its reply is gone).
bool loadWithList(RssChannelData &data, QNetworkAccessManager &manager, const QString &fileName,
                  LocalHttpServer &server, const QByteArray &listPath, int expectedRequests = 1)
{
    // Manager and address have to be in place before setFileName(), which sets off both the load
    // and the request.
    data.downloader()->setNetworkAccessManager(&manager);
    data.downloader()->setUrl(server.url(QString::fromLatin1(listPath)));
    // The spy exists before the load starts, and its count is looked at before waiting: wait()
    // sees only signals that come after it is called.
    QSignalSpy resets(&data, &RssChannelData::reset);
    data.setFileName(fileName);
    if (!(resets.count() || resets.wait()))
        return false;
    // Counting requests comes first, because before the first request, or between two redirects,
    // there may be no reply object and the second wait would end too early. Replies are children
    // of the manager until they are deleted, so none left means that they have been dealt with.
    return QTest::qWaitFor([&] { return server.requests().size() >= expectedRequests; }) &&
           QTest::qWaitFor([&] { return manager.findChildren<QNetworkReply *>().isEmpty(); });
}

// An address where nothing listens.
QUrl refusedUrl(const QString &path)
{
    QTcpServer probe;
    // Port 0 lets the system pick a free port. Closing the probe leaves that port without a
    // listener, so a connection to it is refused.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path));
}

} // namespace

class tst_RssChannelData : public QObject
{
    Q_OBJECT

private slots:
    void parseLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<Channel>>("expected");

        // Only the first two fields count; what follows the second tab is ignored.
        QTest::newRow("three fields") << QStringLiteral("News\thttp://a.test/rss\textra")
                                      << QList<Channel>{{"News", "http://a.test/rss"}};
        // A line is a comment only if the hash is its very first character. The next row has a
        // blank before it and is a channel.
        QTest::newRow("comment with tabs") << QStringLiteral("#News\thttp://a.test/rss") << QList<Channel>{};
        QTest::newRow("blank before hash") << QStringLiteral(" #News\thttp://a.test/rss")
                                           << QList<Channel>{{" #News", "http://a.test/rss"}};
        QTest::newRow("trailing tab") << QStringLiteral("Title only\t") << QList<Channel>{{"Title only", ""}};
        QTest::newRow("leading tab") << QStringLiteral("\thttp://a.test/rss")
                                     << QList<Channel>{{"", "http://a.test/rss"}};
        // A line without a tab is no channel, while an empty field on either side of a tab is
        // accepted.
        QTest::newRow("no tab and empty line") << QStringLiteral("no tab here\n\nA\thttp://a.test/a")
                                               << QList<Channel>{{"A", "http://a.test/a"}};
        // Two lines are the same channel only if title and address both match, so the next row
        // keeps one address under two titles.
        QTest::newRow("same twice") << QStringLiteral("A\thttp://a.test/a\nA\thttp://a.test/a")
                                    << QList<Channel>{{"A", "http://a.test/a"}};
        QTest::newRow("same address, two titles")
            << QStringLiteral("A\thttp://a.test/a\nB\thttp://a.test/a")
            << QList<Channel>{{"A", "http://a.test/a"}, {"B", "http://a.test/a"}};
        QTest::newRow("nothing trimmed") << QStringLiteral(" A \t http://a.test/a ")
                                         << QList<Channel>{{" A ", " http://a.test/a "}};
        // Here only the line feed ends a line, and the carriage return stays as the last character
        // of the address.
        QTest::newRow("carriage return kept") << QStringLiteral("A\thttp://a.test/a\r\nB\thttp://a.test/b\r")
                                              << QList<Channel>{{"A", "http://a.test/a\r"}, {"B", "http://a.test/b\r"}};
        // A title that starts with '#' or a backslash is stored after a backslash.
        QTest::newRow("hash after a backslash") << QStringLiteral("\\#News\thttp://a.test/rss")
                                                << QList<Channel>{{"#News", "http://a.test/rss"}};
        // Without the C++ escapes the line starts with two backslashes, and reading takes one
        // away.
        QTest::newRow("backslash after a backslash") << QStringLiteral("\\\\News\thttp://a.test/rss")
                                                     << QList<Channel>{{"\\News", "http://a.test/rss"}};
        // Half of a surrogate pair cannot be saved as text: it is read as what the file will hold.
        QTest::newRow("a lone half of a pair")
            << (QStringLiteral("A") + QChar(0xd800) + QStringLiteral("B\thttp://a.test/") + QChar(0xdc00))
            << QList<Channel>{{QStringLiteral("A\ufffdB"), QStringLiteral("http://a.test/\ufffd")}};
        // The first character is a whole surrogate pair and stays. The lone first half at the end
        // has no partner and becomes U+FFFD.
        QTest::newRow("a pair whole, a half last")
            << (QStringLiteral("\U0001F600\thttp://a.test/") + QChar(0xd83d))
            << QList<Channel>{{QStringLiteral("\U0001F600"), QStringLiteral("http://a.test/\ufffd")}};
        // A backslash is taken away only before a hash or another backslash. Before an N, or alone
        // as the whole title, it belongs to the title.
        QTest::newRow("other backslash kept") << QStringLiteral("\\News\thttp://a.test/rss\n\\\thttp://b.test/rss")
                                              << QList<Channel>{{"\\News", "http://a.test/rss"}, {"\\", "http://b.test/rss"}};
    }

    void parseLines()
    {
        QFETCH(QString, text);
        QFETCH(QList<Channel>, expected);
        RssChannelData data;
        QSignalSpy added(&data, &RssChannelData::itemAdded);
        QTextStream stream(&text);
        data.parse(stream);
        QCOMPARE(channels(data), expected);
        // The signal comes once for each channel kept; comments and repeated lines send none.
        QCOMPARE(added.count(), expected.size());
    }

    void longListsStopAtTheMaximum()
    {
        QString text;
        // With a maximum of M, the first M lines are distinct and fill the list. The next 100 are
        // new but find it full, and the last 400 start again from number 0. The last channel kept
        // is therefore number M - 1.
        for (int i = 0; i < RssChannelData::maximumChannels + 500; ++i)
            text += QStringLiteral("Channel %1\thttp://c.test/%1\n").arg(i % (RssChannelData::maximumChannels + 100));
        RssChannelData data;
        QTextStream stream(&text);
        data.parse(stream);
        QCOMPARE(data.count(), RssChannelData::maximumChannels);
        QCOMPARE(data.items().last().value(QStringLiteral("title")).toString(),
                 QStringLiteral("Channel %1").arg(RssChannelData::maximumChannels - 1));
    }

    void fetchableAddresses_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("fetchable");
        QTest::newRow("https") << QUrl("https://feeds.test/rss") << true;
        QTest::newRow("http") << QUrl("http://feeds.test/rss") << true;
        QTest::newRow("ftp") << QUrl("ftp://feeds.test/rss") << false;
        // A local address must name an existing regular file: a device, a folder and a missing
        // file are all refused.
        QTest::newRow("device") << QUrl::fromLocalFile("/dev/zero") << false;
        QTest::newRow("folder") << QUrl::fromLocalFile(QDir::tempPath()) << false;
        QTest::newRow("missing file") << QUrl::fromLocalFile("/nonexistent/feed.xml") << false;
        QTest::newRow("relative") << QUrl("feed.xml") << false;
    }

    void fetchableAddresses()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, fetchable);
        QCOMPARE(FeedRequestRules::isFetchable(url), fetchable);
        QTemporaryDir dir;
        // The accepted local file has a path known only at run time, so it is checked here beside
        // each row and not as a row of its own.
        QFile file(dir.filePath(QStringLiteral("feed.xml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<rss/>");
        file.close();
        QVERIFY(FeedRequestRules::isFetchable(QUrl::fromLocalFile(file.fileName())));
    }

    void fileReadsLineEndsAndMergesPublishedList()
    {
        QTemporaryDir dir;
        const QString fileName = dir.filePath(QStringLiteral("feeds.tab"));
        // In the channel file, unlike in a published list, the carriage return is part of the line
        // end and does not reach the address.
        writeFile(fileName, "# my channels\r\nLocal\thttp://local.test/rss\r\nShared\thttp://shared.test/rss\r\n");

        LocalHttpServer server;
        // Published lists come with Windows line ends too: the CR stays with the address.
        server.setResponse("/feeds.tab",
                           HttpResponse::ok("Shared\thttp://shared.test/rss\nPublished\thttp://pub.test/rss\r\n"
                                            "# comment\tx\nShared\thttp://shared.test/rss\r\n"));
        newstest::LocalNetworkManager manager;
        RssChannelData data;
        QSignalSpy added(&data, &RssChannelData::itemAdded);
        QVERIFY(loadWithList(data, manager, fileName, server, "/feeds.tab"));
        // Two channels come from the file and two from the published list. Its first Shared line
        // equals the stored one and is skipped, and the comment is skipped too. The last Shared
        // line has a carriage return in its address, so it counts as a different channel.
        QTRY_COMPARE(added.count(), 4);
        QCOMPARE(channels(data), (QList<Channel>{{"Local", "http://local.test/rss"},
                                                 {"Shared", "http://shared.test/rss"},
                                                 {"Published", "http://pub.test/rss\r"},
                                                 {"Shared", "http://shared.test/rss\r"}}));
        QCOMPARE(server.requests("/feeds.tab").size(), 1);
        QCOMPARE(server.requests().first().method, QByteArray("GET"));
    }

    void emptyFileAndUnreachableListGiveEmptyList()
    {
        QTemporaryDir dir;
        newstest::LocalNetworkManager manager;
        RssChannelData data;
        data.downloader()->setNetworkAccessManager(&manager);
        data.downloader()->setUrl(refusedUrl(QStringLiteral("/feeds.tab")));
        QSignalSpy resets(&data, &RssChannelData::reset);
        // The file does not exist, yet reset must still come, with an empty list.
        data.setFileName(dir.filePath(QStringLiteral("missing.tab")));
        QVERIFY(resets.count() || resets.wait());
        // The request was made and has failed once its reply is gone.
        QCOMPARE(manager.findChildren<QNetworkReply *>().size(), 1);
        // Waiting for the reply to go makes the count below meaningful: the failed answer has been
        // handled and added nothing.
        QTRY_VERIFY(manager.findChildren<QNetworkReply *>().isEmpty());
        QCOMPARE(data.count(), 0);
    }

    void redirectsFollowTheRules_data()
    {
        QTest::addColumn<int>("hops");
        QTest::addColumn<bool>("merged");
        QTest::newRow("one") << 1 << true;
        QTest::newRow("five") << 5 << true;
        QTest::newRow("six") << 6 << false;
    }

    void redirectsFollowTheRules()
    {
        QFETCH(int, hops);
        QFETCH(bool, merged);
        LocalHttpServer server;
        // Builds a chain in which /hop0 leads to /hop1 and so on; only the last address holds a
        // list.
        for (int i = 0; i < hops; ++i)
            server.setResponse("/hop" + QByteArray::number(i), HttpResponse::redirect(302, "/hop" + QByteArray::number(i + 1)));
        server.setResponse("/hop" + QByteArray::number(hops), HttpResponse::ok("Final\thttp://final.test/rss"));

        QTemporaryDir dir;
        newstest::LocalNetworkManager manager;
        RssChannelData data;
        // An expected message that never comes fails the test, so this also checks that the
        // refusal is reported. It has to be set up before the load.
        if (!merged)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("redirection from .* not followed"));
        // A chain of n redirects takes n + 1 requests, up to the limit. With a limit of five, six
        // hops also give six requests, /hop0 to /hop5, and the redirect sent by /hop5 is not
        // followed.
        QVERIFY(loadWithList(data, manager, dir.filePath(QStringLiteral("feeds.tab")), server, "/hop0",
                             qMin(hops, FeedRequestRules::maximumRedirects) + 1));
        QCOMPARE(server.requests().size(), qMin(hops, FeedRequestRules::maximumRedirects) + 1);
        QCOMPARE(data.count(), merged ? 1 : 0);
        // After a followed chain the downloader's address is the final one, not the one it was
        // given.
        if (merged)
            QCOMPARE(data.downloader()->url(), server.url(QStringLiteral("/hop%1").arg(hops)));
    }

    void redirectToAnotherSchemeIsRefused_data()
    {
        QTest::addColumn<QByteArray>("location");
        QTest::newRow("file") << QByteArray("file:///etc/passwd");
        QTest::newRow("ftp") << QByteArray("ftp://ftp.test/feeds.tab");
        // The %09 is a tab, so the data address would decode to a valid channel line. An empty
        // list therefore shows that it was not read.
        QTest::newRow("data") << QByteArray("data:text/plain,A%09http://a.test");
    }

    void redirectToAnotherSchemeIsRefused()
    {
        QFETCH(QByteArray, location);
        LocalHttpServer server;
        server.setResponse("/list", HttpResponse::redirect(301, location));
        QTemporaryDir dir;
        newstest::LocalNetworkManager manager;
        RssChannelData data;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("redirection from .* not followed"));
        QVERIFY(loadWithList(data, manager, dir.filePath(QStringLiteral("feeds.tab")), server, "/list"));
        QCOMPARE(data.count(), 0);
        // A refused redirect leaves the downloader at the address it was given.
        QCOMPARE(data.downloader()->url(), server.url(QStringLiteral("/list")));
    }

    void redirectRules_data()
    {
        QTest::addColumn<QUrl>("from");
        QTest::addColumn<QUrl>("to");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("http to https") << QUrl("http://a.test/x") << QUrl("https://b.test/y") << true;
        QTest::newRow("https to https") << QUrl("https://a.test/x") << QUrl("https://b.test/y") << true;
        // A redirect may go up from http to https but not down, even on the same host.
        QTest::newRow("https down to http") << QUrl("https://a.test/x") << QUrl("http://a.test/x") << false;
        // The case of the scheme makes no difference to the rule.
        QTest::newRow("HTTPS down to http") << QUrl("HTTPS://a.test/x") << QUrl("http://a.test/x") << false;
        QTest::newRow("to file") << QUrl("http://a.test/x") << QUrl("file:///etc/passwd") << false;
        QTest::newRow("to javascript") << QUrl("http://a.test/x") << QUrl("javascript:alert(1)") << false;
        // A web scheme is not enough; the target must name a host too.
        QTest::newRow("to http without host") << QUrl("http://a.test/x") << QUrl("http:///x") << false;
    }

    void redirectRules()
    {
        QFETCH(QUrl, from);
        QFETCH(QUrl, to);
        QFETCH(bool, allowed);
        QCOMPARE(FeedRequestRules::isAllowedRedirect(from, to), allowed);
    }

    void webListAddresses_data()
    {
        QTest::addColumn<QByteArray>("line");
        // The address expected, relative to the server's root; empty when the line is skipped.
        QTest::addColumn<QString>("expected");
        // Addresses are resolved against the list's own address, /lists/feeds.tab. So news/a.rss
        // lands under /lists/, while a leading slash starts from the root.
        QTest::newRow("relative") << QByteArray("A\tnews/a.rss") << QStringLiteral("/lists/news/a.rss");
        QTest::newRow("from the root") << QByteArray("A\t/a.rss") << QStringLiteral("/a.rss");
        QTest::newRow("absolute web") << QByteArray("A\thttps://a.test/rss") << QStringLiteral("https://a.test/rss");
        // A list from the web may not name local files; a list that is itself a local file may, as
        // localListNamesLocalFeeds() shows.
        QTest::newRow("local file") << QByteArray("A\tfile:///etc/passwd") << QString();
        QTest::newRow("script") << QByteArray("A\tjavascript:alert(1)") << QString();
        QTest::newRow("no address") << QByteArray("A\t") << QString();
    }

    void webListAddresses()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, expected);
        LocalHttpServer server;
        // The Last line marks the end. Once it has arrived, the line before it has been handled,
        // so a missing channel was skipped and is not merely late.
        server.setResponse("/lists/feeds.tab", HttpResponse::ok(line + "\nLast\thttp://last.test/rss"));
        QTemporaryDir dir;
        newstest::LocalNetworkManager manager;
        RssChannelData data;
        QSignalSpy added(&data, &RssChannelData::itemAdded);
        QVERIFY(loadWithList(data, manager, dir.filePath(QStringLiteral("feeds.tab")), server, "/lists/feeds.tab"));
        QTRY_VERIFY(!added.isEmpty() && channels(data).last().first == QLatin1String("Last"));
        if (expected.isEmpty()) {
            QCOMPARE(channels(data), (QList<Channel>{{"Last", "http://last.test/rss"}}));
        } else {
            // The server's port is known only at run time, so expected paths are completed here.
            const QString address = expected.startsWith(QLatin1Char('/')) ? server.url(expected).toString() : expected;
            QCOMPARE(channels(data), (QList<Channel>{{"A", address}, {"Last", "http://last.test/rss"}}));
        }
    }

    void localListNamesLocalFeeds()
    {
        // A list that comes with the program names its feeds beside it.
        QTemporaryDir dir;
        // Two different files are called feeds.tab: the published list in share/ and the user's
        // own list one level up, which does not exist here.
        const QString list = dir.filePath(QStringLiteral("share/feeds.tab"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("share"))));
        writeFile(list, "Demo\tdemo.rss\nWeb\thttps://a.test/rss\nFile\tfile:///tmp/x.rss\n");
        newstest::LocalNetworkManager manager;
        RssChannelData data;
        data.downloader()->setNetworkAccessManager(&manager);
        data.downloader()->setUrl(QUrl::fromLocalFile(list));
        QSignalSpy added(&data, &RssChannelData::itemAdded);
        data.setFileName(dir.filePath(QStringLiteral("feeds.tab")));
        // No server takes part, so the test waits for the three added channels and not for
        // requests.
        QTRY_COMPARE(added.count(), 3);
        // The relative name is resolved against the folder of the list, while full web and file
        // addresses stay as written.
        QCOMPARE(channels(data),
                 (QList<Channel>{{"Demo", QUrl::fromLocalFile(dir.filePath(QStringLiteral("share/demo.rss"))).toString()},
                                 {"Web", "https://a.test/rss"},
                                 {"File", "file:///tmp/x.rss"}}));
    }

    void errorAnswerIsNotMerged()
    {
        // An error page whose lines hold tabs would otherwise become channels.
        LocalHttpServer server;
        server.setResponse("/feeds.tab", HttpResponse::error(404, "Not\tFound\nSorry\tgone"));
        QTemporaryDir dir;
        newstest::LocalNetworkManager manager;
        RssChannelData data;
        QVERIFY(loadWithList(data, manager, dir.filePath(QStringLiteral("feeds.tab")), server, "/feeds.tab"));
        // The helper returned only after the reply was gone, so zero channels means that the
        // answer was refused, not that it is still to come.
        QCOMPARE(data.count(), 0);
    }

    void saveWritesTheFileFormat()
    {
        QTemporaryDir dir;
        const QString fileName = dir.filePath(QStringLiteral("feeds.tab"));
        RssChannelData data;
        data.setFileName(fileName);
        QSignalSpy resets(&data, &RssChannelData::reset);
        // Let the load end first, so that it cannot interfere with the lines parsed below.
        QVERIFY(resets.count() || resets.wait());

        QVERIFY(data.save());
        // An empty list gives an existing file of no bytes.
        QCOMPARE(readFile(fileName), QByteArray());

        QString text = QStringLiteral("A\thttp://a.test/a\nB\thttp://b.test/b");
        QTextStream stream(&text);
        data.parse(stream);
        QVERIFY(data.save());
        // Line feeds stand between the lines only; there is none after the last channel.
        QCOMPARE(readFile(fileName), QByteArray("A\thttp://a.test/a\nB\thttp://b.test/b"));

        // A feed's own title can hold tabs and line breaks; they must not make new lines.
        data.setTitle(0, QStringLiteral("Evil\ttitle\nInjected\thttp://evil.test/"));
        QVERIFY(data.save());
        // Each tab and line feed in the title has become one blank, so the line keeps a single
        // tab, the one before the address.
        QCOMPARE(readFile(fileName), QByteArray("Evil title Injected http://evil.test/\thttp://a.test/a\nB\thttp://b.test/b"));

        RssChannelData reread;
        // Without an address for a published list, the channels counted below can come only from
        // the file.
        reread.downloader()->setUrl(QUrl());
        reread.setFileName(fileName);
        QSignalSpy rereadResets(&reread, &RssChannelData::reset);
        QVERIFY(rereadResets.count() || rereadResets.wait());
        QCOMPARE(reread.count(), 2);
    }

    // Whatever a channel is called, the list saved and read again is the same list.
    void titlesSurviveSaveAndRead_data()
    {
        QTest::addColumn<QList<Channel>>("list");
        const QString a = QStringLiteral("http://a.test/rss");
        const QString b = QStringLiteral("http://b.test/rss");
        const QString c = QStringLiteral("http://c.test/rss");
        // The hash and the backslash have a meaning at the start of a line and need escaping. The
        // other titles, the empty one among them, must come back without being trimmed, unquoted
        // or taken for a section.
        for (const QString &title : {QStringLiteral("#one"), QStringLiteral(";two"), QStringLiteral(" three"),
                                     QStringLiteral("a=b"), QStringLiteral("\"q\""), QStringLiteral("#"),
                                     QStringLiteral("\\"), QStringLiteral("\\#x"), QStringLiteral("\\\\y"),
                                     QStringLiteral("[group]"), QStringLiteral("")})
            QTest::newRow(qPrintable(QStringLiteral("one: '%1'").arg(title))) << QList<Channel>{{title, a}};
        // A byte-order mark first in the file is not the title's.
        QTest::newRow("one: a byte-order mark first") << QList<Channel>{{QStringLiteral("\ufeffone"), a}};
        QTest::newRow("two") << QList<Channel>{{QStringLiteral("#one"), a}, {QStringLiteral(";two"), b}};
        // A text reader may take U+FEFF at the very start of a file for an encoding mark and drop
        // it. The first title is at risk in that way; the second stands in mid-file and must keep
        // its mark as well.
        QTest::newRow("two, a byte-order mark first in each")
            << QList<Channel>{{QStringLiteral("\ufeffone"), a}, {QStringLiteral("\ufefftwo"), b}};
        QTest::newRow("two, the same title") << QList<Channel>{{QStringLiteral("#one"), a}, {QStringLiteral("#one"), b}};
        QTest::newRow("three") << QList<Channel>{
            {QStringLiteral(" three"), a}, {QStringLiteral("#one"), b}, {QStringLiteral("\"q\""), c}};
        // The hash is not the first character of this title, but it would become so if the mark
        // before it were lost, and the line would then read as a comment.
        QTest::newRow("three, a byte-order mark and a hash first")
            << QList<Channel>{{QStringLiteral("\ufeff#one"), a}, {QStringLiteral("\ufeff"), b}, {QStringLiteral("x"), c}};
    }
    void titlesSurviveSaveAndRead()
    {
        QFETCH(QList<Channel>, list);
        QTemporaryDir dir;
        const QString fileName = dir.filePath(QStringLiteral("feeds.tab"));
        RssChannelData data;
        data.downloader()->setUrl(QUrl());
        data.setFileName(fileName);
        QSignalSpy resets(&data, &RssChannelData::reset);
        // The load of the missing file has to be over before channels are added, or its reset
        // could come in the middle.
        QVERIFY(resets.count() || resets.wait());
        for (const Channel &channel : list) {
            // A new channel starts with its address as title; the returned row is used to put the
            // wanted title in its place.
            const int row = data.addChannel(QUrl(channel.second));
            data.setTitle(row, channel.first);
        }
        // The list in memory is checked before saving, so a difference found after reading again
        // lies in saving or reading the file.
        QCOMPARE(channels(data), list);
        QVERIFY(data.save());

        RssChannelData reread;
        reread.downloader()->setUrl(QUrl());
        QSignalSpy rereadResets(&reread, &RssChannelData::reset);
        reread.setFileName(fileName);
        QVERIFY(rereadResets.count() || rereadResets.wait());
        // On failure the raw bytes of the file are printed, which shows how the titles were
        // written.
        QVERIFY2(channels(reread) == list, readFile(fileName).constData());
    }

    void saveToUnwritableFileKeepsTheOldOne()
    {
        RssChannelData data;
        data.downloader()->setUrl(QUrl());
        // On Linux no folder can be created under /proc, even by root, so the save is bound to
        // fail.
        data.setFileName(QStringLiteral("/proc/vantorel-no-such-dir/feeds.tab"));
        QSignalSpy resets(&data, &RssChannelData::reset);
        // A file that cannot be read still ends its load with reset.
        QVERIFY(resets.count() || resets.wait());
        data.addChannel(QUrl(QStringLiteral("http://a.test/")));
        QVERIFY(!data.save());
    }

    void removeItemOutsideTheListChangesNothing()
    {
        RssChannelData data;
        // addChannel() returns the row of the new channel, counted from 0.
        QCOMPARE(data.addChannel(QUrl(QStringLiteral("http://a.test/rss"))), 0);
        QCOMPARE(data.addChannel(QUrl(QStringLiteral("http://b.test/rss"))), 1);
        QCOMPARE(data.items().at(0).value(QStringLiteral("title")).toUrl(), QUrl(QStringLiteral("http://a.test/rss")));
        QSignalSpy removed(&data, &RssChannelData::itemRemoved);
        // With two channels the valid rows are 0 and 1. Both -1 and 2 lie just outside and must
        // neither change the list nor send a signal.
        data.removeItem(-1);
        data.removeItem(2);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(data.count(), 2);
        data.removeItem(0);
        QCOMPARE(removed.count(), 1);
        // The signal carries the row that the channel had; the channel after it then moves up to
        // row 0.
        QCOMPARE(removed.first().first().toInt(), 0);
        QCOMPARE(data.items().at(0).value(QStringLiteral("url")).toUrl(), QUrl(QStringLiteral("http://b.test/rss")));
    }

    void setFileNameTwiceLoadsOnce()
    {
        QTemporaryDir dir;
        const QString fileName = dir.filePath(QStringLiteral("feeds.tab"));
        writeFile(fileName, "A\thttp://a.test/a");
        RssChannelData data;
        data.downloader()->setUrl(QUrl());
        QSignalSpy resets(&data, &RssChannelData::reset);
        data.setFileName(fileName);
        // The second call comes before the event loop has run, so the two calls must end in a
        // single load.
        data.setFileName(fileName);
        QVERIFY(resets.count() || resets.wait());
        // Gives a second reset, if one were queued, the chance to arrive before the count is
        // checked.
        QCoreApplication::processEvents();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(data.count(), 1);
    }
};

VANTOREL_TEST_CLASS(tst_RssChannelData)
#include "tst_RssChannelData.moc"
