/*
 * Checks how a list model presents the items of a feed: by column, by custom role and by role
 * name. The model is connected to an empty feed first, and a helper then loads a two-item document
 * from a local server, so the rows reach the model through the feed's changes. One item has all
 * the fields and the other has just a title, which shows what missing fields give. Further tests
 * cover a change of address and an index that belongs to another model.
 */
#include "common/LocalHttpServer.h"
#include "common/TestMain.h"

#include "NewsTestSupport.h"

#include "news/RssFeedData.h"
#include "news/RssFeedModel.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

using vantorel::test::HttpResponse;
using vantorel::test::LocalHttpServer;

class tst_RssFeedModel : public QObject
{
    Q_OBJECT

private:
    // One item with blanks around its description, one without description, link or date.
    void load(RssFeedData &feed, LocalHttpServer &server, QNetworkAccessManager &manager)
    {
        // The blanks and line breaks around "Body text" are there for the trimming check. The
        // second item leaves out description, date and link.
        server.setResponse("/feed", HttpResponse::ok("<rss><channel><title>T</title>"
                                                     "<item><title>Full</title><description> \n Body text \n\t"
                                                     "</description><pubDate>Tue, 02 Jan 2024 08:30:00 +0100"
                                                     "</pubDate><link>https://example.test/full</link></item>"
                                                     "<item><title>Bare</title></item></channel></rss>"));
        feed.setNetworkAccessManager(&manager);
        feed.setUrl(server.url(QStringLiteral("/feed")));
        QSignalSpy fetched(&feed, &RssFeedData::dataFetched);
        feed.fetch();
        // Checks the count first, since wait() would miss a signal emitted before it was called.
        QVERIFY(fetched.count() || fetched.wait());
    }

private slots:
    void answersTheRoles_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("title") << 0 << 0 << int(Qt::DisplayRole) << QVariant(QStringLiteral("Full"));
        QTest::newRow("date as written") << 0 << 1 << int(Qt::DisplayRole)
                                         << QVariant(QStringLiteral("Tue, 02 Jan 2024 08:30:00 +0100"));
        // The columns are title and date, so column 2 is the first one outside the model.
        QTest::newRow("column 2") << 0 << 2 << int(Qt::DisplayRole) << QVariant();
        // Custom roles ignore the column: title is asked for in the date column and still answers
        // "Full".
        QTest::newRow("title role") << 0 << 1 << 257 << QVariant(QStringLiteral("Full"));
        QTest::newRow("description trimmed") << 0 << 0 << 258 << QVariant(QStringLiteral("Body text"));
        // A missing description gives a valid but empty string, whereas a missing date gives an
        // invalid QVariant. Code that uses the model can tell the two apart.
        QTest::newRow("no description") << 1 << 0 << 258 << QVariant(QString());
        QTest::newRow("pubDate role") << 0 << 0 << 259 << QVariant(QStringLiteral("Tue, 02 Jan 2024 08:30:00 +0100"));
        QTest::newRow("missing date") << 1 << 0 << 259 << QVariant();
        QTest::newRow("link role") << 0 << 0 << 260 << QVariant(QStringLiteral("https://example.test/full"));
        QTest::newRow("role 261") << 0 << 0 << 261 << QVariant();
        // The document has two items, so row 2 is the first one past the end.
        QTest::newRow("past the end") << 2 << 0 << 257 << QVariant();
    }

    void answersTheRoles()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, role);
        QFETCH(QVariant, expected);
        LocalHttpServer server;
        newstest::LocalNetworkManager manager;
        RssFeedData feed;
        RssFeedModel model;
        model.setFeedData(&feed);
        load(feed, server, manager);
        const QVariant value = model.data(model.index(row, column), role);
        // Validity is compared separately because toString() turns an invalid QVariant into an
        // empty string. Comparing text alone would treat "no description" and "missing date" as
        // the same answer.
        QCOMPARE(value.isValid(), expected.isValid());
        QCOMPARE(value.toString(), expected.toString());
    }

    void roleNames()
    {
        RssFeedModel model;
        const QHash<int, QByteArray> names = model.roleNames();
        QCOMPARE(names.value(257), QByteArray("title"));
        QCOMPARE(names.value(258), QByteArray("description"));
        QCOMPARE(names.value(259), QByteArray("pubDate"));
        QCOMPARE(names.value(260), QByteArray("link"));
        // The custom names are added to the standard ones, so "display" must still be there.
        QCOMPARE(names.value(Qt::DisplayRole), QByteArray("display"));
    }

    void aNewAddressEmptiesTheModelOnce()
    {
        LocalHttpServer server;
        newstest::LocalNetworkManager manager;
        RssFeedData feed;
        RssFeedModel model;
        model.setFeedData(&feed);
        load(feed, server, manager);
        QCOMPARE(model.rowCount(), 2);
        QSignalSpy cleared(&feed, &RssFeedData::reset);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // Nothing is fetched from /other. Changing the address is enough to empty the feed, and
        // the model must turn that into a single reset.
        feed.setUrl(server.url(QStringLiteral("/other")));
        QCOMPARE(cleared.count(), 1);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.rowCount(), 0);
        // The same address again clears nothing.
        feed.setUrl(server.url(QStringLiteral("/other")));
        QCOMPARE(cleared.count(), 1);
        QCOMPARE(reset.count(), 1);
    }

    void dataOfAnotherModelIsRefused()
    {
        LocalHttpServer server;
        newstest::LocalNetworkManager manager;
        RssFeedData feed;
        RssFeedModel model;
        RssFeedModel other;
        model.setFeedData(&feed);
        other.setFeedData(&feed);
        load(feed, server, manager);
        QCOMPARE(other.rowCount(), 2);
        // Row 0 exists in both models and both read the same feed, so the query is refused only
        // because the index was made by the other model.
        QVERIFY(!model.data(other.index(0, 0)).isValid());
    }
};

VANTOREL_TEST_CLASS(tst_RssFeedModel)
#include "tst_RssFeedModel.moc"
